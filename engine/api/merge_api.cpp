// Exported entry points of the merge of index halves.
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "indexing/build_errcodes.h"
#include "indexing/build_handle.h"
#include "indexing/half_switch.h"
#include "indexing/index_merge.h"
#include "storage/index_lock.h"
#include "frame/api_frame.h"
#include "ndx_build.h"

namespace {

constexpr int32_t kNameMissing = 2321;
constexpr int32_t kHandleMemory = 1626;
constexpr int32_t kHandleMissing = 1627;

// The merge handle: the index's writer lock, held from the open to the
// finish, and a part merge per part, text then item, when it opened.
struct MergeHandle {
    ndx::WriterLock lock;
    std::array<std::unique_ptr<ndx::PartMerge>, ndx::kParts.size()> parts;
};

MergeHandle *newHandle() {
    try {
        return new MergeHandle;
    } catch (const std::bad_alloc &) {
        ndx::fail(ndx::kMemoryError, kHandleMemory);
    }
}

// Commits the merged parts with one switch, so that whatever fails or
// stops it, both parts are old or both new; the failure is returned.
std::optional<NDXStatus> commitParts(MergeHandle &h, uint8_t &processed) {
    try {
        std::vector<ndx::PartSwitch> switches;
        uint8_t parts = 0;
        for (std::size_t i = 0; i < h.parts.size(); ++i) {
            if (!h.parts[i]) continue;
            if (const std::optional<ndx::PartSwitch> s = h.parts[i]->commitSwitch()) switches.push_back(*s);
            parts |= ndx::kParts[i].processed_bit;
        }
        ndx::runSwitches(switches, &h.lock);
        processed = parts;
    } catch (const ndx::CNdxException &e) {
        return e.status();
    }
    return std::nullopt;
}

// Finishes every opened part; the first failure is returned.
std::optional<NDXStatus> finishParts(MergeHandle &h, char go_or_cancel, uint8_t &processed) {
    if (go_or_cancel != 'C') return commitParts(h, processed);
    std::optional<NDXStatus> first;
    for (std::size_t i = 0; i < h.parts.size(); ++i) {
        if (!h.parts[i]) continue;
        try {
            h.parts[i]->finish(go_or_cancel, &h.lock);
            processed |= ndx::kParts[i].processed_bit;
        } catch (const ndx::CNdxException &e) {
            if (!first) first = e.status();
        }
    }
    return first;
}

}  // namespace

extern "C" NDX_EXPORT void NDX_mergeIndex(void **voidmwpp, const char *idxname, const char *idxdir, const char *wrkdir,
                                          const NDXSysParm *sysp, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXmergeIndex", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::string("wrkdir", wrkdir);
    ndx::trace::pointer("sysp", sysp);
    frame.run([&] {
        if (voidmwpp == nullptr || idxname == nullptr || idxdir == nullptr || wrkdir == nullptr) {
            ndx::fail(ndx::kParameterError, kNameMissing);
        }
        *voidmwpp = nullptr;
        std::unique_ptr<MergeHandle> h(newHandle());
        ndx::checkMergeNames(ndx::MergeSpec{idxname, idxdir, wrkdir, ndx::kParts[0], sysp});
        h->lock = ndx::WriterLock(idxname, idxdir);
        ndx::finishInterruptedSwitch(idxname, idxdir);
        ndx::removeStaleTemporaryIndexes(idxname, idxdir);
        uint8_t processed = 0;
        for (std::size_t i = 0; i < ndx::kParts.size(); ++i) {
            try {
                h->parts[i] = std::make_unique<ndx::PartMerge>(ndx::MergeSpec{idxname, idxdir, wrkdir, ndx::kParts[i], sysp});
                processed |= ndx::kParts[i].processed_bit;
            } catch (const ndx::CNdxException &e) {
                if (e.status().retcode == ndx::kIndexMissing) continue;
                uint8_t ignored = 0;
                finishParts(*h, 'C', ignored);
                throw;
            }
        }
        if (processed == 0) ndx::fail(ndx::kIndexMissing, ndx::errcode::kMergeIndexMissing);
        gsp->processed_index = processed;
        *voidmwpp = h.release();
    });
}

extern "C" NDX_EXPORT void NDX_mergeIndexFinish(void *voidmwp, char go_or_cancel, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXmergeIndexFinish", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("voidmwp", voidmwp);
    ndx::trace::param("go_or_cancel", &go_or_cancel, sizeof go_or_cancel);
    frame.run([&] {
        if (voidmwp == nullptr) ndx::fail(ndx::kHandleError, kHandleMissing);
        std::unique_ptr<MergeHandle> h(static_cast<MergeHandle *>(voidmwp));
        uint8_t processed = 0;
        const std::optional<NDXStatus> failure = finishParts(*h, go_or_cancel == 'C' ? 'C' : 'G', processed);
        h.reset();
        if (failure) {
            ndx::CNdxException e(failure->retcode, failure->errcode);
            e.status() = *failure;
            throw e;
        }
        gsp->processed_index = processed;
    });
}
