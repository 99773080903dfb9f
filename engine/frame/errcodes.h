// Error codes of sites that the interface does not fix. Each detecting site
// has its own number, unique in the library; numbers are given out in
// ranges per subsystem so that no two sites ever share one:
//   4000-4099 frame      4100-4399 text       4400-4799 storage
//   4800-5199 build      5200-5599 search     5600-5799 thesaurus
#ifndef NDX_FRAME_ERRCODES_H
#define NDX_FRAME_ERRCODES_H

#include <cstdint>

namespace ndx::errcode {

// Entry frame: failures no layer below reported in a status record.
inline constexpr int32_t kFrameOutOfMemory = 4000;
inline constexpr int32_t kFrameUnexpected = 4001;

}  // namespace ndx::errcode

#endif  // NDX_FRAME_ERRCODES_H
