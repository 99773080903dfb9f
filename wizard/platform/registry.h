// The wizard's settings store, shaped like a hierarchical registry: keys named
// by backslash-separated paths below a hive, each key with a class text and
// named values that are strings or 32-bit numbers. Key paths and value names
// compare without regard to ASCII case.
#ifndef WZD_PLATFORM_REGISTRY_H
#define WZD_PLATFORM_REGISTRY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wzd {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

enum class ValueType { String, Number };

struct RegistryValue {
    std::string name;
    ValueType type = ValueType::String;
    std::string text;          // the data of a String value
    std::uint32_t number = 0;  // the data of a Number value
};

class Registry {
public:
    virtual ~Registry() = default;

    // Creates the key `path` below `hive`, and every missing parent, giving
    // the keys it creates the class `keyClass`. True when the key exists
    // afterwards.
    virtual bool createKey(Hive hive, const std::string &path, const std::string &keyClass) = 0;

    // Writes a value into an existing key; false when the key is missing or
    // the store cannot be written.
    virtual bool setString(Hive hive, const std::string &path, const std::string &name,
                           const std::string &text) = 0;
    virtual bool setNumber(Hive hive, const std::string &path, const std::string &name,
                           std::uint32_t number) = 0;

    // The value, or nothing when the key or the value is missing.
    virtual std::optional<RegistryValue> value(Hive hive, const std::string &path,
                                               const std::string &name) const = 0;

    // Removes a value; false when it did not exist or the store cannot be
    // written.
    virtual bool deleteValue(Hive hive, const std::string &path, const std::string &name) = 0;

    // Every value of a key in the order they were first written; empty when
    // the key is missing.
    virtual std::vector<RegistryValue> values(Hive hive, const std::string &path) const = 0;
};

}  // namespace wzd

#endif  // WZD_PLATFORM_REGISTRY_H
