// The exported functions of libpmemw over the source that
// openPhysicalSource chooses. The source opened last stays open until the
// library is unloaded.
#include "platform/pmemw/pmemw.h"

#include "platform/pmemw/physical_source.h"

#define PMEMW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::unique_ptr<wzd::pmem::PhysicalSource> &openSource() {
    static std::unique_ptr<wzd::pmem::PhysicalSource> source;
    return source;
}

}  // namespace

PMEMW_EXPORT int PMemIsInitialized(void) {
    return wzd::pmem::openPhysicalSource(wzd::pmem::sourcePathsFromEnvironment()) != nullptr ? 1 : 0;
}

PMEMW_EXPORT int PMemOpen(void) {
    openSource() = wzd::pmem::openPhysicalSource(wzd::pmem::sourcePathsFromEnvironment());
    return openSource() != nullptr ? 1 : 0;
}

PMEMW_EXPORT uint32_t PMemSearch(const char *anchor, uint32_t first, uint32_t last, uint32_t step) {
    if (!openSource() || anchor == nullptr) return 0;
    return wzd::pmem::searchAnchor(*openSource(), anchor, first, last, step);
}

PMEMW_EXPORT int PMemRead(void *destination, uint32_t address, uint32_t count) {
    if (!openSource() || destination == nullptr) return 1;
    return openSource()->read(address, destination, count) ? 0 : 1;
}
