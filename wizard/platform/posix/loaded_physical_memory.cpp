#include "platform/posix/loaded_physical_memory.h"

#include <dlfcn.h>

namespace wzd {
namespace {

template <typename Function>
bool lookUp(void *handle, const char *name, Function &function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

}  // namespace

LoadedPhysicalMemory::~LoadedPhysicalMemory() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

bool LoadedPhysicalMemory::load() {
    if (handle_ == nullptr) handle_ = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

bool LoadedPhysicalMemory::find(std::string_view name) {
    if (handle_ == nullptr) return false;
    if (name == "PMemIsInitialized") return lookUp(handle_, "PMemIsInitialized", isInitialized_);
    if (name == "PMemOpen") return lookUp(handle_, "PMemOpen", open_);
    if (name == "PMemSearch") return lookUp(handle_, "PMemSearch", search_);
    if (name == "PMemRead") return lookUp(handle_, "PMemRead", read_);
    return false;
}

int LoadedPhysicalMemory::PMemIsInitialized() { return isInitialized_ != nullptr ? isInitialized_() : 0; }

int LoadedPhysicalMemory::PMemOpen() { return open_ != nullptr ? open_() : 0; }

std::uint32_t LoadedPhysicalMemory::PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                                               std::uint32_t step) {
    return search_ != nullptr ? search_(anchor, first, last, step) : 0;
}

int LoadedPhysicalMemory::PMemRead(void *destination, std::uint32_t address, std::uint32_t count) {
    return read_ != nullptr ? read_(destination, address, count) : 1;
}

}  // namespace wzd
