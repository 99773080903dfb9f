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

class DocumentNormalizer {
public:
    DocumentNormalizer(int codepage, std::span<const uint8_t> document, uint8_t flags,
                       const TextDescriptor &descriptor, OutputArea &out, PositionMap *map)
        : codepage_(codepage),
          width_(charWidth(codepage)),
          document_(document),
          flags_(flags),
          line_feed_(descriptor.line_feed),
          out_(out),
          map_(map) {
        const uint8_t stop = descriptor.full_stop;
        normalizeAlone(stop, full_stop_);
    }

    void run() {
        Segment current = segmentAt(0, false);
        for (;;) {
            const bool last = current.line_end >= document_.size();
            Segment following = last ? Segment{} : segmentAt(current.line_end + 1, current.dbcs_after);
            if (!current.empty()) append(current, last ? nullptr : &following);
            if (last) break;
            current = following;
        }
        if (map_ != nullptr) map_->finish(out_.length);
    }

private:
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

    void append(Segment &s, Segment *following) {
        s.begin += consumed_;
        consumed_ = 0;
        if (s.empty()) return;
        if (map_ != nullptr) map_->reachBelow(s.begin, out_.length);
        if (out_.length > 0) joinLines(s);
        NextSegment next;
        if (following != nullptr && !following->empty()) {
            next.begin = document_.data() + following->begin;
            next.end = document_.data() + following->end;
        }
        bool dbcs = s.dbcs_at_begin;
        NormalizeArgs args;
        args.source = bytesOf(s);
        args.controls_as_blanks = (flags_ & normalize_flag::kControlsAsBlanks) != 0;
        args.kind = kindOfFlags(flags_);
        args.dbcs = &dbcs;
        args.next = &next;
        args.map = map_;
        args.map_offset = s.begin;
        normalizeChars(codepage_, args, out_);
        consumed_ = next.consumed;
        previous_ends_alphanumeric_ = endsWithSingleByteAlphanumeric(document_[s.end - 1]);
    }

    const int codepage_;
    const std::size_t width_;
    const std::span<const uint8_t> document_;
    const uint8_t flags_;
    const uint8_t line_feed_;
    OutputArea &out_;
    PositionMap *const map_;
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
    DocumentNormalizer(codepage, document, flags, descriptor, out, map).run();
    return out.length;
}

}  // namespace ndx
