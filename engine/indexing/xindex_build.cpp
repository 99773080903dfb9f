#include "indexing/xindex_build.h"

#include <algorithm>
#include <vector>

#include "indexing/level_table.h"
#include "indexing/postings_pool.h"
#include "storage/key_file.h"
#include "text/key_routines.h"

namespace ndx {
namespace {

constexpr std::size_t kUnit = 2;
constexpr uint8_t kStartMark = 0x11;
constexpr uint8_t kEndMark = 0x12;

// Registers the X-grams of one word key (its units in `key`) as document doc.
class KeyGrams {
public:
    KeyGrams(PostingsPool &pool, const XIndexSettings &s, int xgram)
        : pool_(pool), settings_(s), xgram_(xgram), gram_(static_cast<std::size_t>(xgram) * kUnit) {}

    void add(const std::vector<uint8_t> &key, int32_t doc) {
        text_.assign({kStartMark, 0});
        text_.insert(text_.end(), key.begin(), key.end());
        text_.insert(text_.end(), {kEndMark, 0});
        const std::size_t units = text_.size() / kUnit;
        int32_t pos = 1;
        for (std::size_t u = 0; u + 1 < units; ++u, ++pos) registerGram(text_, u, doc, pos);
        if (xgram_ == 1) registerGram(text_, units - 1, doc, pos++);
        if (key.size() / kUnit < static_cast<std::size_t>(xgram_)) registerGram(key, 0, doc, 2);
        pool_.add(0, {}, 0, doc, pos);
    }

private:
    void registerGram(const std::vector<uint8_t> &text, std::size_t unit, int32_t doc, int32_t pos) {
        std::fill(gram_.begin(), gram_.end(), 0);
        const std::size_t from = unit * kUnit;
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(from),
                  text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), from + gram_.size())), gram_.begin());
        pool_.add(')', gram_, 0, doc, pos);
        if (!settings_.fold_case) return;
        if (caseFoldRoutine(settings_.codepage)(gram_.data(), gram_.size(), kUnit) == kFolded) {
            pool_.add(')', gram_, 0, doc, pos);
        }
    }

    PostingsPool &pool_;
    const XIndexSettings &settings_;
    int xgram_;
    // Kept from key to key: the marked key text and the gram being registered.
    std::vector<uint8_t> text_;
    std::vector<uint8_t> gram_;
};

// The key's bytes in units of two, without trailing zero units.
std::vector<uint8_t> unitsOf(const Key &key) { return key.bytes(kUnit); }

bool skippedByXTest(const KeyFileHeader &h, const std::vector<uint8_t> &units) {
    return units.size() >= kUnit && units[kUnit - 1] == h.marks[3];
}

// The X-index header repeats the word counts of the primary pair whose word
// keys its postings number.
void recordPrimaryWordCounts(Section &xindex, const KeyFileHeader &primary) {
    xindex.header.v_key_count = primary.v_key_count;
    xindex.header.v_record_count = primary.v_record_count;
    KeyFile keys = KeyFile::open(xindex.fs, "rb+");
    keys.writeHeader(xindex.header);
    keys.close();
}

}  // namespace

Section buildXIndex(const Section &primary, const FileSet &target, const XIndexSettings &settings, BuildLog &log) {
    log.step(" X_start...", progress::kOther);
    const KeyFileHeader &h = primary.header;
    LevelTable levels(settings.work_pair, settings.header_template, log, settings.pool_bytes);
    PoolLayout layout{static_cast<int>(kUnit), static_cast<int>(kUnit), settings.header_template.slots[0].kind};
    PostingsPool pool(settings.pool_bytes, settings.pool_growth, layout,
                      [&](std::span<const PoolRecord> r) { levels.flush(r); });
    KeyGrams grams(pool, settings, h.effectiveXgramLength());
    try {
        const KeyFileLayout file = layoutOf(h, primary.header_position, kPrimaryPair);
        KeyFile keys =
            KeyFile::openPath(buildPath(primary.fs, selector::kKeyFile), "rb", primary.header_position, kPrimaryPair);
        int64_t index = file.f_end;
        for (int32_t k = 0; k < h.v_key_count; ++k) {
            const Key key = keys.readKey(h, k == 0 ? index : KeyFile::kNextRecord);
            const std::vector<uint8_t> units = unitsOf(key);
            if (!skippedByXTest(h, units)) grams.add(units, static_cast<int32_t>(index - file.f_end));
            index += static_cast<int64_t>(key.recordCount());
        }
        keys.close();
        pool.flushAll();
        // A half whose word keys all fall to the X test still gets a pair.
        Section xindex = levels.empty() ? SectionWriter(target, settings.header_template, 0).finish(0)
                                        : levels.finalMerge(target, std::nullopt);
        recordPrimaryWordCounts(xindex, h);
        return xindex;
    } catch (...) {
        levels.removeFiles();
        throw;
    }
}

}  // namespace ndx
