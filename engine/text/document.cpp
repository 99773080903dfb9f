#include "text/document.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "frame/status.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"

namespace ndx {
namespace {

constexpr std::size_t kBufferMargin = 16;
// Source bytes of a line normalized at a time when a document is normalized
// in pieces (the piece runs on to the next place where it may be cut).
constexpr std::size_t kPieceSourceBytes = 16384;

// One line of the document and the part of it that trimming keeps, as
// offsets into the document.
struct Segment {
    std::size_t line_end;  // the line feed, or the document end
    std::size_t begin;
    std::size_t end;
    bool dbcs_at_begin;
    bool dbcs_after;

    bool empty() const { return begin >= end; }
};

// What normalizing in pieces keeps between pieces. The output area lies in
// buffer: the character held back from the previous piece (and a blank
// joined after it), then the current piece.
struct PieceState {
    const PieceSink &sink;
    std::vector<uint8_t> buffer;
    std::vector<SourceSpan> sources;    // per character of the output area
    std::vector<std::size_t> starts;    // the source characters of the current piece
    std::size_t previous_end = 0;       // where the last line's kept text ended
};

class DocumentNormalizer {
public:
    DocumentNormalizer(int codepage, std::span<const uint8_t> document, uint8_t flags,
                       const TextDescriptor &descriptor, OutputArea &out)
        : codepage_(codepage),
          width_(charWidth(codepage)),
          document_(document),
          flags_(flags),
          line_feed_(descriptor.line_feed),
          out_(out) {
        const uint8_t stop = descriptor.full_stop;
        normalizeAlone(stop, full_stop_);
    }

    // The whole document into the output area; map may be null.
    void run(PositionMap *map) {
        map_ = map;
        appendLines();
        if (map_ != nullptr) map_->finish(out_.length);
    }

    // The document piece by piece into the sink of pieces.
    void runInPieces(PieceState &pieces) {
        pieces_ = &pieces;
        if (appendLines()) deliver(out_.length / width_);
    }

private:
    // False when the sink ended the normalization.
    bool appendLines() {
        Segment current = segmentAt(0, false);
        for (;;) {
            const bool last = current.line_end >= document_.size();
            Segment following = last ? Segment{} : segmentAt(current.line_end + 1, current.dbcs_after);
            if (!current.empty() && !append(current, last ? nullptr : &following)) return false;
            if (last) return true;
            current = following;
        }
    }

    Segment segmentAt(std::size_t start, bool dbcs) const {
        // An empty document may have no storage at all: nothing to search.
        const void *lf = start < document_.size()
                             ? std::memchr(document_.data() + start, line_feed_, document_.size() - start)
                             : nullptr;
        const std::size_t line_end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const uint8_t *>(lf) - document_.data())
                          : document_.size();
        const TrimmedRange r = trimText(codepage_, document_.subspan(start, line_end - start), flags_, dbcs);
        return {line_end, start + r.begin, start + r.end, r.dbcs_at_begin, r.dbcs_after};
    }

    std::span<const uint8_t> bytesOf(const Segment &s) const { return document_.subspan(s.begin, s.end - s.begin); }

    // Normalizes one byte alone, as a line's last byte is judged.
    void normalizeAlone(uint8_t byte, uint8_t *result) const {
        OutputArea alone{result, width_};
        NormalizeArgs args;
        args.source = std::span<const uint8_t>(&byte, 1);
        args.controls_as_blanks = (flags_ & normalize_flag::kControlsAsBlanks) != 0;
        std::memset(result, 0, kMaxCharWidth);
        normalizeChars(codepage_, args, alone);
    }

    uint8_t *lastChar() const { return out_.data + out_.length - width_; }

    bool isAlphanumeric(char letter) const { return letter == 'A' || letter == 'N'; }

    bool startsWithSingleByteAlphanumeric(const Segment &s) const {
        bool dbcs = s.dbcs_at_begin;
        const bool cab = (flags_ & normalize_flag::kControlsAsBlanks) != 0;
        const std::span<const uint8_t> text = bytesOf(s);
        const CharClass c = classifyChar(codepage_, text, 0, cab, &dbcs);
        if (!isAlphanumeric(c.letter)) return false;
        if (width_ == 3) return !(text[0] == 0xEF && (text.size() < 2 || text[1] == 0xBC || text[1] == 0xBD));
        return c.length == 1;
    }

