// The operator tree a search evaluates: the terms of the optimized postfix
// array in order and one node per operator, each naming its operands.
#ifndef NDX_SEARCH_QUERY_OPERATOR_TREE_H
#define NDX_SEARCH_QUERY_OPERATOR_TREE_H

#include <cstdint>
#include <vector>

#include "search/query/postfix.h"

namespace ndx {

// An operand reference: a term index (>= 0) or a node index n as -(n + 1).
using OperandRef = int32_t;

inline bool isTermRef(OperandRef ref) { return ref >= 0; }
inline std::size_t nodeIndexOf(OperandRef ref) { return static_cast<std::size_t>(-ref - 1); }

struct Node {
    char op;      // op_code
    int16_t dlmno;
    char mode;    // 'S', 'F' or 0
    std::vector<OperandRef> operands;
};

struct Tree {
    std::vector<const TermInfo *> terms;
    std::vector<int32_t> elements;  // each term's element number (0-based), -1 for none
    std::vector<Node> nodes;        // operands come before their node; the root is the last one
};

// Fails with 17/1068 when an operator has fewer operands than its arity or
// operands are left over.
Tree buildTree(const std::vector<PostfixEntry> &postfix);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_OPERATOR_TREE_H
