#include "storage/index_summary.h"

#include <algorithm>
#include <cstring>

#include "frame/status.h"
#include "storage/index_reader.h"
#include "storage/key_file.h"
#include "storage/storage_errcodes.h"

namespace ndx {

namespace {

constexpr int32_t kNameSite = 447;
constexpr int32_t kVersionSite = 449;

std::optional<KeyFileHeader> halfHeader(const std::string &idxname, const std::string &idxdir, int32_t generation,
                                        const IndexPart &part) {
    FileSet fs = makeFileSet(idxname, idxdir, generation, kPrimaryPair, part);
    KeyFileHeader h{};
    if (probeIndex(fs, &h) != 'E') return std::nullopt;
    if (std::memcmp(h.version, kVersionTag, sizeof kVersionTag) != 0) {
        failFile(kVersionMismatch, kVersionSite, buildPath(fs, selector::kKeyFile), 0);
    }
    return h;
}

}  // namespace

int32_t IndexSummary::highestDocno() const {
    return supplementary ? std::max(main.highest_docno, supplementary->highest_docno) : main.highest_docno;
}

IndexSummary readIndexSummary(const std::string &idxname, const std::string &idxdir, const IndexPart &part) {
    if (idxname.size() > kMaxIndexNameLength) fail(kIndexNameError, kNameSite);
    const std::optional<KeyFileHeader> main = halfHeader(idxname, idxdir, kMainHalf, part);
    if (!main) fail(kIndexMissing, errcode::kInfoIndexMissing);
    return {*main, halfHeader(idxname, idxdir, kSuppHalf, part)};
}

}  // namespace ndx
