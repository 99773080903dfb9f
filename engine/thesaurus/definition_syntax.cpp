#include "thesaurus/definition_syntax.h"

#include <algorithm>

#include "thesaurus/cnet_errcodes.h"
#include "thesaurus/dict_format.h"

namespace ndx::cnet {

namespace {

constexpr Punctuation kAsciiPunctuation{':', ':', '.', '*', '#', '(', ')'};
constexpr Punctuation kEbcdicPunctuation{0x7A, 0x7A, 0x4B, 0x5C, 0x7B, 0x4D, 0x5D};
constexpr Punctuation kPage28Punctuation{0x7A, 0x7A, 0x4B, 0x5C, 0xEC, 0x4D, 0x5D};
constexpr Punctuation kPage33Punctuation{0x7A, 0x7A, 0x4B, 0x5C, 0x63, 0x4D, 0x5D};

constexpr uint8_t kAsciiDel = 0x7F;
constexpr uint8_t kAsciiSpace = 0x20;
constexpr uint8_t kEbcdicSpace = 0x40;

// EBCDIC codes of the characters the keywords and numbers use.
uint8_t ebcdicOf(char c) {
    if (c >= 'A' && c <= 'I') return static_cast<uint8_t>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return static_cast<uint8_t>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return static_cast<uint8_t>(0xE2 + (c - 'S'));
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(0xF0 + (c - '0'));
    if (c == '_') return 0x6D;
    if (c == ' ') return kEbcdicSpace;
    if (c == ':') return 0x7A;
    if (c == '.') return 0x4B;
    if (c == '(') return 0x4D;
    if (c == ')') return 0x5D;
    if (c == '\n') return 0x15;
    return 0x6F;  // '?': never produced by the keywords
}

struct Keyword {
    const char *ascii;
    uint8_t kind;
    uint8_t code;
    bool takes_number;
};

constexpr Keyword kBlockTypes[] = {
    {"SYNONYM", format::kAssociative, format::kSynonym, false},
    {"RELATED", format::kAssociative, format::kRelated, true},
};

constexpr Keyword kRelations[] = {
    {"SYNONYM_OF", format::kAssociative, format::kSynonym, true},
    {"RELATED_TO", format::kAssociative, format::kRelated, true},
    {"LOWER_THAN", format::kNarrower, format::kSynonym, true},
    {"HIGHER_THAN", format::kBroader, format::kSynonym, true},
};

using Bytes = std::span<const uint8_t>;

Bytes trim(int codepage, Bytes line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isBlankByte(codepage, line[begin])) ++begin;
    while (end > begin && isBlankByte(codepage, line[end - 1])) --end;
    return line.subspan(begin, end - begin);
}

bool startsWith(Bytes text, const std::string &prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                       [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// The first blank-delimited token and what follows it, blanks included
// (a strength separator needs the blank before it).
std::pair<Bytes, Bytes> splitToken(int codepage, Bytes text) {
    std::size_t end = 0;
    while (end < text.size() && !isBlankByte(codepage, text[end])) ++end;
    return {text.first(end), text.subspan(end)};
}

int digitValue(int codepage, uint8_t byte) {
    const uint8_t zero = isEbcdicPage(codepage) ? 0xF0 : '0';
    return byte >= zero && byte <= zero + 9 ? byte - zero : -1;
}

// A decimal number using all of text, clamped above 1000; -1 when text is
// empty or holds anything else.
int decimalValue(int codepage, Bytes text) {
    if (text.empty()) return -1;
    int value = 0;
    for (uint8_t b : text) {
        const int d = digitValue(codepage, b);
        if (d < 0) return -1;
        value = std::min(value * 10 + d, 1000);
    }
    return value;
}

// The longest keyword of the table that starts text.
const Keyword *matchKeyword(int codepage, Bytes text, std::span<const Keyword> table) {
    const Keyword *best = nullptr;
    for (const Keyword &k : table) {
        const std::string bytes = pageText(codepage, k.ascii);
        if (startsWith(text, bytes) && (best == nullptr || bytes.size() > std::string_view(best->ascii).size())) {
            best = &k;
        }
    }
    return best;
}

// The user number "(n)" that must fill rest: its code, or a reason.
bool parseUserCode(int codepage, Bytes rest, uint8_t &code, int32_t *reason) {
    const Punctuation &p = punctuationOf(codepage);
    if (rest.empty() || rest[0] != p.open) {
        *reason = kUserNumberStart;
        return false;
    }
    std::size_t digits_end = 1;
    while (digits_end < rest.size() && digitValue(codepage, rest[digits_end]) >= 0) ++digits_end;
    if (digits_end >= rest.size() || rest[digits_end] != p.close || digits_end + 1 != rest.size()) {
        *reason = kUserNumberEnd;
        return false;
    }
    const int n = decimalValue(codepage, rest.subspan(1, digits_end - 1));
    if (n < 1 || n > kMaxUserNumber) {
        *reason = kUserNumberRange;
        return false;
    }
    code = static_cast<uint8_t>(n + kUserCodeBase);
    return true;
}

// A keyword token (after its mark): kind and code, or a reason.
bool parseKeyword(int codepage, Bytes token, std::span<const Keyword> table, uint8_t &kind, uint8_t &code,
                  int32_t *reason) {
    const Keyword *k = matchKeyword(codepage, token, table);
    if (k == nullptr) {
        *reason = kRelationSyntax;
        return false;
    }
    kind = k->kind;
    code = k->code;
    const Bytes rest = token.subspan(pageText(codepage, k->ascii).size());
    if (rest.empty()) return true;
    if (!k->takes_number) {
        *reason = kRelationSyntax;
        return false;
    }
    return parseUserCode(codepage, rest, code, reason);
}

// A word with its optional strength.
bool parseEntry(int codepage, Bytes text, ParsedLine &out, int32_t *reason) {
    const Punctuation &p = punctuationOf(codepage);
    std::size_t sep = text.size();
    for (std::size_t i = text.size(); i-- > 1;) {
        if (text[i] == p.separator && isBlankByte(codepage, text[i - 1])) {
            sep = i;
            break;
        }
    }
    Bytes word = trim(codepage, text);
    if (sep < text.size()) {
        word = trim(codepage, text.first(sep));
        const int strength = decimalValue(codepage, trim(codepage, text.subspan(sep + 1)));
        if (strength < 0) {
            *reason = kStrengthSyntax;
            return false;
        }
        if (strength < 1 || strength > 100) {
            *reason = kStrengthRange;
            return false;
        }
        out.strength = static_cast<uint8_t>(strength);
    }
    if (word.empty()) {
        *reason = kEmptyWord;
        return false;
    }
    if (word.size() > kMaxWordBytes) {
        *reason = kWordTooLong;
        return false;
    }
    out.word = word;
    return true;
}

bool parseHead(int codepage, Bytes text, ParsedLine &out, int32_t *reason) {
    const Punctuation &p = punctuationOf(codepage);
    auto [token, rest] = splitToken(codepage, text);
    const std::size_t head = 1 + pageText(codepage, "WORDS").size();
    out.kind = LineKind::kHead;
    if (!trim(codepage, rest).empty()) {
        *reason = kBlockHeadSyntax;
        return false;
    }
    const Bytes type = token.subspan(head);
    if (type.empty()) return true;
    if (type[0] != p.head_mark) {
        *reason = kBlockHeadSyntax;
        return false;
    }
    return parseKeyword(codepage, type.subspan(1), kBlockTypes, out.rel_kind, out.rel_code, reason);
}

bool isHeadLine(int codepage, Bytes text) {
    const Punctuation &p = punctuationOf(codepage);
    return !text.empty() && text[0] == p.head_mark && startsWith(text.subspan(1), pageText(codepage, "WORDS"));
}

}  // namespace

bool isEbcdicPage(int codepage) { return (codepage >= 10 && codepage <= 15) || (codepage >= 25 && codepage <= 33); }

const Punctuation &punctuationOf(int codepage) {
    if (codepage == 28) return kPage28Punctuation;
    if (codepage == 33) return kPage33Punctuation;
    return isEbcdicPage(codepage) ? kEbcdicPunctuation : kAsciiPunctuation;
}

bool isBlankByte(int codepage, uint8_t byte) {
    if (isEbcdicPage(codepage)) {
        return byte <= 0x0D || (byte >= 0x10 && byte <= 0x3F) || byte == kEbcdicSpace;
    }
    return byte <= kAsciiSpace || byte == kAsciiDel;
}

std::string pageText(int codepage, std::string_view ascii) {
    std::string out(ascii);
    if (isEbcdicPage(codepage)) {
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(ebcdicOf(c)); });
    }
    return out;
}

