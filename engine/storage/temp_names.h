// Uniquely named scratch entries of a build: the temporary index directory
// of a new index ("ndx!" and four base-36 digits) and the engine's
// temporary file ("!" and seven base-36 digits, extension ".ndx").
//
// Names come from a seed (the time in seconds plus processor clock ticks)
// written in base 36, least significant digit first; a name that exists
// already moves the seed on, at most 100 times. Creation is exclusive (a
// directory made with mkdir), so two builds never share an entry even when
// they pick the same name at the same moment.
#ifndef NDX_STORAGE_TEMP_NAMES_H
#define NDX_STORAGE_TEMP_NAMES_H

#include <cstdint>
#include <memory>
#include <string>

#include "frame/seg_stream.h"

namespace ndx {

// seed in base 36, digits "0-9a-z", least significant first, `digits` long.
std::string base36Digits(uint64_t seed, int digits);

uint64_t scratchSeed();

// Creates the temporary index directory in outdir and returns its path.
// Raises 140 (errcode = errno) when creation fails for another reason than
// an existing name, 140 / 2115 when 100 names were taken.
std::string createTemporaryIndexDirectory(const std::string &outdir, uint64_t seed);

struct TemporaryFile {
    std::string path;
    std::unique_ptr<SegStream> stream;  // open for reading and writing
};

// Creates the engine's temporary file in dir. Raises 3 (errcode = errno)
// when creation fails for another reason than an existing name, 3 / 252
// when 100 names were taken.
TemporaryFile createTemporaryFile(const std::string &dir, uint64_t seed);

}  // namespace ndx

#endif  // NDX_STORAGE_TEMP_NAMES_H
