// The cursors of one search over one index half: a leaf cursor per term's
// hit list and one operator cursor per node of the operator tree, built
// once per half and owned here.
#ifndef NDX_SEARCH_MATCH_CURSOR_TREE_H
#define NDX_SEARCH_MATCH_CURSOR_TREE_H

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "search/match/cursor.h"
#include "search/match/unit_marks.h"
#include "search/match/within_unit_cursor.h"
#include "search/query/operator_tree.h"

namespace ndx::match {

class CursorTree {
public:
    // hits: per term of the tree (terms may share a list); the lists and
    // marks must outlive the tree.
    CursorTree(const Tree &tree, std::span<const HitList *const> hits, UnitMarks &marks);

    Cursor &root() { return *root_; }
    // Keeps only the root's documents that scope (ascending) holds.
    void restrictTo(std::span<const int32_t> scope);

    // Per node, at the root's current document: for a within-unit AND in
    // mode F, the operands present in its best unit when no unit holds all
    // of them; 0 otherwise.
    const std::vector<int32_t> &partialShares();

private:
    Cursor *operand(OperandRef ref) const {
        return isTermRef(ref) ? terms_[static_cast<std::size_t>(ref)] : nodes_[nodeIndexOf(ref)];
    }
    Cursor *nodeCursor(const Node &n, std::size_t index, UnitMarks &marks);
    template <typename C, typename... Args>
    C *add(Args &&...args) {
        auto owned = std::make_unique<C>(std::forward<Args>(args)...);
        C *c = owned.get();
        owned_.push_back(std::move(owned));
        return c;
    }

    std::vector<std::unique_ptr<Cursor>> owned_;
    std::vector<Cursor *> terms_;
    std::vector<Cursor *> nodes_;
    std::vector<WithinUnitCursor *> shared_;  // per node: a within-unit AND in mode F, else null
    std::vector<int32_t> shares_;
    Cursor *root_ = nullptr;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_CURSOR_TREE_H
