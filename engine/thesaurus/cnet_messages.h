// The texts of thesaurus status records (ndxCNETgetMessage).
//
// A thesaurus retcode gives "ndxC<retcode>E: Error: " and its text, filled
// with the errcode ("%lu") and file name 1 ("%s"; the rename text takes
// both names); 567 adds the reason text with the line number. A retcode of
// 10000 or more is an engine status and gets the engine's text. Anything
// else gives the generic text with retcode and errcode.
#ifndef NDX_THESAURUS_CNET_MESSAGES_H
#define NDX_THESAURUS_CNET_MESSAGES_H

#include <cstdint>
#include <string>

#include "ndx_thesaurus.h"

namespace ndx::cnet {

std::string cnetMessage(int32_t codepage, const CnetStatus &status);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_CNET_MESSAGES_H
