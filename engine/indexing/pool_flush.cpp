/*
 * Turns one span of pool records into one written section: it logs the flush, counts documents for
 * a primary pair, sorts the records into key order, then walks the keys and writes each with its
 * postings through a SectionWriter. A key whose records are all stop words is written without
 * posting data. If writing throws, the writer is abandoned and the exception passes on; otherwise
 * finish stamps the document count.
 */
#include "indexing/pool_flush.h"

#include <cstdio>

#include "indexing/pool_sort.h"
#include "indexing/posting_builder.h"

namespace ndx {
namespace {

constexpr int64_t kMegabyte = 1 << 20;

bool isStopWordRecord(const PoolRecord &r) { return r.type() == kTypeWord && r.isStopWord(); }

int32_t lastDocument(std::span<const PoolRecord> records) {
    // Scans from the end, skipping continuation records, which carry no document number; -1 when
    // the span is empty or holds only continuations.
    for (std::size_t i = records.size(); i-- > 0;) {
        if (records[i].type() != kTypeContinuation) return records[i].document();
    }
    return -1;
}

void logFlush(std::span<const PoolRecord> records, const FileSet &fs, BuildLog &log) {
    // Rounded up to whole megabytes: 65,536 records are 1,572,864 bytes, and (1572864 + 1048575) /
    // 1048576 gives 2.
    const int64_t bytes = static_cast<int64_t>(records.size() * sizeof(PoolRecord));
    char text[64];
    std::snprintf(text, sizeof text, " Flush <%s:%6ld><%2ldM>", fs.pair == kPrimaryPair ? "DOC " : "PART",
                  static_cast<long>(lastDocument(records)), static_cast<long>((bytes + kMegabyte - 1) / kMegabyte));
    log.step(text, progress::kOther);
}

Key keyOf(const PoolKey &k, const SectionWriter &writer) {
    switch (k.group) {
        case KeyGroup::kSeparator: return writer.slotKey(k.kind);
        case KeyGroup::kField: return Key::single(kind::kField, k.key);
        case KeyGroup::kGram: return Key::single(kind::kGram, k.key);
        // Word keys leave the switch and are built after it.
        case KeyGroup::kWord: break;
    }
    return Key::word(k.key);
}

// The postings of one key in the builder; false when the key has no
// position at all (stop-word records only).
bool buildPostings(std::span<const PoolRecord> records, const PoolKey &k, PostingBuilder &builder) {
    builder.clear();
    bool any = false;
    int32_t doc = -1;
    int32_t pos = -1;
    for (uint32_t index : k.postings) {
        const PoolRecord &r = records[index];
        if (isStopWordRecord(r)) continue;
        // Only a repeat of the position just added is dropped, since postings arrive in
        // registration order; word keys keep every repeat.
        if (k.group == KeyGroup::kGram && r.document() == doc && r.position() == pos) continue;
        doc = r.document();
        pos = r.position();
        builder.startDocument(doc);
        builder.addPosition(static_cast<uint32_t>(pos));
        any = true;
    }
    return any;
}

}  // namespace

int32_t distinctDocuments(std::span<const PoolRecord> records) {
    int32_t count = 0;
    int32_t previous = -1;
    for (const PoolRecord &r : records) {
        // Counts each change of document number, so documents 4, 4, 5, 4 count 3; a document
        // counts once only while its records are contiguous.
        if (r.type() == kTypeContinuation || isStopWordRecord(r) || r.document() == previous) continue;
        previous = r.document();
        ++count;
    }
    return count;
}

Section writePoolSection(std::span<const PoolRecord> records, const FileSet &fs, const KeyFileHeader &header_template,
                         int64_t header_position, BuildLog &log) {
    logFlush(records, fs, log);
    // The documents of an X-index pair are word keys; it counts none.
    const int32_t documents = fs.pair == kPrimaryPair ? distinctDocuments(records) : 0;
    log.text("- Sort", progress::kFirstSort);
    const SortedPool sorted = sortPool(records, [&] { log.text(" . ", progress::kSecondSort); });
    log.text("- Writing - ", progress::kWriting);
    SectionWriter writer(fs, header_template, header_position);
    PostingBuilder builder;
    try {
        forEachKey(records, sorted, [&](const PoolKey &k) {
            // Separator keys keep their own kind as the type byte; every other group is written as
            // an appended key.
            const uint8_t type_byte = k.group == KeyGroup::kSeparator ? k.kind : kAppendKey;
            if (buildPostings(records, k, builder)) {
                writer.write(keyOf(k, writer), type_byte,
                             {builder.finish(), builder.lastDocno(), builder.documentCount(), false});
            } else {
                // Stop-word-only key: no posting bytes, last document 0, no documents, and the
                // flag set.
                writer.write(keyOf(k, writer), type_byte, {{}, 0, 0, true});
            }
        });
    } catch (...) {
        // The writer is dropped before the exception leaves, so finish never runs over a partly
        // written section.
        writer.abandon();
        throw;
    }
    Section section = writer.finish(documents);
    log.text(" . ", progress::kOther);
    return section;
}

}  // namespace ndx
