#include "indexing/section_merge.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "indexing/posting_builder.h"
#include "storage/posting_codec.h"

namespace ndx {
namespace {

struct Input {
    std::unique_ptr<SectionReader> reader;
};

void logMergeStart(int level, std::size_t sections, BuildLog &log) {
    char text[64];
    std::snprintf(text, sizeof text, " Level %d Merge start %3d sections ... \n", level, static_cast<int>(sections));
    log.step(text, progress::kMerging);
}

std::vector<Input> openInputs(std::span<const Section> sections, int64_t memory) {
    const ReadShare share = readShare(memory, sections.size());
    std::vector<Input> inputs;
    for (const Section &s : sections) {
        if (s.header.highest_docno < 0) continue;
        if (!inputs.empty()) matchBasicInformation(inputs.front().reader->header(), s.header);
        inputs.push_back({std::make_unique<SectionReader>(s, share)});
    }
    return inputs;
}

// The chunks of an input's posting data after its first, which a merge
// copies as they stand when each chunk's header is in the shortest form the
// writers use, its document comes after the one before it and its data is
// no longer than a chunk may be. The first chunk's document difference
// counts from the merged chunk before it, so it goes through the builder.
bool inShortestForm(std::span<const uint8_t> data, const posting::ChunkReader &chunk, int32_t previous) {
    uint8_t header[posting::kMaxChunkHeaderBytes];
    const posting::ChunkHeader h{static_cast<uint32_t>(static_cast<int64_t>(chunk.docno()) - previous),
                                 static_cast<uint32_t>(chunk.positionData().size())};
    const std::size_t n = posting::encodeChunkHeader(h, header);
    const std::size_t at = chunk.chunkOffset();
    const auto stored = static_cast<std::size_t>(chunk.positionData().data() - data.data()) - at;
    if (stored != n) return false;
    // A header is a few bytes: a loop, not a call.
    for (std::size_t i = 0; i < n; ++i) {
        if (data[at + i] != header[i]) return false;
    }
    return true;
}

// The run after the first chunk (bytes start at the second chunk), or
// nothing when there is none or a chunk must be re-coded.
std::optional<ChunkRun> copyableRun(std::span<const uint8_t> data) {
    posting::ChunkReader chunks(data);
    ChunkRun run;
    std::size_t first_end = 0;
    int32_t previous = -1;
    int32_t seen = 0;
    while (chunks.next()) {
        if (chunks.docno() <= previous || chunks.positionData().size() > posting::kMaxChunkDataLength ||
            !inShortestForm(data, chunks, previous)) {
            return std::nullopt;
        }
        if (seen == 1) first_end = chunks.chunkOffset();
        run.last_start = chunks.chunkOffset();
        run.last_data = static_cast<std::size_t>(chunks.positionData().data() - data.data());
        run.before_last = previous;
        run.last = chunks.docno();
        previous = chunks.docno();
        ++seen;
    }
    if (seen < 2) return std::nullopt;
    run.bytes = data.subspan(first_end);
    run.count = seen - 1;
    run.last_start -= first_end;
    run.last_data -= first_end;
    return run;
}

void addChunks(std::span<const uint8_t> data, const DeletionList *deleted, PostingBuilder &builder) {
    posting::ChunkReader chunks(data);
    while (chunks.next()) {
        if (deleted != nullptr && deleted->contains(chunks.docno())) continue;
        builder.addChunk(chunks.docno(), chunks.positionData());
    }
}

// The postings of the key being merged, and the one buffer for an input's
// posting data that is longer than its window.
struct MergedPostings {
    PostingBuilder builder;
    std::vector<uint8_t> long_data;
};

// Adds the postings of one input's key record, without its deleted documents.
// Returns whether the record was a key without posting data.
bool addPostings(SectionReader &reader, const KeyRecord &record, MergedPostings &merged) {
    if (record.posting_flags == kNoPostings) return true;
    PostingBuilder &builder = merged.builder;
    const std::span<const uint8_t> data = reader.postings(record, merged.long_data);
    const DeletionList *deleted = reader.section().deleted.get();
    const bool deletes = deleted != nullptr && !deleted->empty();
    const std::optional<ChunkRun> run = deletes ? std::nullopt : copyableRun(data);
    if (!run) {
        addChunks(data, deletes ? deleted : nullptr, builder);
        return false;
    }
    addChunks(data.first(data.size() - run->bytes.size()), nullptr, builder);
    builder.appendChunks(*run);
    return false;
}

KeyPostings postingsOf(PostingBuilder &builder, bool had_stop_word_record) {
    if (builder.empty()) return {{}, had_stop_word_record ? 0 : -1, 0, true};
    return {builder.finish(), builder.lastDocno(), builder.documentCount(), false};
}

void mergeSlots(std::vector<Input> &inputs, SectionWriter &writer, MergedPostings &merged) {
    PostingBuilder &builder = merged.builder;
    for (uint8_t slot = 0; slot < kMergedSlots; ++slot) {
        builder.clear();
        for (Input &in : inputs) addPostings(*in.reader, in.reader->header().slots[slot], merged);
        if (!builder.empty()) writer.write(writer.slotKey(slot), slot, postingsOf(builder, false));
    }
}

// Orders the current keys of the inputs: group, key, then input order.
struct KeyAfter {
    const std::vector<Input> *inputs;
    bool operator()(std::size_t a, std::size_t b) const {
        const Key &x = (*inputs)[a].reader->key();
        const Key &y = (*inputs)[b].reader->key();
        const int rx = groupRank(x.head.kind);
        const int ry = groupRank(y.head.kind);
        if (rx != ry) return rx > ry;
        const int c = compareKeys(x, y);
        if (c != 0) return c > 0;
        return a > b;
    }
};

bool sameKey(const Key &a, const Key &b) { return groupRank(a.head.kind) == groupRank(b.head.kind) && compareKeys(a, b) == 0; }

void mergeKeys(std::vector<Input> &inputs, SectionWriter &writer, MergedPostings &merged, BuildLog &log) {
    PostingBuilder &builder = merged.builder;
    int64_t total = 0;
    for (const Input &in : inputs) total += in.reader->keyCount();
    std::priority_queue<std::size_t, std::vector<std::size_t>, KeyAfter> heap(KeyAfter{&inputs});
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].reader->next()) heap.push(i);
    }
    int64_t done = 0;
    std::vector<std::size_t> same;
    while (!heap.empty()) {
        same.assign(1, heap.top());
        heap.pop();
        while (!heap.empty() && sameKey(inputs[heap.top()].reader->key(), inputs[same.front()].reader->key())) {
            same.push_back(heap.top());
            heap.pop();
        }
        builder.clear();
        bool stop_word = false;
        for (std::size_t i : same) stop_word |= addPostings(*inputs[i].reader, inputs[i].reader->key().head, merged);
        writer.write(inputs[same.front()].reader->key(), kAppendKey, postingsOf(builder, stop_word));
        for (std::size_t i : same) {
            if (inputs[i].reader->next()) heap.push(i);
        }
        done += static_cast<int64_t>(same.size());
        log.percent(done, total);
    }
    log.percentDone();
}

}  // namespace