    // The output ends with a letter or digit that is the normalization of
    // the segment's last byte alone.
    bool endsWithSingleByteAlphanumeric(uint8_t last_byte) const {
        if (!isAlphanumeric(classOfNormalized(lastChar(), width_))) return false;
        uint8_t alone[kMaxCharWidth];
        normalizeAlone(last_byte, alone);
        return sameChar(lastChar(), alone, width_);
    }

    // Marks a full stop that ends the previous line, then keeps Latin words
    // of the two lines apart.
    void joinLines(const Segment &s) {
        if (sameChar(lastChar(), full_stop_, width_)) lastChar()[width_ - 1] = marker::kLineEnd;
        if ((previous_ends_alphanumeric_ || startsWithSingleByteAlphanumeric(s)) &&
            out_.capacity - out_.length >= width_) {
            std::memcpy(out_.data + out_.length, normalizedBlank(width_), width_);
            out_.length += width_;
        }
    }

    // False when the sink ended the normalization.
    bool append(Segment &s, Segment *following) {
        s.begin += consumed_;
        consumed_ = 0;
        if (s.empty()) return true;
        if (map_ != nullptr) map_->reachBelow(s.begin, out_.length);
        if (out_.length > 0) joinWithPreviousLine(s);
        NextSegment next;
        if (following != nullptr && !following->empty()) {
            next.begin = document_.data() + following->begin;
            next.end = document_.data() + following->end;
        }
        bool dbcs = s.dbcs_at_begin;
        bool go_on = true;
        if (pieces_ == nullptr) {
            normalizeRange(s.begin, s.end, dbcs, &next, map_);
        } else {
            go_on = appendPieces(s, next, dbcs);
        }
        consumed_ = next.consumed;
        previous_ends_alphanumeric_ = endsWithSingleByteAlphanumeric(document_[s.end - 1]);
        return go_on;
    }

    void normalizeRange(std::size_t begin, std::size_t end, bool &dbcs, NextSegment *next, PositionMap *map) {
        NormalizeArgs args;
        args.source = document_.subspan(begin, end - begin);
        args.controls_as_blanks = (flags_ & normalize_flag::kControlsAsBlanks) != 0;
        args.kind = kindOfFlags(flags_);
        args.dbcs = &dbcs;
        args.next = next;
        args.map = map;
        args.map_offset = begin;
        normalizeChars(codepage_, args, out_);
    }

    // Joins the lines; in pieces, a joined blank gets the bytes between the
    // lines as its source.
    void joinWithPreviousLine(const Segment &s) {
        if (pieces_ == nullptr) {
            joinLines(s);
            return;
        }
        reserveOutput(width_);
        const std::size_t before = out_.length;
        joinLines(s);
        if (out_.length > before) pieces_->sources.push_back({pieces_->previous_end, s.begin});
    }

    // Normalizes a segment a piece at a time, handing each to the sink.
    bool appendPieces(const Segment &s, NextSegment &next, bool &dbcs) {
        for (std::size_t begin = s.begin; begin < s.end;) {
            const std::size_t end = pieceEnd(begin, s.end, dbcs);
            reserveOutput(width_ * (end - begin));
            PositionMap map(pieces_->starts);
            normalizeRange(begin, end, dbcs, end == s.end ? &next : nullptr, &map);
            recordSources(map, end);
            if (!deliverAllButLast()) return false;
            begin = end;
        }
        pieces_->previous_end = s.end;
        return true;
    }

