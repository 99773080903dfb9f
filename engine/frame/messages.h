// The message catalogue: a format string per return code in English and in
// Japanese (Shift-JIS), and the rule that says which status fields fill the
// format's placeholders.
//
// | group | arguments, in order                                |
// |-------|----------------------------------------------------|
// | E     | errcode                                            |
// | F     | errfname1, errcode, system_errno                   |
// | R     | errfname1, errfname2, errcode, system_errno        |
// | N     | none                                               |
// | D     | errcode, 2147483646 (largest document number)      |
// | L     | errcode, 1073741823 (largest document length)      |
// | V     | the version tag "V4_0"                             |
// | U     | errfname1, errvalue, errcode                       |
// | X     | errvalue, errcode                                  |
// | O     | retcode, errcode                                   |
#ifndef NDX_FRAME_MESSAGES_H
#define NDX_FRAME_MESSAGES_H

#include <cstdint>
#include <string>

#include "frame/status.h"
#include "ndx_frame.h"

namespace ndx {

// The text for the status in the language the code page selects: 1 Japanese,
// 2 to 36 English. Only the low 8 bits of codepage count.
std::string messageText(int32_t codepage, const NDXStatus &status);

}  // namespace ndx

#endif  // NDX_FRAME_MESSAGES_H
