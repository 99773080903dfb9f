// Return codes of the thesaurus and the numbers of its detecting sites.
//
// The thesaurus reports through its own status record (CnetStatus). Its
// return codes are the 5xx categories below; failures of the engine layers
// underneath keep their own codes plus kEngineOffset. Errcodes fixed by the
// interface keep their numbers; the sites it leaves open take numbers from
// the thesaurus range 5600-5799 of frame/errcodes.h.
#ifndef NDX_THESAURUS_CNET_ERRCODES_H
#define NDX_THESAURUS_CNET_ERRCODES_H

#include <cstdint>

namespace ndx::cnet {

enum Retcode : int32_t {
    kOk = 0,
    kUnexpected = 501,
    kNameError = 502,
    kParameterError = 503,
    kReservedError = 504,
    kOpenError = 510,
    kReadError = 511,
    kWriteError = 512,
    kSeekError = 513,
    kTellError = 514,
    kDeleteError = 515,
    kRenameError = 516,
    kCloseError = 517,
    kUnexpectedEof = 519,
    kMemoryError = 520,
    kLockingError = 530,
    kLocked = 531,
    kOutputExists = 540,
    kIntegrityLost = 541,
    kVersionError = 542,
    kNoDictionary = 543,
    kDictionaryExists = 544,
    kNormalizationError = 550,
    kInvalidBaseWord = 551,
    kWordNotFound = 552,
    kInputError = 567,
};

// Engine failures: retcode and errcode plus this.
inline constexpr int32_t kEngineOffset = 10000;

// Reasons of input errors (retcode 567).
enum Reason : int32_t {
    kEmptyDefinition = 1,
    kBlockHeadSyntax = 2,
    kRelationSyntax = 3,
    kUserNumberStart = 4,
    kUserNumberEnd = 5,
    kUserNumberRange = 6,
    kEmptyWord = 7,
    kWordTooLong = 8,
    kStrengthSyntax = 9,
    kStrengthRange = 10,
};

namespace errcode {

// Compile: parameter checks.
inline constexpr int32_t kRegistName = 100;
inline constexpr int32_t kRegistPointer = 101;
inline constexpr int32_t kRegistReserved = 102;
inline constexpr int32_t kRegistKindOne = 103;
inline constexpr int32_t kRegistEmptyFile = 104;
inline constexpr int32_t kRegistKind = 105;
inline constexpr int32_t kRegistFormat = 106;
inline constexpr int32_t kRegistCodePage = 107;
inline constexpr int32_t kRegistExists = 109;
inline constexpr int32_t kRegistFileTooLong = 135;
inline constexpr int32_t kDefinitionOpen = 450;
inline constexpr int32_t kDefinitionRead = 451;

// Maintenance.
inline constexpr int32_t kVerifyReserved = 201;
inline constexpr int32_t kReferName = 204;
inline constexpr int32_t kReferPointer = 205;
inline constexpr int32_t kReferReserved = 207;
inline constexpr int32_t kReferMissing = 208;
inline constexpr int32_t kReferListing = 209;
inline constexpr int32_t kReferBaseWord = 210;
inline constexpr int32_t kReferNotFound = 212;
inline constexpr int32_t kReferNoRoot = 213;
inline constexpr int32_t kDumpNotFound = 222;
inline constexpr int32_t kDumpNoGroup = 224;
inline constexpr int32_t kVerifyMissing = 253;
inline constexpr int32_t kVerifyDeletedGroups = 256;
inline constexpr int32_t kVerifyDeletedWords = 259;
inline constexpr int32_t kVerifyGroupMembers = 260;
inline constexpr int32_t kVerifyGroupLines = 261;
inline constexpr int32_t kVerifyGroupType = 262;
inline constexpr int32_t kVerifyEntryWord = 263;
inline constexpr int32_t kVerifyEntryStrength = 264;
inline constexpr int32_t kVerifyEntryRelation = 265;
inline constexpr int32_t kVerifyWordGroups = 266;
inline constexpr int32_t kVerifyWordRelations = 267;
inline constexpr int32_t kVerifyWordGroup = 268;
inline constexpr int32_t kVerifyRelationTarget = 269;
inline constexpr int32_t kVerifyRelation = 270;
inline constexpr int32_t kVerifyRelationStrength = 271;
inline constexpr int32_t kInfoReserved = 274;
inline constexpr int32_t kInfoMissing = 275;
inline constexpr int32_t kVerifyEntryCounts = 278;
inline constexpr int32_t kDumpWordTooLong = 281;
inline constexpr int32_t kReferUtf8Length = 282;
inline constexpr int32_t kPartialDictionary = 304;
inline constexpr int32_t kLookupMemory = 308;
inline constexpr int32_t kLookupUserNumber = 309;
inline constexpr int32_t kLookupUserType = 310;
inline constexpr int32_t kHeaderMagic = 313;
inline constexpr int32_t kHeaderVersion = 314;

// Expansion.
inline constexpr int32_t kExpandMissing = 601;
inline constexpr int32_t kExpandName = 602;
inline constexpr int32_t kExpandPointer = 603;
inline constexpr int32_t kExpandReserved = 604;
inline constexpr int32_t kExpandMaxResults = 605;
inline constexpr int32_t kExpandMode = 606;
inline constexpr int32_t kExpandOrderNumber = 619;

// Sites the interface leaves open (thesaurus range).
inline constexpr int32_t kDictionaryShort = 5600;       // a file ends inside a record
inline constexpr int32_t kDictionaryOffset = 5601;      // an offset or length past its file
inline constexpr int32_t kDictionaryCount = 5602;       // a count that the files cannot hold
inline constexpr int32_t kDictionaryWordLength = 5603;  // a word length outside 1-128
inline constexpr int32_t kDictionaryCodePage = 5604;    // a code page outside 1-36
inline constexpr int32_t kFileOpen = 5610;
inline constexpr int32_t kFileRead = 5611;
inline constexpr int32_t kFileWrite = 5612;
inline constexpr int32_t kFileDelete = 5613;
inline constexpr int32_t kFileRename = 5614;
inline constexpr int32_t kFileClose = 5615;
inline constexpr int32_t kFileSize = 5616;
inline constexpr int32_t kFileFlushDirectory = 5617;  // flushing a directory after a rename
inline constexpr int32_t kLockRegistration = 5620;  // mode 1: .lk2
inline constexpr int32_t kLockUpdate = 5630;        // mode 2: .lk1
inline constexpr int32_t kLockClear = 5640;         // mode 3: .lk2 and .lk1
inline constexpr int32_t kLockRead = 5650;          // mode 4: .lk1
inline constexpr int32_t kLockCreate = 5660;        // creating a lock file
inline constexpr int32_t kLockMarker = 5661;        // creating .lk3
inline constexpr int32_t kNormalizeWord = 5670;
inline constexpr int32_t kUnnormalizeWord = 5671;
inline constexpr int32_t kDumpOutputExists = 5680;
inline constexpr int32_t kDumpParameter = 5681;
inline constexpr int32_t kOutOfMemory = 5690;
inline constexpr int32_t kUnexpected = 5691;
inline constexpr int32_t kOrderTooLong = 621;
inline constexpr int32_t kElementCount = 615;
inline constexpr int32_t kRefListingPointer = 5692;
inline constexpr int32_t kExpandWordTooLong = 5693;
inline constexpr int32_t kClearName = 5694;
inline constexpr int32_t kInfoName = 5695;
inline constexpr int32_t kVerifyName = 5696;
inline constexpr int32_t kDumpName = 5697;
inline constexpr int32_t kDumpMissing = 5698;
inline constexpr int32_t kDumpReserved = 5699;

}  // namespace errcode
}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_CNET_ERRCODES_H
