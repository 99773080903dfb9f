/*
 * Builds and owns the cursors of one search. First comes one list cursor per hit list, then one
 * operator cursor per tree node in node order, each node taking its operands from the terms or
 * from nodes built before it. The root is the last node, or the first term when there are no
 * nodes. Within-unit nodes in mode F are also kept per node, so partialShares can read them at the
 * root's document.
 */
#include "search/match/cursor_tree.h"

#include "search/match/and_cursor.h"
#include "search/match/list_cursor.h"
#include "search/match/not_cursor.h"
#include "search/match/or_cursor.h"
#include "search/match/scope_cursor.h"

namespace ndx::match {

CursorTree::CursorTree(const Tree &tree, std::span<const HitList *const> hits, UnitMarks &marks)
    : shared_(tree.nodes.size(), nullptr), shares_(tree.nodes.size(), 0) {
    for (const HitList *list : hits) terms_.push_back(add<ListCursor>(*list));
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) nodes_.push_back(nodeCursor(tree.nodes[i], i, marks));
    // With no nodes the root is the first term's cursor, so at least one hit list is needed.
    root_ = nodes_.empty() ? terms_.front() : nodes_.back();
}

// Mode F (only under ranking) makes an AND present wherever any operand
// is, and a within-unit AND wherever any operand's records are.
Cursor *CursorTree::nodeCursor(const Node &n, std::size_t index, UnitMarks &marks) {
    std::vector<Cursor *> operands;
    for (const OperandRef r : n.operands) operands.push_back(operand(r));
    const bool any_counts = n.mode == 'F';
    switch (n.op) {
        case op_code::kOr:
            return add<OrCursor>(std::move(operands));
        case op_code::kNot:
            return add<NotCursor>(*operands.front(), std::vector<Cursor *>(operands.begin() + 1, operands.end()));
        case op_code::kWithin: {
            // operands is copied here, not moved, because the within-unit cursor takes the list as
            // well.
            Cursor *combined = any_counts ? static_cast<Cursor *>(add<OrCursor>(operands)) : add<AndCursor>(operands);
            WithinUnitCursor *w = add<WithinUnitCursor>(*combined, std::move(operands), marks, n.dlmno, any_counts);
            if (any_counts) shared_[index] = w;
            return w;
        }
        default:
            if (any_counts) return add<OrCursor>(std::move(operands));
            return add<AndCursor>(std::move(operands));
    }
}

void CursorTree::restrictTo(std::span<const int32_t> scope) { root_ = add<ScopeCursor>(*root_, scope); }

const std::vector<int32_t> &CursorTree::partialShares() {
    const int32_t docno = root_->doc();
    for (std::size_t i = 0; i < shared_.size(); ++i) {
        shares_[i] = shared_[i] != nullptr && shared_[i]->doc() == docno ? shared_[i]->partialShare() : 0;
    }
    return shares_;
}

}  // namespace ndx::match
