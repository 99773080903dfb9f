// The 24-byte record of the postings pool. Document intake registers every
// occurrence as one record (or, for long word keys, a head record and
// continuation records); the flush sorts the records on bytes 1 to 7.
//
// Head record:
// | offset | size | content                                                   |
// |--------|------|-----------------------------------------------------------|
// | 0      | 1    | type: 'F' gram key, 'V' key with explicit length (head),  |
// |        |      | 'C' continuation, 'D' field-boundary key, else the        |
// |        |      | separator type byte for registrations without a key      |
// | 1      | 6    | key bytes, zero-padded ('F', 'V', 'D'); zero otherwise    |
// | 7      | 1    | 'V': records of the registration (1 + continuations);     |
// |        |      | otherwise the registration kind (')' for 'F' and 'D')     |
// | 8      | 4    | document number, signed, host order                       |
// | 12     | 4    | position, signed, host order                              |
// | 16     | 1    | 2 for kind '+', else 1                                    |
// | 17     | 7    | zero                                                      |
//
// Continuation record:
// | offset | size | content                                  |
// |--------|------|------------------------------------------|
// | 0      | 1    | 'C'                                      |
// | 1      | 1    | number of key bytes in this record (<=22) |
// | 2      | 22   | key bytes, zero-padded                   |
#ifndef NDX_INDEXING_POOL_RECORD_H
#define NDX_INDEXING_POOL_RECORD_H

#include <cstdint>
#include <cstring>

namespace ndx {

inline constexpr uint8_t kTypeGram = 'F';
inline constexpr uint8_t kTypeWord = 'V';
inline constexpr uint8_t kTypeContinuation = 'C';
inline constexpr uint8_t kTypeField = 'D';

// Registration kinds besides the delimiter numbers 0 to 32.
inline constexpr uint8_t kKindEndOfDocument = '&';
inline constexpr uint8_t kKindKey = ')';
inline constexpr uint8_t kKindField = '*';
inline constexpr uint8_t kKindStopWord = '+';
// Kinds up to this value are separator records (delimiters, sentence ends,
// end of document).
inline constexpr uint8_t kLastSeparatorKind = 0x28;

inline constexpr int kPoolHeadKeyBytes = 6;
inline constexpr int kPoolContinuationKeyBytes = 22;

struct PoolRecord {
    uint8_t bytes[24];

    uint8_t type() const { return bytes[0]; }
    const uint8_t *headKey() const { return bytes + 1; }
    uint8_t kindOrCount() const { return bytes[7]; }
    int32_t document() const { return load32(8); }
    int32_t position() const { return load32(12); }
    bool isStopWord() const { return bytes[16] == 2; }

    // Continuation records.
    uint8_t continuationLength() const { return bytes[1]; }
    const uint8_t *continuationKey() const { return bytes + 2; }

    void setDocument(int32_t v) { std::memcpy(bytes + 8, &v, 4); }
    void setPosition(int32_t v) { std::memcpy(bytes + 12, &v, 4); }

private:
    int32_t load32(int offset) const {
        int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
};

static_assert(sizeof(PoolRecord) == 24, "pool records are 24 bytes");

}  // namespace ndx

#endif  // NDX_INDEXING_POOL_RECORD_H
