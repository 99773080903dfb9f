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

// Places the records on the characters of the normalized text as they come,
// counting positions as document intake does: every character of a run takes
// one, blanks between runs take none. Which blanks lie inside a run is known
// only at the next character that is no blank: they are inside an other run
// when characters of other runs stand on both sides. Until then they are
// held, the ones a record asks for with their source bytes.
//
// Starts are placed in the records' order; ends in the order of the records'
// last positions, kept as an index list.
class HitPlacer {
public:
    HitPlacer(const HitinfoCall &c, WordRule rule, std::size_t width)
        : occs_(c.occs, static_cast<std::size_t>(c.occnum)),
          hits_(c.hitinfo, static_cast<std::size_t>(c.occnum)),
          rule_(rule),
          width_(width),
          position_(static_cast<int64_t>(c.startpos) + 1) {
        std::fill(hits_.begin(), hits_.end(), NDXHitInfo{kUnset, kUnset});
        for (std::size_t i = 0; i < occs_.size(); ++i) {
            if (occs_[i].length > 0) by_last_.push_back(i);
        }
        std::stable_sort(by_last_.begin(), by_last_.end(),
                         [this](std::size_t a, std::size_t b) { return lastOf(a) < lastOf(b); });
    }

    // Takes a piece of the text; false once every record is placed.
    bool take(const NormalizedPiece &piece) {
        for (std::size_t k = 0; k < piece.sources.size(); ++k) {
            const uint8_t *ch = piece.text.data() + k * width_;
            if (isNormalizedBlank(ch, width_)) {
                if (after_other_) hold(piece.sources[k]);
                continue;
            }
            const bool word = isWordChar(ch, width_, rule_);
            if (!word) countHeld();
            held_count_ = 0;
            held_.clear();
            place(position_++, piece.sources[k]);
            after_other_ = !word;
        }
        return !placed();
    }

    // Closes the hits that cross the start or the end of the text.
    void finish(int32_t doclen) {
        for (NDXHitInfo &h : hits_) {
            if (h.start != kUnset && h.end == kUnset) h.end = doclen;
            if (h.end != kUnset && h.start == kUnset) h.start = 0;
        }
    }

private:
    struct HeldBlank {
        int64_t position;
        SourceSpan source;
    };

    int64_t lastOf(std::size_t i) const { return static_cast<int64_t>(occs_[i].position) + occs_[i].length - 1; }

    bool placed() const { return next_start_ == occs_.size() && next_end_ == by_last_.size(); }

    // The character at position takes the starts of the records that begin
    // there and the ends of those that end there; records that begin or end
    // before it are passed (they lie before the text).
    void place(int64_t position, const SourceSpan &source) {
        while (next_start_ < occs_.size() && occs_[next_start_].position <= position) {
            if (occs_[next_start_].position == position) {
                NDXHitInfo &h = hits_[next_start_];
                h.start = static_cast<int32_t>(source.begin);
                if (occs_[next_start_].length == 0) h.end = h.start;
            }
            ++next_start_;
        }
        while (next_end_ < by_last_.size() && lastOf(by_last_[next_end_]) <= position) {
            if (lastOf(by_last_[next_end_]) == position) hits_[by_last_[next_end_]].end = static_cast<int32_t>(source.end);
            ++next_end_;
        }
    }

    // A blank after a character of an other run: its position if characters
    // of other runs follow it too.
    void hold(const SourceSpan &source) {
        if (held_count_ == 0) {
            peek_start_ = next_start_;
            peek_end_ = next_end_;
        }
        const int64_t position = position_ + held_count_++;
        if (wanted(position)) held_.push_back({position, source});
    }

    // Whether a record starts or ends at position; positions only ascend
    // while blanks are held.
    bool wanted(int64_t position) {
        while (peek_start_ < occs_.size() && occs_[peek_start_].position < position) ++peek_start_;
        while (peek_end_ < by_last_.size() && lastOf(by_last_[peek_end_]) < position) ++peek_end_;
        return (peek_start_ < occs_.size() && occs_[peek_start_].position == position) ||
               (peek_end_ < by_last_.size() && lastOf(by_last_[peek_end_]) == position);
    }

    // The held blanks lie inside an other run: they take their positions.
    void countHeld() {
        for (const HeldBlank &b : held_) place(b.position, b.source);
        position_ += held_count_;
    }

    const std::span<const NDXOcc> occs_;
    const std::span<NDXHitInfo> hits_;
    const WordRule rule_;
    const std::size_t width_;
    std::vector<std::size_t> by_last_;  // records of a length > 0 by last position
    int64_t position_;                  // of the next character counted
    bool after_other_ = false;          // the last character that is no blank belongs to an other run
    int64_t held_count_ = 0;            // blanks held
    std::vector<HeldBlank> held_;       // the held blanks a record asks for
    std::size_t next_start_ = 0;
    std::size_t next_end_ = 0;
    std::size_t peek_start_ = 0;
    std::size_t peek_end_ = 0;
};

}  // namespace

void getHitinfo(const HitinfoCall &c) {
    if (c.occnum == 0) return;
    checkCall(c);
    const WordRule rule = unitKindOf(std::span<const NDXOcc>(c.occs, static_cast<std::size_t>(c.occnum)));
    HitPlacer placer(c, rule, charWidth(c.codepage));
    if (c.doclen > 0) {
        const std::span<const uint8_t> text(reinterpret_cast<const uint8_t *>(c.docmp),
                                            static_cast<std::size_t>(c.doclen));
        normalizeDocumentInPieces(c.codepage, text, normalize_flag::kWordType1, textDescriptor(c.codepage),
                                  [&placer](const NormalizedPiece &piece) { return placer.take(piece); });
    }
    placer.finish(c.doclen);
}

}  // namespace ndx
