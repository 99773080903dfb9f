// The definition language, one line at a time.
//
// A definition file is a sequence of blocks:
//
//   block      := head-line { relation-line | member-line }
//   head-line  := ":WORDS" [ ":SYNONYM" | ":RELATED" [ "(" n ")" ] ]
//   relation   := "." keyword [ "(" n ")" ] blank entry
//   keyword    := "SYNONYM_OF" | "RELATED_TO" | "LOWER_THAN" | "HIGHER_THAN"
//   member     := entry
//   entry      := word [ blank ":" strength ]      strength 1-100, default 100
//
// n is a user relation 1-128 (code n + 127). Lines hold at most 255 bytes;
// leading and trailing blanks are dropped; blank lines and lines starting
// with a comment mark ("*" or "#") are skipped. The strength separator is
// the last ":" preceded by a blank; any other ":" belongs to the word.
// EBCDIC code pages (10-15, 25-33) use the same keywords and punctuation in
// EBCDIC: ":" 0x7A, "." 0x4B, "*" 0x5C, "#" 0x7B (0xEC on page 28, 0x63 on
// page 33), "(" 0x4D, ")" 0x5D; their lines end at 0x0D, 0x15 or 0x25.
#ifndef NDX_THESAURUS_DEFINITION_SYNTAX_H
#define NDX_THESAURUS_DEFINITION_SYNTAX_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ndx::cnet {

inline constexpr std::size_t kMaxLineLength = 255;
inline constexpr std::size_t kMaxWordBytes = 64;
inline constexpr std::size_t kMaxNormalizedBytes = 128;
inline constexpr uint8_t kDefaultStrength = 100;
inline constexpr int kMaxUserNumber = 128;
inline constexpr int kUserCodeBase = 127;

struct Punctuation {
    uint8_t separator;
    uint8_t head_mark;
    uint8_t relation_mark;
    uint8_t comment1;
    uint8_t comment2;
    uint8_t open;
    uint8_t close;
};

bool isEbcdicPage(int codepage);
const Punctuation &punctuationOf(int codepage);
bool isBlankByte(int codepage, uint8_t byte);
// An ASCII keyword, digit string or blank in the code page's bytes.
std::string pageText(int codepage, std::string_view ascii);

// One raw line of a definition file.
struct RawLine {
    std::span<const uint8_t> bytes;  // at most kMaxLineLength
    uint32_t number = 0;
    bool truncated = false;
};

// Cuts a file into lines: LF or CR end a line (0x0D, 0x15, 0x25 in EBCDIC);
// CR LF is one line end.
class LineSplitter {
public:
    LineSplitter(int codepage, std::span<const uint8_t> text) : codepage_(codepage), text_(text) {}
    bool next(RawLine &line);

private:
    bool isLineEnd(uint8_t byte) const;
    int codepage_;
    std::span<const uint8_t> text_;
    std::size_t at_ = 0;
    uint32_t number_ = 0;
};

enum class LineKind { kSkip, kHead, kRelation, kMember };

struct ParsedLine {
    LineKind kind = LineKind::kSkip;
    uint8_t rel_kind = 0;  // block type (head) or relation (relation line)
    uint8_t rel_code = 0;
    std::span<const uint8_t> word;
    uint8_t strength = kDefaultStrength;
};

// The syntax of one line, or a reason of input error 567 in *reason.
// A skipped line is blank or a comment.
std::optional<ParsedLine> parseLine(int codepage, std::span<const uint8_t> line, int32_t *reason);
// True when the trimmed line starts with a comment mark.
bool isCommentLine(int codepage, std::span<const uint8_t> line);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_DEFINITION_SYNTAX_H
