/*
 * Gathers the records of the operands that stand on one document, and tells whether any of them
 * has records.
 */
#include "search/match/joined_records.h"

#include <algorithm>

namespace ndx::match {

std::span<const Occurrence> joinedRecords(std::span<Cursor *const> operands, int32_t docno,
                                          std::vector<Occurrence> &buffer) {
    const auto on = [docno](const Cursor *c) { return c->doc() == docno; };
    // When exactly one operand is on the document, its own span is returned and buffer is left
    // untouched, avoiding a copy.
    if (std::count_if(operands.begin(), operands.end(), on) == 1) {
        return (*std::find_if(operands.begin(), operands.end(), on))->positions();
    }
    // Several operands are copied in operand order into buffer, which is reused on each call and
    // so holds only the latest document's records.
    buffer.clear();
    for (Cursor *c : operands) {
        if (!on(c)) continue;
        const std::span<const Occurrence> records = c->positions();
        buffer.insert(buffer.end(), records.begin(), records.end());
    }
    return buffer;
}

bool anyRecords(std::span<Cursor *const> operands, int32_t docno) {
    // Only operands on the document are asked; hasRecords lets the caller avoid decoding
    // positions.
    return std::any_of(operands.begin(), operands.end(),
                       [docno](Cursor *c) { return c->doc() == docno && c->hasRecords(); });
}

}  // namespace ndx::match
