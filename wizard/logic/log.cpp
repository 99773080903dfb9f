#include "logic/log.h"

namespace wzd {

void Log::line(std::string_view text) {
    std::lock_guard<std::mutex> hold(mutex_);
    out_ << text << '\n';
    out_.flush();
}

}  // namespace wzd
