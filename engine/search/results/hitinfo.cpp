#include "search/results/hitinfo.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>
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

// Records by one of their positions (where they start, or where they end),
// ascending, walked once as the positions of the text ascend.
class PositionQueue {
public:
    void add(int64_t position, std::size_t record) { entries_.emplace_back(position, record); }
    void sort() { std::sort(entries_.begin(), entries_.end()); }
    bool done() const { return next_ == entries_.size(); }
    std::size_t next() const { return next_; }

    // Calls f with every record at position and passes those before it.
    template <class F>
    void take(int64_t position, F f) {
        for (; next_ < entries_.size() && entries_[next_].first <= position; ++next_) {
            if (entries_[next_].first == position) f(entries_[next_].second);
        }
    }

    // Whether a record waits at position, looking from peek on (peek moves
    // ahead; positions asked for ascend).
    bool waitsAt(int64_t position, std::size_t &peek) const {
        while (peek < entries_.size() && entries_[peek].first < position) ++peek;
        return peek < entries_.size() && entries_[peek].first == position;
    }

private:
    std::vector<std::pair<int64_t, std::size_t>> entries_;
    std::size_t next_ = 0;
};

// Places the records on the characters of the normalized text as they come,
// counting positions as document intake does: every character of a run takes
// one, blanks between runs take none. Which blanks lie inside a run is known
// only at the next character that is no blank: they are inside an other run
// when characters of other runs stand on both sides. Until then they are
// held, the ones a record starts or ends at with their source bytes.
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
            const NDXOcc &o = occs_[i];
            starts_.add(o.position, i);
            if (o.length > 0) ends_.add(static_cast<int64_t>(o.position) + o.length - 1, i);
        }
        starts_.sort();
        ends_.sort();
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
        return !(starts_.done() && ends_.done());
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

    // The character at position takes the starts of the records that begin
    // there and the ends of those that end there; records that begin or end
    // before it lie before the text.
    void place(int64_t position, const SourceSpan &source) {
        const auto begin = static_cast<int32_t>(source.begin);
        starts_.take(position, [&](std::size_t i) {
            hits_[i].start = begin;
            if (occs_[i].length == 0) hits_[i].end = begin;
        });
        ends_.take(position, [&](std::size_t i) { hits_[i].end = static_cast<int32_t>(source.end); });
    }

    // A blank after a character of an other run: it takes a position if
    // characters of other runs follow it too.
    void hold(const SourceSpan &source) {
        if (held_count_ == 0) {
            peek_start_ = starts_.next();
            peek_end_ = ends_.next();
        }
        const int64_t position = position_ + held_count_++;
        if (starts_.waitsAt(position, peek_start_) || ends_.waitsAt(position, peek_end_)) {
            held_.push_back({position, source});
        }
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
    PositionQueue starts_;
    PositionQueue ends_;           // records of a length > 0, by their last position
    int64_t position_;             // of the next character counted
    bool after_other_ = false;     // the last character that is no blank belongs to an other run
    int64_t held_count_ = 0;       // blanks held
    std::vector<HeldBlank> held_;  // the held blanks a record starts or ends at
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