    // Where the piece from begin ends: the first place after
    // kPieceSourceBytes where the segment may be cut (a cut inside a
    // character, between a half-width katakana and its sound mark, or where
    // Hangul joining would look back across it would change the output).
    // Collects the starts of the piece's source characters.
    std::size_t pieceEnd(std::size_t begin, std::size_t segment_end, bool dbcs) const {
        const std::span<const uint8_t> text = document_.first(segment_end);
        const bool cab = (flags_ & normalize_flag::kControlsAsBlanks) != 0;
        const bool joins_hangul = codePageInfo(codepage_).joins_hangul;
        std::vector<std::size_t> &starts = pieces_->starts;
        starts.clear();
        char before = 'B';
        std::size_t pos = begin;
        while (pos < segment_end) {
            const CharClass c = classifyChar(codepage_, text, pos, cab, &dbcs);
            if (pos - begin >= kPieceSourceBytes && (!joins_hangul || (isSolid(before) && isSolid(c.letter)))) break;
            starts.push_back(pos);
            pos += c.length > 0 ? c.length : 1;
            before = c.letter;
        }
        return pos;
    }

    static bool isSolid(char letter) { return letter != 'B' && letter != 'S'; }

    // Gives every character of the piece the source character that the map
    // put there last (the ones before it produced nothing: shift bytes, a
    // blank dropped by Hangul joining).
    void recordSources(const PositionMap &map, std::size_t end) {
        const std::size_t chars = out_.length / width_;
        std::vector<SourceSpan> &sources = pieces_->sources;
        const std::vector<std::size_t> &starts = pieces_->starts;
        sources.resize(chars, SourceSpan{end, end});
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::size_t k = map.output(0, i) / width_;
            if (k >= chars) break;
            sources[k] = {starts[i], i + 1 < starts.size() ? starts[i + 1] : end};
        }
    }

    bool deliverAllButLast() {
        const std::size_t chars = out_.length / width_;
        return chars < 2 || deliver(chars - 1);
    }

    // Hands the first count characters of the output area to the sink and
    // keeps the rest.
    bool deliver(std::size_t count) {
        if (count == 0) return true;
        std::vector<SourceSpan> &sources = pieces_->sources;
        const bool go_on = pieces_->sink({std::span<const uint8_t>(out_.data, count * width_),
                                          std::span<const SourceSpan>(sources.data(), count)});
        const std::size_t kept = out_.length / width_ - count;
        std::memmove(out_.data, out_.data + count * width_, kept * width_);
        sources.erase(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(count));
        out_.length = kept * width_;
        return go_on;
    }

    // Room for bytes more output in the pieces' buffer.
    void reserveOutput(std::size_t bytes) {
        std::vector<uint8_t> &buffer = pieces_->buffer;
        if (buffer.size() - out_.length >= bytes) return;
        buffer.resize(out_.length + bytes);
        out_.data = buffer.data();
        out_.capacity = buffer.size();
    }

    const int codepage_;
    const std::size_t width_;
    const std::span<const uint8_t> document_;
    const uint8_t flags_;
    const uint8_t line_feed_;
    OutputArea &out_;
    PositionMap *map_ = nullptr;
    PieceState *pieces_ = nullptr;
    uint8_t full_stop_[kMaxCharWidth];
    std::size_t consumed_ = 0;  // bytes of the current segment taken by the previous one
    bool previous_ends_alphanumeric_ = false;
};

void growBuffer(std::vector<uint8_t> &buffer, std::size_t needed) {
    if (buffer.size() >= needed) return;
    try {
        buffer.resize(needed);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kDocumentBufferGrow);
    } catch (const std::length_error &) {
        fail(kMemoryError, errcode::kDocumentBufferGrow);
    }
}

}  // namespace

std::size_t normalizeDocument(int codepage, std::span<const uint8_t> document, uint8_t flags,
                              const TextDescriptor &descriptor, std::vector<uint8_t> &buffer, PositionMap *map) {
    const std::size_t width = charWidth(codepage);
    growBuffer(buffer, width * document.size() + kBufferMargin);
    OutputArea out{buffer.data(), buffer.size()};
    DocumentNormalizer(codepage, document, flags, descriptor, out).run(map);
    return out.length;
}

void normalizeDocumentInPieces(int codepage, std::span<const uint8_t> document, uint8_t flags,
                               const TextDescriptor &descriptor, const PieceSink &sink) {
    PieceState pieces{sink, {}, {}, {}};
    OutputArea out{nullptr, 0};
    DocumentNormalizer(codepage, document, flags, descriptor, out).runInPieces(pieces);
}

}  // namespace ndx