bool mergeStoresInBlocks(std::span<const Section> inputs, const KeyFileHeader &header_template) {
    if (inputs.empty()) return false;
    const Section &first = inputs.front();
    if (((first.fs.storage_flags | first.header.storage_flags) & kStoredInBlocks) != 0) return true;
    int64_t megabytes = 0;
    for (const Section &s : inputs) megabytes += s.header.posting_mb;
    return megabytes >= static_cast<int64_t>(header_template.block_threshold) - 1;
}

Section mergeSections(std::span<const Section> sections, const FileSet &out, const KeyFileHeader &header_template,
                      int64_t header_position, int level, int64_t memory, BuildLog &log) {
    logMergeStart(level, sections.size(), log);
    std::vector<Input> inputs = openInputs(sections, memory);
    SectionWriter writer(out, header_template, header_position);
    MergedPostings postings;
    try {
        mergeSlots(inputs, writer, postings);
        mergeKeys(inputs, writer, postings, log);
    } catch (...) {
        writer.abandon();
        throw;
    }
    Section merged = writer.finish(-1);
    const bool marked = (out.storage_flags & kStoredInBlocks) != 0;
    merged.fs.storage_flags = marked && mergeStoresInBlocks(sections, header_template) ? kStoredInBlocks : 0;
    return merged;
}

}  // namespace ndx
