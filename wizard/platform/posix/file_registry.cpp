#include "platform/posix/file_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace wzd {
namespace {

// A file descriptor closed at scope end.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// An flock held on the store's lock file for the life of the object.
class StoreLock {
public:
    StoreLock(const std::string &directory, int operation)
        : fd_(::open((directory + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        while (fd_.ok() && !locked_) {
            if (::flock(fd_.get(), operation) == 0)
                locked_ = true;
            else if (errno != EINTR)
                break;
        }
    }
    bool locked() const { return locked_; }

private:
    Fd fd_;
    bool locked_ = false;
};

bool makeDirectories(const std::string &path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string readWhole(const std::string &file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!fd.ok()) return text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return text;
}

bool writeWhole(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `text` to a temporary file in the directory, syncs it and renames
// it over `file`.
bool replaceFile(const std::string &directory, const std::string &file, const std::string &text) {
    std::string temp = directory + "/registry.XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.ok()) return false;
    const bool written = writeWhole(fd.get(), text) && ::fsync(fd.get()) == 0;
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool hasControlByte(const std::string &path) {
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

}  // namespace

std::string userConfigDirectory() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char *home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

FileRegistry::FileRegistry(std::string directory) : directory_(std::move(directory)) {
    makeDirectories(directory_);
}

FileRegistry FileRegistry::forCurrentUser() { return FileRegistry(userConfigDirectory() + "/wzdreg"); }

RegistryImage FileRegistry::snapshot() const {
    StoreLock lock(directory_, LOCK_SH);
    return parseRegistryFile(readWhole(directory_ + "/registry"));
}

bool FileRegistry::update(const std::function<bool(RegistryImage &)> &change) {
    StoreLock lock(directory_, LOCK_EX);
    if (!lock.locked()) return false;
    const std::string file = directory_ + "/registry";
    RegistryImage image = parseRegistryFile(readWhole(file));
    if (!change(image)) return false;
    return replaceFile(directory_, file, formatRegistryFile(image));
}

bool FileRegistry::createKey(Hive hive, const std::string &path, const std::string &keyClass) {
    if (!validKeyPath(path) || hasControlByte(keyClass)) return false;
    bool existed = false;
    const bool written = update([&](RegistryImage &image) {
        bool added = false;
        for (std::size_t slash = path.find('\\');; slash = path.find('\\', slash + 1)) {
            const std::string part = path.substr(0, slash);
            if (image.find(hive, part) == nullptr) {
                image.keys.push_back(RegistryKey{hive, part, keyClass, {}});
                added = true;
            }
            if (slash == std::string::npos) break;
        }
        existed = !added;
        return added;
    });
    return written || existed;
}

bool FileRegistry::setValue(Hive hive, const std::string &path, RegistryValue newValue) {
    return update([&](RegistryImage &image) {
        RegistryKey *key = image.find(hive, path);
        if (key == nullptr) return false;
        for (RegistryValue &old : key->values) {
            if (sameRegistryName(old.name, newValue.name)) {
                newValue.name = old.name;
                old = std::move(newValue);
                return true;
            }
        }
        key->values.push_back(std::move(newValue));
        return true;
    });
}

bool FileRegistry::setString(Hive hive, const std::string &path, const std::string &name,
                             const std::string &text) {
    return setValue(hive, path, RegistryValue{name, ValueType::String, text, 0});
}

bool FileRegistry::setNumber(Hive hive, const std::string &path, const std::string &name,
                             std::uint32_t number) {
    return setValue(hive, path, RegistryValue{name, ValueType::Number, {}, number});
}

std::optional<RegistryValue> FileRegistry::value(Hive hive, const std::string &path,
                                                 const std::string &name) const {
    for (RegistryValue &v : values(hive, path))
        if (sameRegistryName(v.name, name)) return std::move(v);
    return std::nullopt;
}

bool FileRegistry::deleteValue(Hive hive, const std::string &path, const std::string &name) {
    return update([&](RegistryImage &image) {
        RegistryKey *key = image.find(hive, path);
        if (key == nullptr) return false;
        for (auto it = key->values.begin(); it != key->values.end(); ++it) {
            if (sameRegistryName(it->name, name)) {
                key->values.erase(it);
                return true;
            }
        }
        return false;
    });
}

std::vector<RegistryValue> FileRegistry::values(Hive hive, const std::string &path) const {
    RegistryImage image = snapshot();
    RegistryKey *key = image.find(hive, path);
    return key != nullptr ? std::move(key->values) : std::vector<RegistryValue>{};
}

}  // namespace wzd
