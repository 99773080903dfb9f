// The tokenizers of the query language (condition kinds 2 and 6).
//
// A query is read in normalized form. Tokens:
//   "phrase"       a phrase; two marks in a row stand for one mark
//   'file'         the documents of a result file (BACKREF)
//   ( )            parentheses
//   + * *n - #     operators, each optionally followed by a mode S or F;
//                  *n (n = 0-32, one to three digits) is AND within one unit
//                  of separator n
//   !              prefix NOT: the whole-document set, then #
//   word           anything else, up to a delimiter: % @ # < $ / (the last
//                  only in pages with the start option) blank ( )
// Words, phrases and result files may be followed by options, in this order
// and each at most once; an option's value runs to the next delimiter that
// comes later in the order, so a character out of order belongs to the
// value before it:
//   %STEM | %[_]n   stemming, or the matching level 1-100
//   @Fn             field 1-65535
//   @n[_s[-e],...]  separator n (0-32), optionally with unit ranges
//   #C | #N         case-sensitive or not
//   <xy>            mask characters: x any run, y any one character
//   $n              weight 0-32767
//   /S              match from the start of a key
// Kind 6 adds item conditions in back quotes (item_condition.cpp).
#ifndef NDX_SEARCH_QUERY_QUERY_TOKENIZER_H
#define NDX_SEARCH_QUERY_QUERY_TOKENIZER_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "search/query/parser.h"
#include "search/query/postfix.h"
#include "search/query/query_text.h"

namespace ndx {

class QueryTokenizer : public Tokenizer {
public:
    // Tokenizes pc.text, the normalized query, for pc.codepage. The terms
    // point into pc.text and into pc's kept storage.
    explicit QueryTokenizer(ParsedCondition &pc);
    PostfixEntry next() override;

protected:
    // A term with the defaults: precision 100, case 'N', masks '*' and '?'.
    PostfixEntry defaultTerm() const;
    // A token with the pending # of a prefix ! when one is due.
    std::optional<PostfixEntry> pendingNot();
    // Options follow only words, phrases and result files.
    void refuseOptionAt(std::size_t pos) const;

    ParsedCondition &pc_;
    QueryText text_;
    std::size_t pos_ = 0;

private:
    PostfixEntry phraseTerm();
    PostfixEntry backrefTerm();
    PostfixEntry wordToken();
    std::optional<PostfixEntry> operatorOf(std::string_view word) const;
    PostfixEntry prefixNot(std::string_view word, std::size_t start, std::size_t end);
    std::size_t readOptions(std::size_t pos, PostfixEntry &term);
    void applyOption(int rank, std::size_t option, std::size_t value_end, PostfixEntry &term);
    void applyRange(std::string_view value, TermInfo &term);

    bool not_due_ = false;
    char not_mode_ = 0;
};

// Case and mask options, shared with the item conditions.
struct CaseErrcodes {
    int32_t length;
    int32_t value;
};
char caseOption(std::string_view value, CaseErrcodes codes);

struct MaskErrcodes {
    int32_t length;
    int32_t close;
    int32_t same;
};
// Reads "xy>" at value (value_ascii is its ASCII form) into mask as code
// page bytes.
void maskOption(const QueryText &text, std::size_t value, std::string_view value_ascii, MaskErrcodes codes,
                char (&mask)[2]);

// A mode letter after an operator.
inline bool isModeLetter(char c) { return c == 'S' || c == 'F'; }

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_QUERY_TOKENIZER_H
