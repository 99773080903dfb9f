#include "search/hitinfo.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "frame/status.h"
#include "text/code_page.h"
#include "text/document.h"
#include "text/normalize.h"
#include "text/page_ascii.h"
#include "text/page_routines.h"
#include "text/position_map.h"
#include "text/separation.h"

namespace ndx {
namespace {

enum HitinfoRetcode : int32_t {
    kBackrefContents = 22,    // "The contents of BACKREF file are incorrect."
    kStartPositionError = 34, // "Start position error."
    kSequenceIncorrect = 110, // "Occurrences sequence is incorrect."
};

constexpr int32_t kMaxStartPosition = 1073741822;
constexpr int32_t kUnset = -1;

bool before(const NDXOcc &a, const NDXOcc &b) {
    if (a.docno != b.docno) return a.docno < b.docno;
    if (a.position != b.position) return a.position < b.position;
    return a.length < b.length;
}

WordRule unitKindOf(std::span<const NDXOcc> occs) {
    for (const NDXOcc &o : occs) {
        if (o.length == 0) continue;
        if (o.unit_kind > 1) fail(kBackrefContents, errcode::kHitinfoUnitKind);
        return static_cast<WordRule>(o.unit_kind);
    }
    return WordRule::kLettersOnly;
}

void checkCall(const HitinfoCall &c) {
    if (c.occs == nullptr || c.hitinfo == nullptr) fail(kParameterError, errcode::kHitinfoPointer);
    if (c.occnum < 0) fail(kParameterError, errcode::kHitinfoCount);
    if (c.doclen < 0 || (c.docmp == nullptr && c.doclen > 0)) fail(kParameterError, errcode::kHitinfoText);
    if (c.startpos < 0 || c.startpos > kMaxStartPosition) fail(kStartPositionError, errcode::kHitinfoStartPosition);
    if (!isValidCodePage(c.codepage)) fail(kCodepageError, errcode::kHitinfoCodepage);
    for (int32_t i = 1; i < c.occnum; ++i) {
        if (before(c.occs[i], c.occs[i - 1])) fail(kSequenceIncorrect, errcode::kHitinfoSequence);
    }
}

// The byte offsets where the source characters start, as the page's
// classifier steps through each line; the line feed is a character of its
// own (document normalization splits there).
std::vector<std::size_t> sourceCharStarts(int codepage, std::span<const uint8_t> text, uint8_t line_feed) {
    std::vector<std::size_t> starts;
    bool dbcs = false;
    std::size_t line = 0;
    while (line < text.size()) {
        const void *lf = std::memchr(text.data() + line, line_feed, text.size() - line);
        const std::size_t line_end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const uint8_t *>(lf) - text.data()) : text.size();
        const std::span<const uint8_t> bytes = text.subspan(line, line_end - line);
        for (std::size_t pos = 0; pos < bytes.size();) {
            starts.push_back(line + pos);
            const CharClass c = classifyChar(codepage, bytes, pos, true, &dbcs);
            pos += c.length > 0 ? c.length : 1;
        }
        if (line_end < text.size()) starts.push_back(line_end);
        line = line_end + 1;
    }
    return starts;
}

// The source bytes [start, end) of every normalized character.
struct SourceSpans {
    std::vector<int32_t> start;
    std::vector<int32_t> end;
};

// Gives each normalized character the source character that the map put
// there last (the ones before it produced nothing: trimmed blanks, shift
// bytes, a blank dropped by Hangul joining), then fills the characters
// without a source from their neighbours.
SourceSpans sourceSpans(const PositionMap &map, const std::vector<std::size_t> &starts, std::size_t chars,
                        std::size_t width, std::size_t doclen) {
    SourceSpans s{std::vector<int32_t>(chars, kUnset), std::vector<int32_t>(chars, kUnset)};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t k = map.output(0, i) / width;
        if (k >= chars) break;
        s.start[k] = static_cast<int32_t>(starts[i]);
        s.end[k] = static_cast<int32_t>(i + 1 < starts.size() ? starts[i + 1] : doclen);
    }
    int32_t next_start = static_cast<int32_t>(doclen);
    for (std::size_t k = chars; k-- > 0;) {
        if (s.start[k] == kUnset) s.start[k] = next_start;
        next_start = s.start[k];
    }
    int32_t previous_end = 0;
    for (std::size_t k = 0; k < chars; ++k) {
        if (s.end[k] == kUnset) s.end[k] = previous_end;
        previous_end = s.end[k];
    }
    return s;
}

// The normalized characters that take positions, in position order: every
// character of every run, as index building counts them.
std::vector<std::size_t> countedChars(std::span<const uint8_t> normalized, std::size_t width, WordRule rule) {
    std::vector<std::size_t> counted;
    RunSeparator runs(normalized, width, rule);
    Run run{};
    while (runs.next(run)) {
        for (std::size_t at = run.begin; at < run.end; at += width) counted.push_back(at / width);
    }
    return counted;
}

// Sets the entries of the records from the positions of the text, then
// closes hits that cross the start or the end of the text.
void assignHits(const HitinfoCall &c, const SourceSpans &spans, const std::vector<std::size_t> &counted) {
    const int64_t first = static_cast<int64_t>(c.startpos) + 1;
    const int64_t last = first + static_cast<int64_t>(counted.size()) - 1;
    auto charAt = [&](int64_t position) { return counted[static_cast<std::size_t>(position - first)]; };
    for (int32_t i = 0; i < c.occnum; ++i) {
        const NDXOcc &o = c.occs[i];
        NDXHitInfo &h = c.hitinfo[i];
        h = {kUnset, kUnset};
        const int64_t hit_first = o.position;
        const int64_t hit_last = hit_first + o.length - 1;
        if (hit_first >= first && hit_first <= last) {
            h.start = spans.start[charAt(hit_first)];
            if (o.length == 0) h.end = h.start;
        }
        if (o.length > 0 && hit_last >= first && hit_last <= last) h.end = spans.end[charAt(hit_last)];
        if (h.start != kUnset && h.end == kUnset) h.end = c.doclen;
        if (h.end != kUnset && h.start == kUnset) h.start = 0;
    }
}

}  // namespace

void getHitinfo(const HitinfoCall &c) {
    if (c.occnum == 0) return;
    checkCall(c);
    const std::span<const NDXOcc> occs(c.occs, static_cast<std::size_t>(c.occnum));
    const WordRule rule = unitKindOf(occs);
    if (c.doclen == 0) {
        std::fill_n(c.hitinfo, c.occnum, NDXHitInfo{kUnset, kUnset});
        return;
    }
    const std::span<const uint8_t> text(reinterpret_cast<const uint8_t *>(c.docmp), static_cast<std::size_t>(c.doclen));
    const TextDescriptor descriptor = textDescriptor(c.codepage);
    const std::vector<std::size_t> starts = sourceCharStarts(c.codepage, text, descriptor.line_feed);
    PositionMap map(starts);
    std::vector<uint8_t> normalized;
    normalized.resize(
        normalizeDocument(c.codepage, text, normalize_flag::kWordType1, descriptor, normalized, &map));
    const std::size_t width = charWidth(c.codepage);
    const SourceSpans spans = sourceSpans(map, starts, normalized.size() / width, width, text.size());
    assignHits(c, spans, countedChars(normalized, width, rule));
}

}  // namespace ndx
