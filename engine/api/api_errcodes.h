// Errcodes of the sites in the build entry points themselves (the numbers
// are fixed by the interface).
#ifndef NDX_API_API_ERRCODES_H
#define NDX_API_API_ERRCODES_H

#include <cstdint>

namespace ndx::errcode {

// NDXcreateIndexInit: the index name and the two directories.
inline constexpr int32_t kInitIndexName = 2;         // 29: an index name empty, too long or unsafe
inline constexpr int32_t kInitOutputDirectory = 7;   // 35: an output directory too long
inline constexpr int32_t kInitWorkDirectory = 8;     // 35: a work directory too long

// A call made with something other than a build handle (1).
inline constexpr int32_t kOneDocHandle = 1816;       // NDXcreateIndexOneDoc and its Ext form
inline constexpr int32_t kItemOneDocHandle = 1817;   // NDXcreateItemIndexOneDoc and its Ext form
inline constexpr int32_t kLastHandle = 1812;         // NDXcreateIndexLast
inline constexpr int32_t kTermHandle = 1813;         // NDXcreateIndexTerm

// Entry points kept for compatibility that report they are not supported (50).
inline constexpr int32_t kLastMergeUnsupported = 1227;        // NDXcreateIndexLastMerge
inline constexpr int32_t kTermMergeUnsupported = 1228;        // NDXcreateIndexTermMerge
inline constexpr int32_t kPluralDocUnsupported = 1229;        // NDXcreateIndexPluralDoc
inline constexpr int32_t kItemPluralDocUnsupported = 1230;    // NDXcreateItemIndexPluralDoc

}  // namespace ndx::errcode

#endif  // NDX_API_API_ERRCODES_H
