/*
 * Splits a normalized query into postfix-entry tokens, one per call. next() skips blanks and
 * dispatches on the first character to a phrase, a result-file name, a parenthesis or a word, and
 * a word becomes either an operator or a term. Terms then pass through readOptions, which walks
 * the option delimiters and hands each value to applyOption or applyRange to fill the TermInfo.
 * pos_ is the single cursor, and not_due_ with not_mode_ carry a prefix NOT across two calls.
 * caseOption and maskOption are free functions that fail with errcodes the caller chooses.
 */
#include "search/query/query_tokenizer.h"

#include <algorithm>
#include <limits>

#include "frame/trace.h"
#include "search/search_errcodes.h"
#include "text/page_routines.h"

namespace ndx {
namespace {

constexpr std::size_t kMaxPrecisionDigits = 6;
constexpr int kMaxPrecision = 100;
constexpr std::size_t kMaxFieldDigits = 15;
constexpr uint64_t kMaxFieldNumber = 65535;
constexpr std::size_t kMaxSeparatorDigits = 15;
constexpr int kMaxSeparator = 32;
constexpr std::size_t kMaxUnitDigits = 14;
constexpr std::size_t kMaxWeightDigits = 6;
constexpr uint64_t kMaxWeight = 32767;
constexpr std::size_t kMaxBackrefName = 223;
constexpr std::size_t kMaxWithinDigits = 3;
// A saturation limit far above every bound checked here, so a long digit run compares as too large
// instead of wrapping.
constexpr uint64_t kDigitLimit = 1000000000000000000ULL;

PostfixEntry tokenOfType(int16_t type) {
    PostfixEntry e;
    e.type = type;
    return e;
}

PostfixEntry operatorToken(int16_t type, char code, char mode) {
    PostfixEntry e = tokenOfType(type);
    e.op.op = code;
    e.mode = mode;
    return e;
}

// Writes the trace line of a failing option, then fails.
[[noreturn]] void optionFailure(const char *trace_text, const QueryText &text, std::size_t option,
                                std::size_t value_end, int32_t retcode, int32_t errcode) {
    // The trace shows the raw bytes from the option character to the end of its value.
    if (trace_text != nullptr && trace::on()) {
        trace::title(trace_text);
        trace::bytes("startp", text.at(option), value_end - option);
    }
    fail(retcode, errcode);
}

}  // namespace

QueryTokenizer::QueryTokenizer(ParsedCondition &pc)
    : pc_(pc), text_(pc.text, QueryChars::of(pc.codepage)) {}

PostfixEntry QueryTokenizer::defaultTerm() const {
    PostfixEntry e = tokenOfType(kTokTerm);
    e.term.kind = term_kind::kWord;
    // The masks are the page's codes for * and ?, which a mask option replaces.
    e.term.mask[0] = static_cast<char>(text_.chars().code('*'));
    e.term.mask[1] = static_cast<char>(text_.chars().code('?'));
    return e;
}

std::optional<PostfixEntry> QueryTokenizer::pendingNot() {
    if (!not_due_) return std::nullopt;
    // Cleared first so the NOT is handed out exactly once.
    not_due_ = false;
    return operatorToken(kTokSpecialNot, op_code::kNot, not_mode_);
}

PostfixEntry QueryTokenizer::next() {
    if (auto op = pendingNot()) return *op;
    pos_ = text_.skipBlanks(pos_);
    switch (text_.ascii(pos_)) {
    case 0:
        // Character 0 is either the end of the text or a character with no special meaning, and
        // the latter starts a word.
        if (pos_ >= text_.size()) return tokenOfType(kTokEnd);
        return wordToken();
    case '"': return phraseTerm();
    case '\'': return backrefTerm();
    case '(': pos_ += text_.width(); return tokenOfType(kTokOpen);
    case ')': pos_ += text_.width(); return tokenOfType(kTokClose);
    // Any other special character, delimiters and operator characters included, starts a word,
    // because wordToken takes its first character unchecked.
    default: return wordToken();
    }
}

PostfixEntry QueryTokenizer::phraseTerm() {
    const std::size_t open = pos_;
    const std::size_t close = text_.phraseEnd(open);
    // An unclosed phrase and an empty one fail with the same errcode.
    if (close == std::string::npos) fail(kQuotationError, errcode::kPhraseQuotes);
    const std::size_t length = text_.collapsePhrase(open, close);
    if (length == 0) fail(kQuotationError, errcode::kPhraseQuotes);
    PostfixEntry term = defaultTerm();
    // The term points into pc.text at the collapsed content, which starts right after the opening
    // mark.
    term.term.wordp = text_.at(open + text_.width());
    term.term.word_len = static_cast<int32_t>(length);
    pos_ = readOptions(close + text_.width(), term);
    return term;
}

PostfixEntry QueryTokenizer::backrefTerm() {
    const std::size_t open = pos_;
    std::size_t close = open + text_.width();
    while (close < text_.size() && text_.ascii(close) != '\'') close += text_.width();
    const std::size_t begin = open + text_.width();
    if (close >= text_.size() || close == begin) fail(kBackrefError, errcode::kBackrefQuotes);
    std::vector<uint8_t> name =
        codePageBytes(pc_.codepage, std::span<const uint8_t>(text_.at(begin), close - begin), errcode::kBackrefLength);
    if (name.empty() || name.size() > kMaxBackrefName) fail(kBackrefError, errcode::kBackrefLength);
    PostfixEntry term = defaultTerm();
    term.term.kind = term_kind::kBackref;
    term.term.word_len = static_cast<int32_t>(name.size());
    name.push_back(0);  // the path is also a C string
    // wordp points into storage kept by pc, not into pc.text; word_len leaves out the appended
    // NUL.
    term.term.wordp = pc_.keepBytes(std::move(name));
    pos_ = readOptions(close + text_.width(), term);
    return term;
}

PostfixEntry QueryTokenizer::wordToken() {
    const std::size_t start = pos_;
    // The first character is taken without a rank check, so a word may begin with a delimiter such
    // as % or #.
    std::size_t end = start + text_.width();
    while (end < text_.size() && text_.rank(end) == kNotDelimiter) end += text_.width();
    // Characters that are not special become 0x7F here, so operatorOf and the ! test see only
    // special characters.
    const std::string word = text_.asciiText(start, end);
    if (auto op = operatorOf(word)) {
        // An operator takes no options, so an option delimiter right after it fails.
        refuseOptionAt(end);
        pos_ = end;
        return *op;
    }
    // A word whose first character normalizes to ! is a prefix NOT.
    if (word[0] == '!') return prefixNot(word, start, end);
    PostfixEntry term = defaultTerm();
    term.term.wordp = text_.at(start);
    term.term.word_len = static_cast<int32_t>(end - start);
    pos_ = readOptions(end, term);
    return term;
}

std::optional<PostfixEntry> QueryTokenizer::operatorOf(std::string_view word) const {
    int16_t type;
    char code;
    switch (word[0]) {
    case '*': type = kTokAnd; code = op_code::kAnd; break;
    case '+': type = kTokOr; code = op_code::kOr; break;
    case '-': type = kTokNot; code = op_code::kNot; break;
    case '#': type = kTokSpecialNot; code = op_code::kNot; break;
    default: return std::nullopt;
    }
    // A lone operator character, or one followed by S or F, is an operator. Anything longer can be
    // one only for *.
    if (word.size() == 1) return operatorToken(type, code, 0);
    if (word.size() == 2 && isModeLetter(word[1])) return operatorToken(type, code, word[1]);
    if (word[0] != '*') return std::nullopt;
    // Only * takes a number: *n, *nS or *nF, with one to three digits and n at most 32. Example:
    // *12S gives AND within separator 12 in mode S, while *40 or *1234 is no operator and becomes
    // an ordinary word term.
    std::size_t digits = 1;
    while (digits < word.size() && isDigit(word[digits])) ++digits;
    const std::string_view number = word.substr(1, digits - 1);
    const std::string_view rest = word.substr(digits);
    if (number.empty() || number.size() > kMaxWithinDigits) return std::nullopt;
    if (!(rest.empty() || (rest.size() == 1 && isModeLetter(rest[0])))) return std::nullopt;
    const uint64_t separator = digitsValue(number, kDigitLimit);
    if (separator > kMaxSeparator) return std::nullopt;
    PostfixEntry op = operatorToken(kTokAndWithin, op_code::kWithin, rest.empty() ? 0 : rest[0]);
    op.op.op_dlmno = static_cast<int16_t>(separator);
    return op;
}

// "!" alone or with a mode letter is a prefix NOT; a word that merely starts
// with the NOT character is a prefix NOT of the rest ("!a").
PostfixEntry QueryTokenizer::prefixNot(std::string_view word, std::size_t start, std::size_t end) {
    // With ! alone or !S or !F the whole word is consumed. Otherwise only the ! is consumed and
    // the rest of the word is read as the next operand. Either way the whole-document term comes
    // now and the pending special NOT on the next call, so !a yields that term, then #, then a.
    const bool with_mode = word.size() == 2 && isModeLetter(word[1]);
    if (word.size() == 1 || with_mode) {
        refuseOptionAt(end);
        pos_ = end;
        not_mode_ = with_mode ? word[1] : 0;
    } else {
        pos_ = start + text_.width();
        not_mode_ = 0;
    }
    not_due_ = true;
    return wholeDocumentTerm();
}

void QueryTokenizer::refuseOptionAt(std::size_t pos) const {
    // Ranks 0 to 5 are the options. A blank, a parenthesis and the end of text are accepted.
    const int rank = text_.rank(pos);
    if (rank >= kRankPrecision && rank <= kRankStart) fail(kQuerySyntaxError, errcode::kOptionAfterNonWord);
}

std::size_t QueryTokenizer::readOptions(std::size_t pos, PostfixEntry &term) {
    for (;;) {
        const int rank = text_.rank(pos);
        // A blank, a parenthesis, the end of text or a non-delimiter ends the option list.
        if (rank < kRankPrecision || rank > kRankStart) return pos;
        // The value runs to the next delimiter of higher rank, so a repeated or out-of-order
        // option character falls inside the value and fails its check. Example: a%50@3 gives % the
        // value 50 and @ the value 3, while a@3%50 gives @ the value 3%50, which applyRange
        // rejects at the %.
        const std::size_t value_end = text_.findRank(pos + text_.width(), rank + 1, kRankClose);
        applyOption(rank, pos, value_end, term);
        // value_end lies at least one character past the option, so each pass advances.
        pos = value_end;
    }
}

void QueryTokenizer::applyOption(int rank, std::size_t option, std::size_t value_end, PostfixEntry &entry) {
    TermInfo &term = entry.term;
    const bool backref = term.kind == term_kind::kBackref;
    const std::size_t value = option + text_.width();
    const std::string v = text_.asciiText(value, value_end);
    // Every option failure goes through optionFailure, so it is traced with the option's bytes.
    const auto failWith = [&](const char *trace_text, int32_t retcode, int32_t errcode) {
        optionFailure(trace_text, text_, option, value_end, retcode, errcode);
    };
    switch (rank) {
    case kRankPrecision: {
        constexpr const char *kText = "Precision error!";
        // Result files refuse precision, case, mask and start options but accept @ and $.
        if (backref) failWith(kText, kBackrefError, errcode::kPrecisionAfterBackref);
        // STEM also sets precision to its maximum, 100.
        if (v == "STEM") {
            term.stemming = 1;
            term.precision = kMaxPrecision;
            return;
        }
        // A leading underscore is kept as a flag. The digits after it are checked for length, then
        // form, then range. Example: _70 gives precision 70 with kTermFlagPrecisionUnderscore, and
        // an empty value passes the form check but fails as value 0.
        const bool underscore = !v.empty() && v[0] == '_';
        const std::string_view digits = std::string_view(v).substr(underscore ? 1 : 0);
        if (digits.size() > kMaxPrecisionDigits) failWith(kText, kMatchingLevelError, errcode::kPrecisionLength);
        if (!allDigits(digits)) failWith(kText, kMatchingLevelError, errcode::kPrecisionDigit);
        const uint64_t level = digitsValue(digits, kDigitLimit);
        if (level < 1 || level > kMaxPrecision) failWith(kText, kMatchingLevelError, errcode::kPrecisionValue);
        term.precision = static_cast<int16_t>(level);
        if (underscore) term.flags |= kTermFlagPrecisionUnderscore;
        return;
    }
    case kRankField:
        applyRange(v, term);
        return;
    case kRankCase: {
        constexpr const char *kText = "Casesens error!";
        if (backref) failWith(kText, kBackrefError, errcode::kCaseAfterBackref);
        // A CNdxException from caseOption becomes the same retcode and errcode through
        // optionFailure, which adds the trace line.
        try {
            term.casesens = caseOption(v, {errcode::kCaseLength, errcode::kCaseValue});
        } catch (const CNdxException &e) {
            failWith(kText, e.status().retcode, e.status().errcode);
        }
        return;
    }
    case kRankMask: {
        constexpr const char *kText = "Mask char error!";
        if (backref) failWith(kText, kBackrefError, errcode::kMaskAfterBackref);
        // As with case, a failure of maskOption is raised again with its codes after tracing.
        try {
            maskOption(text_, value, v, {errcode::kMaskLength, errcode::kMaskClose, errcode::kMaskSame}, term.mask);
        } catch (const CNdxException &e) {
            failWith(kText, e.status().retcode, e.status().errcode);
        }
        return;
    }
    case kRankWeight: {
        constexpr const char *kText = "Weight error!";
        // The weight must be one to six digits and at most 32767; zero is accepted.
        if (v.empty() || v.size() > kMaxWeightDigits || !allDigits(v)) {
            failWith(kText, kWeightError, errcode::kWeightDigits);
        }
        const uint64_t weight = digitsValue(v, kDigitLimit);
        if (weight > kMaxWeight) failWith(kText, kWeightError, errcode::kWeightValue);
        term.weight = static_cast<int16_t>(weight);
        return;
    }
    // Only the start option, rank 5, reaches here, because readOptions passes ranks 0 to 5 only.
    default: {
        constexpr const char *kText = "Start option error!";
        if (backref) failWith(kText, kBackrefError, errcode::kStartAfterBackref);
        // The value must be exactly the single character S.
        if (v.size() != 1) failWith(kText, kStartOptionError, errcode::kStartLength);
        if (v[0] != 'S') failWith(kText, kStartOptionError, errcode::kStartValue);
        term.start_option = 'S';
    }
    }
}

// @Fn, @n, or @n_s[-e],...
void QueryTokenizer::applyRange(std::string_view v, TermInfo &term) {
    // @F followed by digits picks a field, and every fault in it, a missing number included,
    // reports kRangeNoDigit under kFieldError.
    if (!v.empty() && v[0] == 'F') {
        const std::string_view digits = v.substr(1);
        const uint64_t field = digitsValue(digits, kDigitLimit);
        if (digits.empty() || digits.size() > kMaxFieldDigits || !allDigits(digits) || field < 1 ||
            field > kMaxFieldNumber) {
            fail(kFieldError, errcode::kRangeNoDigit);
        }
        // Passing through uint16_t keeps the 16-bit pattern, so fields above 32767 read back as
        // negative int16_t, with 65535 as -1.
        term.fld_number = static_cast<int16_t>(static_cast<uint16_t>(field));
        return;
    }
    // At most 15 leading digits form the separator number. The rest of a longer run then meets the
    // value check or the underscore check.
    std::size_t digits = 0;
    while (digits < v.size() && digits < kMaxSeparatorDigits && isDigit(v[digits])) ++digits;
    if (digits == 0) fail(kRangeError, errcode::kRangeNoDigit);
    const uint64_t separator = digitsValue(v.substr(0, digits), kDigitLimit);
    if (separator > kMaxSeparator) fail(kRangeError, errcode::kRangeSeparatorValue);
    term.range_dlmno = static_cast<int16_t>(separator);
    // A bare separator with no unit list sets rangenum to -1.
    if (digits == v.size()) {
        term.rangenum = -1;
        return;
    }
    if (v[digits] != '_') fail(kRangeError, errcode::kRangeNoUnderscore);
    const std::string_view list = v.substr(digits + 1);
    if (list.empty()) fail(kRangeError, errcode::kRangeTrailingSeparator);
    std::vector<NDXRange> ranges;
    NDXRange current{};
    // dash says the current range already has its start; number_due says a number must come next.
    bool dash = false;
    bool number_due = true;
    for (std::size_t i = 0; i < list.size();) {
        const char c = list[i];
        if (isDigit(c)) {
            std::size_t n = 0;
            while (i + n < list.size() && isDigit(list[i + n])) ++n;
            if (n > kMaxUnitDigits) fail(kRangeError, errcode::kRangeNumberLength);
            const auto unit = static_cast<int32_t>(
                digitsValue(list.substr(i, n), static_cast<uint64_t>(std::numeric_limits<int32_t>::max())));
            current.end = unit;
            // A number after a dash sets only the end; any other number starts a one-unit range.
            // Example: 4_1-3,7 gives separator 4 and ranges {1,3} and {7,7}.
            if (!dash) current.start = unit;
            number_due = false;
            i += n;
            continue;
        }
        // The checks run in this order, so 1--2 fails as two dashes, while 1,,2 or a leading
        // separator fails as a missing number.
        if (c != '-' && c != ',') fail(kRangeError, errcode::kRangeBadSeparator);
        if (c == '-' && dash) fail(kRangeError, errcode::kRangeTwoDashes);
        if (number_due) fail(kRangeError, errcode::kRangeNumberEmpty);
        if (c == ',') {
            atMemorySite(errcode::kRangeMemory, [&] { ranges.push_back(current); });
            dash = false;
        } else {
            dash = true;
        }
        number_due = true;
        // A separator in the last position fails as a trailing separator.
        if (++i == list.size()) fail(kRangeError, errcode::kRangeTrailingSeparator);
    }
    // The last range has no comma after it and is stored here.
    atMemorySite(errcode::kRangeMemory, [&] { ranges.push_back(current); });
    term.rangenum = static_cast<int32_t>(ranges.size());
    // The list moves into storage kept by pc, and term.range points there.
    term.range = atMemorySite(errcode::kRangeMemory, [&] { return pc_.keepRanges(std::move(ranges)); });
}

char caseOption(std::string_view value, CaseErrcodes codes) {
    if (value.size() != 1) fail(kCaseError, codes.length);
    if (value[0] != 'C' && value[0] != 'N') fail(kCaseError, codes.value);
    return value[0];
}

void maskOption(const QueryText &text, std::size_t value, std::string_view value_ascii, MaskErrcodes codes,
                char (&mask)[2]) {
    // value_ascii holds one character per normalized character, so length 3 means exactly x, y and
    // >. x and y themselves may be any characters.
    if (value_ascii.size() != 3) fail(kMaskError, codes.length);
    if (value_ascii[2] != '>') fail(kMaskError, codes.close);
    const uint8_t *x = text.at(value);
    const uint8_t *y = text.at(value + text.width());
    // x and y are compared over their full width, since their ASCII forms would both be 0x7F for
    // two different ordinary characters.
    if (std::equal(x, x + text.width(), y)) fail(kMaskError, codes.same);
    const uint8_t any_run = toSingleByte(text.chars().codepage(), x);
    const uint8_t any_one = toSingleByte(text.chars().codepage(), y);
    // A character with no single-byte form in the page, reported as 0, cannot be a mask.
    if (any_run == 0 || any_one == 0) fail(kMaskError, errcode::kWordMaskInvalid);
    mask[0] = static_cast<char>(any_run);
    mask[1] = static_cast<char>(any_one);
}

}  // namespace ndx
