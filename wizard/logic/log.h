// The wizard's diagnostic log: whole lines on a stream (standard output in
// the program), each flushed as soon as it is written so that the log is
// complete up to the last step even when the program is killed. Lines from
// the sending thread and the user-interface thread are kept whole.
#ifndef WZD_LOGIC_LOG_H
#define WZD_LOGIC_LOG_H

#include <mutex>
#include <ostream>
#include <string_view>

namespace wzd {

class Log {
public:
    explicit Log(std::ostream &out) : out_(out) {}

    void line(std::string_view text);

private:
    std::ostream &out_;
    std::mutex mutex_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_LOG_H
