/*
 * Reads at most maxBytes plus one byte, so a file of exactly maxBytes is kept and a longer one is
 * refused: with maxBytes 4096, a 4097-byte file gives nothing.
 */
#include "desktop/bounded_file.h"

#include <fstream>

namespace wzd {

std::optional<std::string> readBoundedFile(const std::string &path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count > maxBytes) return std::nullopt;
    text.resize(count);
    return text;
}

}  // namespace wzd
