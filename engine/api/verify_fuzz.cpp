// Feeds damaged indexes to the verification. Two small indexes are built
// once per process through the exported calls, one keeping its postings in
// a posting file and one in block files (small blocks, so that frequent
// keys are trees of several leaves). Each input picks one of them and lists
// changes to make to a fresh copy of its files: a byte flipped, a byte
// set, or a file cut short. The verification must then succeed or end with
// the return code of damage; a crash, a sanitizer report or any other code
// is a finding.
//
// Input: byte 0 bit 0 picks the index; then records of six bytes, at most
// kMaxChanges of them:
// | bytes | meaning                                                  |
// |-------|----------------------------------------------------------|
// | 0     | which file (modulo the number of the index's files)       |
// | 1-3   | offset in the file, big-endian (modulo its size)          |
// | 4     | operand                                                   |
// | 5     | operation: 0 xor, 1 set, 2 cut the file at the offset     |
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/fuzz_support.h"
#include "ndx4base.h"

namespace {

namespace fs = std::filesystem;
using ndx::fuzzing::check;

constexpr std::size_t kMaxChanges = 8;
constexpr std::size_t kChangeSize = 6;
constexpr int32_t kDocuments = 120;

// Return codes of a verification that met damage: a contradiction (16), a
// record the readers cannot take (17), a half of other basic settings
// (18), a file shorter than its header says (19), a key file without its
// version tag (23).
constexpr int32_t kDamageCodes[] = {16, 17, 18, 19, 23};

// The text of document n: words of a small vocabulary, so that some keys
// hold postings of most documents.
std::string documentText(int32_t n) {
    static const char *const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    std::string text;
    for (int32_t i = 0; i < 6 + n % 7; ++i) {
        text += kWords[(n * 3 + i * 5) % 8];
        text += (i % 4 == 3) ? ". " : " ";
    }
    return text + "w" + std::to_string(n) + "!";
}

// Builds index "ix" in dir; blocked: its main half in block files.
void buildIndex(const std::string &dir, bool blocked) {
    fs::create_directories(dir + "/work");
    NDXCreateParm parm{};
    parm.index_type = 2;
    parm.codepage = 1;
    parm.index_purpose = 1;
    parm.block_threshold = blocked ? 1 : -1;
    parm.block_size = blocked ? 4 : 0xFFFF;
    NDXSysParm sys{};
    sys.poolsize = 8192;
    sys.displaylog = 'N';
    NDXStatus st{};
    int32_t current_max = 0;
    void *h = nullptr;
    NDXcreateIndexInit(&h, "ix", dir.c_str(), (dir + "/work").c_str(), 'N', 'B', &parm, &sys, &current_max, &st);
    check(st.retcode == 0);
    for (int32_t n = 1; n <= kDocuments; ++n) {
        const std::string text = documentText(n);
        int32_t start = 0;
        NDXDocInfo info{};
        info.usDocType = NDX_DOC_NEW;
        NDXcreateIndexOneDocExt(h, text.data(), static_cast<int32_t>(text.size()), n, &start, nullptr, &info, &st);
        check(st.retcode == 0);
    }
    NDXcreateIndexLast(h, &st);
    check(st.retcode == 0);
    NDXcreateIndexTerm(h, 'G', &st);
    check(st.retcode == 0);
    fs::remove_all(dir + "/work");
}

// The directory of a clean index of each kind, built on first use.
const std::string &cleanIndex(bool blocked) {
    static const std::string dirs[2] = {
        [] {
            const std::string d = ndx::fuzzing::scratchDirectory() + "/sequential";
            buildIndex(d, false);
            return d;
        }(),
        [] {
            const std::string d = ndx::fuzzing::scratchDirectory() + "/blocked";
            buildIndex(d, true);
            return d;
        }(),
    };
    return dirs[blocked ? 1 : 0];
}

// The regular files below dir, in name order.
std::vector<fs::path> filesBelow(const fs::path &dir) {
    std::vector<fs::path> files;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void change(const fs::path &file, const uint8_t *record) {
    const auto size = static_cast<uint32_t>(fs::file_size(file));
    if (size == 0) return;
    const uint32_t offset = (uint32_t{record[1]} << 16 | uint32_t{record[2]} << 8 | record[3]) % size;
    const uint8_t operand = record[4];
    switch (record[5] % 3) {
        case 2:
            fs::resize_file(file, offset);
            return;
        default: {
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            f.seekg(offset);
            char c = 0;
            f.get(c);
            const auto byte = static_cast<uint8_t>(record[5] % 3 == 0 ? static_cast<uint8_t>(c) ^ operand : operand);
            f.seekp(offset);
            f.put(static_cast<char>(byte));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const bool blocked = size > 0 && (data[0] & 1) != 0;
    const std::string damaged = ndx::fuzzing::scratchDirectory() + "/damaged";
    fs::remove_all(damaged);
    fs::copy(cleanIndex(blocked), damaged, fs::copy_options::recursive);
    const std::vector<fs::path> files = filesBelow(damaged);
    check(!files.empty());
    const std::size_t changes = size > 0 ? std::min((size - 1) / kChangeSize, kMaxChanges) : 0;
    for (std::size_t i = 0; i < changes; ++i) {
        const uint8_t *record = data + 1 + i * kChangeSize;
        change(files[record[0] % files.size()], record);
    }

    NDXStatus st{};
    NDXVerifyInfo info{};
    NDXverifyIndex("ix", damaged.c_str(), nullptr, NDX_VERIFY_FULL | NDX_VERIFY_QUIET, &info, &st);
    if (st.retcode != 0) {
        check(std::find(std::begin(kDamageCodes), std::end(kDamageCodes), st.retcode) != std::end(kDamageCodes));
    } else {
        check(info.main_count >= 0 && info.main_count <= kDocuments);
    }
    return 0;
}