bool LineSplitter::isLineEnd(uint8_t byte) const {
    if (isEbcdicPage(codepage_)) return byte == 0x0D || byte == 0x15 || byte == 0x25;
    return byte == '\n' || byte == '\r';
}

bool LineSplitter::next(RawLine &line) {
    if (at_ >= text_.size()) return false;
    const std::size_t begin = at_;
    while (at_ < text_.size() && !isLineEnd(text_[at_])) ++at_;
    const std::size_t length = at_ - begin;
    if (at_ < text_.size()) {
        const uint8_t line_feed = isEbcdicPage(codepage_) ? 0x25 : '\n';
        const bool crlf = text_[at_] == 0x0D && at_ + 1 < text_.size() && text_[at_ + 1] == line_feed;
        at_ += crlf ? 2 : 1;
    }
    line.number = ++number_;
    line.truncated = length > kMaxLineLength;
    line.bytes = text_.subspan(begin, std::min(length, kMaxLineLength));
    return true;
}

bool isCommentLine(int codepage, std::span<const uint8_t> line) {
    const Bytes text = trim(codepage, line);
    const Punctuation &p = punctuationOf(codepage);
    return !text.empty() && (text[0] == p.comment1 || text[0] == p.comment2);
}

std::optional<ParsedLine> parseLine(int codepage, std::span<const uint8_t> line, int32_t *reason) {
    const Bytes text = trim(codepage, line);
    ParsedLine out;
    if (text.empty() || isCommentLine(codepage, text)) return out;
    const Punctuation &p = punctuationOf(codepage);
    bool ok = true;
    if (isHeadLine(codepage, text)) {
        ok = parseHead(codepage, text, out, reason);
    } else if (text[0] == p.relation_mark) {
        auto [token, rest] = splitToken(codepage, text);
        out.kind = LineKind::kRelation;
        ok = parseKeyword(codepage, token.subspan(1), kRelations, out.rel_kind, out.rel_code, reason) &&
             parseEntry(codepage, rest, out, reason);
    } else {
        out.kind = LineKind::kMember;
        out.rel_kind = format::kMemberKind;
        ok = parseEntry(codepage, text, out, reason);
    }
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace ndx::cnet
