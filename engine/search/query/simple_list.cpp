/*
 * Builds the postfix form of a plain word list. After checking the query and the shared options,
 * it normalizes the query into pc.text and cuts it into blank-separated words and quoted phrases.
 * It pushes one term per word, each carrying the caller's options, and ends with a single operator
 * whose arity is the word count.
 */
#include "search/query/simple_list.h"

#include "search/query/query_text.h"
#include "search/search_errcodes.h"

namespace ndx {
namespace {

int16_t operatorTypeOf(char op) {
    switch (op) {
    case op_code::kAnd: return kTokAnd;
    case op_code::kWithin: return kTokAndWithin;
    case op_code::kNot: return kTokNot;
    // Any code other than these three, zero included, falls back to OR.
    default: return kTokOr;
    }
}

PostfixEntry simpleWord(const NDXSimpleOption &opt, const uint8_t *text, std::size_t length) {
    PostfixEntry e;
    e.type = kTokTerm;
    copyWordOptions(e.term, opt);
    e.term.kind = term_kind::kWord;
    e.term.wordp = text;
    e.term.word_len = static_cast<int32_t>(length);
    return e;
}

}  // namespace

void parseSimpleList(const NDXSearchCond &cond, ParsedCondition &pc) {
    const NDXSimpleOption &opt = cond.simple_option;
    if (cond.simple_query == nullptr || cond.simple_query[0] == 0) fail(kQueryMissing, errcode::kSimpleEmpty);
    if (opt.casesens != 'C' && opt.casesens != 'N') fail(kCaseError, errcode::kSimpleCase);
    // Two equal mask characters are refused unless both are 0.
    if (opt.mask[0] == opt.mask[1] && opt.mask[0] != 0) fail(kMaskError, errcode::kSimpleMask);
    pc.text = atMemorySite(errcode::kSimpleMemory,
                           [&] { return normalizeQuery(pc.codepage, cond.simple_query, errcode::kQueryNormalize); });
    // A query of only blanks and control bytes normalizes to nothing and fails here instead of
    // yielding no words.
    if (pc.text.empty()) fail(kQueryMissing, errcode::kSimpleNothing);
    QueryText text(pc.text, QueryChars::of(pc.codepage));
    const std::size_t w = text.width();
    for (std::size_t pos = text.skipBlanks(0); pos < text.size(); pos = text.skipBlanks(pos)) {
        std::size_t begin = pos;
        std::size_t length;
        // Only a mark at the start of a word opens a phrase. Reading resumes right after the
        // closing mark, so "a"b gives the phrase a and then the word b.
        if (text.ascii(pos) == '"') {
            const std::size_t close = text.phraseEnd(pos);
            if (close == std::string::npos) fail(kQuotationError, errcode::kSimplePhraseOpen);
            length = text.collapsePhrase(pos, close);
            if (length == 0) fail(kQuotationError, errcode::kSimplePhraseEmpty);
            begin += w;
            pos = close + w;
        } else {
            while (pos < text.size() && !text.isBlank(pos)) pos += w;
            length = pos - begin;
        }
        atMemorySite(errcode::kSimpleMemoryWords,
                     [&] { pc.postfix.push_back(simpleWord(opt, text.at(begin), length)); });
    }
    PostfixEntry op;
    op.type = operatorTypeOf(opt.Operator.op);
    // The caller's whole operator record is copied, its separator and other fields included.
    op.op = opt.Operator;
    op.arity = static_cast<int32_t>(pc.postfix.size());
    atMemorySite(errcode::kSimpleMemoryWords, [&] { pc.postfix.push_back(op); });
}

}  // namespace ndx
