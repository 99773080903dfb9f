#include "storage/index_reader.h"

#include <cstring>

#include "frame/status.h"
#include "storage/storage_errcodes.h"
#include "storage/switch_record.h"

namespace ndx {
namespace {

constexpr int32_t kNameSite = 101;
constexpr int32_t kAlternateSite = 104;
constexpr int32_t kVersionSite = 232;

}  // namespace

OpenPair openPair(FileSet fs, DirectoryCache *cache) {
    KeyFile keys = KeyFile::open(fs, "rb");
    const KeyFileHeader header = keys.readHeader();
    if (std::memcmp(header.version, kVersionTag, sizeof kVersionTag) != 0) {
        failFile(kVersionMismatch, kVersionSite, keys.path(), 0);
    }
    fs.storage_flags = header.storage_flags;
    fs.block_kb = {header.sb_block_kb, header.nd_block_kb, header.lf_block_kb};

    std::shared_ptr<const FirstCharDirectory> directory = cache ? cache->find(keys.path(), header) : nullptr;
    if (!directory) {
        directory = std::make_shared<const FirstCharDirectory>(keys.readFirstCharDirectory(header));
        if (cache) cache->remember(keys.path(), header, directory);
    }
    std::optional<PostingFile> postings;
    std::unique_ptr<PostingStore> blocks;
    if ((fs.storage_flags & kStoredInBlocks) == 0) {
        postings.emplace(PostingFile::open(fs, "rb"));
    } else {
        blocks = PostingStore::openForReading(fs);
    }
    return OpenPair{std::move(fs), std::move(keys), header, std::move(directory), std::move(postings), std::move(blocks)};
}

std::vector<uint8_t> readPostings(OpenPair &pair, const KeyRecord &key) {
    return pair.blocks ? pair.blocks->read(key) : pair.postings->read(key);
}

char probeIndex(FileSet &fs, KeyFileHeader *header) {
    if (!fileExists(fs, selector::kKeyFile)) return 'N';
    if (header != nullptr) *header = KeyFile::open(fs, "rb").readHeader();
    return 'E';
}

namespace {

// Opens one half from the directory of the given generation, or nothing
// when the version has no such half or its key file is missing. The
// deletion list comes from the version's deletion directory (variant
// deletions), under the half's own list name.
std::optional<OpenHalf> openHalf(const std::string &name, const std::string &directory_string, bool supplementary,
                                 std::optional<int32_t> generation, std::optional<int32_t> deletions,
                                 const IndexPart &part, DirectoryCache *cache) {
    if (!generation) return std::nullopt;
    FileSet primary = makeFileSet(name, directory_string, *generation, kPrimaryPair, part);
    if (!fileExists(primary, selector::kKeyFile)) return std::nullopt;
    DeletionList deleted;
    if (deletions) {
        FileSet list = makeFileSet(name, directory_string, *deletions + (supplementary ? 1 : 0), kPrimaryPair, part);
        deleted = loadDeletionList(list);
    }
    OpenHalf half{openPair(primary, cache), std::nullopt, std::move(deleted)};
    const KeyFileHeader &h = half.primary.header;
    if (h.v_key_count > h.x_passed_count) {
        FileSet xindex = makeFileSet(name, directory_string, *generation, kXIndexPair, part);
        half.xindex.emplace(openPair(std::move(xindex), cache));
    }
    return half;
}

}  // namespace

std::shared_ptr<const FirstCharDirectory> DirectoryCache::find(const std::string &path, const KeyFileHeader &h) const {
    const auto it = entries_.find(path);
    if (it == entries_.end() || std::memcmp(&it->second.header, &h, sizeof h) != 0) return nullptr;
    return it->second.directory;
}

void DirectoryCache::remember(const std::string &path, const KeyFileHeader &h,
                              std::shared_ptr<const FirstCharDirectory> d) {
    entries_[path] = Entry{h, std::move(d)};
}

IndexReader IndexReader::open(const std::string &idxname, const std::string &directory_string, const IndexPart &part,
                              DirectoryCache *cache) {
    if (idxname.size() > kMaxIndexNameLength || !isSafeIndexName(idxname)) fail(kIndexNameError, kNameSite);
    const std::size_t tab = directory_string.find('\t');
    if (tab != std::string::npos && directory_string.size() - tab - 1 > kMaxDirectoryLength) {
        fail(kNameTooLong, kAlternateSite);
    }
    const ReaderLock lock(idxname, directory_string);
    IndexReader reader;
    reader.version_ = VersionHold(idxname, directory_string);
    reader.switch_record_ = switchRecordPath(idxname, directory_string);
    const PartVersion version = currentVersion(idxname, directory_string, part);
    reader.main_ = openHalf(idxname, directory_string, false, version.main, version.deletions, part, cache);
    if (!reader.main_) fail(kIndexMissing, errcode::kMainHalfMissing);
    reader.supp_ = openHalf(idxname, directory_string, true, version.supp, version.deletions, part, cache);
    return reader;
}

bool IndexReader::current() const { return version_.unchanged() && !pathExists(switch_record_); }

}  // namespace ndx
