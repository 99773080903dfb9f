/*
 * Turns an optimized postfix array into a Tree by stack evaluation. Terms get ascending indices
 * and operators become nodes that take their operands from the stack top.
 */
#include "search/query/operator_tree.h"

#include "frame/status.h"
#include "search/search_run_errcodes.h"

namespace ndx {

Tree buildTree(const std::vector<PostfixEntry> &postfix) {
    Tree t;
    std::vector<OperandRef> stack;
    for (const PostfixEntry &e : postfix) {
        if (e.type == kTokTerm) {
            stack.push_back(static_cast<OperandRef>(t.terms.size()));
            t.terms.push_back(&e.term);
            t.elements.push_back(e.itemNo);
        } else if (isOperatorType(e.type)) {
            // Absorbed entries match neither branch and are skipped.
            if (e.arity < 1 || static_cast<std::size_t>(e.arity) > stack.size()) fail(kUnexpectedError, errcode::kOperatorTreeShape);
            Node n{e.op.op, e.op.op_dlmno, e.mode, {}};
            n.operands.assign(stack.end() - e.arity, stack.end());
            stack.resize(stack.size() - static_cast<std::size_t>(e.arity));
            t.nodes.push_back(std::move(n));
            // Node n is pushed as -(n+1), so the first node is -1 and never collides with term
            // index 0.
            stack.push_back(-static_cast<OperandRef>(t.nodes.size()));
        }
    }
    // A valid array leaves exactly the root node on the stack.
    if (stack.size() != 1 || t.nodes.empty()) fail(kUnexpectedError, errcode::kOperatorTreeShape);
    return t;
}

}  // namespace ndx
