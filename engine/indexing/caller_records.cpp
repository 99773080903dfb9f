/*
 * Checks the reserved areas of each caller build record: each overload computes the byte ranges of
 * the record's reserved members and passes them, with that record's error code, to
 * checkReservedZero.
 */
#include "indexing/caller_records.h"

#include <cstddef>

#include "frame/status.h"

namespace ndx {
namespace {

// Returns the inclusive byte range of a member array inside its record, found by pointer
// difference; for example, a 4-byte member at offset 12 gives {12, 15}.
template <std::size_t N>
ReservedRange rangeOf(const void *record, const uint8_t (&member)[N]) {
    const auto first = static_cast<std::size_t>(reinterpret_cast<const unsigned char *>(member) -
                                                 static_cast<const unsigned char *>(record));
    return {first, first + N - 1};
}

}  // namespace

void checkReserved(const NDXCreateParm &p) { checkReservedZero(&p, {rangeOf(&p, p.reserved)}, 1704); }

void checkReserved(const NDXBoundaryInfo &b) {
    checkReservedZero(&b, {rangeOf(&b, b.reserved1), rangeOf(&b, b.reserved2)}, 1705);
}

void checkReserved(const NDXFieldBoundary &f) {
    checkReservedZero(&f, {rangeOf(&f, f.reserved1), rangeOf(&f, f.reserved2)}, 1706);
}

void checkReserved(const NDXSysParm &s) { checkReservedZero(&s, {rangeOf(&s, s.reserved)}, 1707); }

void checkReserved(const NDXItem &item) {
    checkReservedZero(&item, {rangeOf(&item, item.reserved1), rangeOf(&item, item.reserved2), rangeOf(&item, item.reserved3)},
                      1708);
}

void checkReserved(const NDXDocInfo &info) { checkReservedZero(&info, {rangeOf(&info, info.reserved)}, 1753); }

}  // namespace ndx
