// The physical-memory library loaded at run time: the shared object named
// "pmemw" in the system's naming ("libpmemw.so"), found on the program's
// library path (its run path, LD_LIBRARY_PATH, the system directories).
// load() opens it with dlopen; find() looks a function up with dlsym; a
// function that was not found reports failure (0, or non-zero from
// PMemRead). The library stays loaded until this object is destroyed.
#ifndef WZD_PLATFORM_POSIX_LOADED_PHYSICAL_MEMORY_H
#define WZD_PLATFORM_POSIX_LOADED_PHYSICAL_MEMORY_H

#include <string>

#include "platform/physical_memory.h"

namespace wzd {

inline constexpr char kPhysicalMemoryLibrary[] = "libpmemw.so";

class LoadedPhysicalMemory final : public PhysicalMemoryLibrary {
public:
    // `name` as dlopen takes it: a file name searched on the library path,
    // or a path.
    explicit LoadedPhysicalMemory(std::string name = kPhysicalMemoryLibrary) : name_(std::move(name)) {}
    ~LoadedPhysicalMemory() override;
    LoadedPhysicalMemory(const LoadedPhysicalMemory &) = delete;
    LoadedPhysicalMemory &operator=(const LoadedPhysicalMemory &) = delete;

    bool load() override;
    bool find(std::string_view name) override;

    int PMemIsInitialized() override;
    int PMemOpen() override;
    std::uint32_t PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                             std::uint32_t step) override;
    int PMemRead(void *destination, std::uint32_t address, std::uint32_t count) override;

private:
    std::string name_;
    void *handle_ = nullptr;
    int (*isInitialized_)() = nullptr;
    int (*open_)() = nullptr;
    std::uint32_t (*search_)(const char *, std::uint32_t, std::uint32_t, std::uint32_t) = nullptr;
    int (*read_)(void *, std::uint32_t, std::uint32_t) = nullptr;
};

}  // namespace wzd

#endif  // WZD_PLATFORM_POSIX_LOADED_PHYSICAL_MEMORY_H
