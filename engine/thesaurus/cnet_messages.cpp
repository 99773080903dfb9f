#include "thesaurus/cnet_messages.h"

#include <cstring>
#include <iterator>

#include "frame/messages.h"
#include "text/code_page.h"
#include "thesaurus/cnet_errcodes.h"
#include "thesaurus/cnet_output.h"

namespace ndx::cnet {

namespace {

// Which status fields a text takes, in order.
enum class Args { kNone, kErrcode, kFileErrcode, kRename, kFile };

struct Text {
    int32_t retcode;
    Args args;
    const char *format;
};

constexpr Text kTexts[] = {
    {kUnexpected, Args::kErrcode, "Unexpected error.  errcode = %lu"},
    {kNameError, Args::kNone, "The length of filename or directory name is out of range."},
    {kParameterError, Args::kErrcode, "Parameter error.  errcode = %lu"},
    {kReservedError, Args::kErrcode,
     "Reserved parameters and reserved fields must be specified as described.  errcode=%lu"},
    {kOpenError, Args::kFileErrcode, "%s Open error.  errcode = %lu"},
    {kReadError, Args::kFileErrcode, "%s Read error.  errcode = %lu"},
    {kWriteError, Args::kFileErrcode, "%s Write error.  errcode = %lu"},
    {kSeekError, Args::kFileErrcode, "%s Seek errorr.  errcode = %lu"},
    {kTellError, Args::kFileErrcode, "%s ftell error.  errcode = %lu"},
    {kDeleteError, Args::kFileErrcode, "%s Delete error.  errcode = %lu"},
    {kRenameError, Args::kRename, "Rename error.  From: %s  To: %s  errcode = %lu"},
    {kCloseError, Args::kFileErrcode, "%s Close error.  errcode = %lu"},
    {kUnexpectedEof, Args::kNone, "Unexpected end of file."},
    {kMemoryError, Args::kErrcode, "Memory allocation error.  errcode = %lu"},
    {kLockingError, Args::kErrcode, "Locking error.  errcode = %lu"},
    {kLocked, Args::kErrcode, "Locked.  Try again.  errcode = %lu"},
    {kOutputExists, Args::kFile, "Output file %s exists."},
    {kIntegrityLost, Args::kErrcode, "Dictionary file integrity has been lost.  errcode = %lu"},
    {kVersionError, Args::kNone, "Dictionary version error."},
    {kNoDictionary, Args::kNone, "Dictionary does not exist."},
    {kDictionaryExists, Args::kNone, "Dictionary exists."},
    {kNormalizationError, Args::kNone, "Character normalization error."},
    {kInvalidBaseWord, Args::kNone, "Specified base word is not valid."},
    {kWordNotFound, Args::kNone, "The word was not found."},
};

// Reason texts of input errors, by reason 1-10.
constexpr const char *kReasons[] = {
    "Empty definition.",
    "line %lu: Syntax of the block head.",
    "line %lu: Syntax of the relation.",
    "line %lu: Syntax at the start of the user definition.",
    "line %lu: Syntax at the end of the user definition.",
    "line %lu: User definition number is out of range.",
    "line %lu: Invalid empty word.",
    "line %lu: Too long word.",
    "line %lu: Syntax of the strength.",
    "line %lu: Strength is out of range.",
};

std::string fileName(const char (&field)[CNET_FNAME_SIZE]) { return std::string(field, strnlen(field, sizeof field)); }

// Formats one text; the format strings are constants of the tables above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string textOf(const Text &t, const CnetStatus &s) {
    const auto errcode = static_cast<unsigned long>(static_cast<uint32_t>(s.errcode));
    switch (t.args) {
        case Args::kNone: return t.format;
        case Args::kErrcode: return formatText(t.format, errcode);
        case Args::kFileErrcode: return formatText(t.format, fileName(s.fname1).c_str(), errcode);
        case Args::kRename:
            return formatText(t.format, fileName(s.fname1).c_str(), fileName(s.fname2).c_str(), errcode);
        case Args::kFile: return formatText(t.format, fileName(s.fname1).c_str());
    }
    return {};
}

std::string reasonOf(const CnetStatus &s) {
    if (s.errcode < 1 || s.errcode > static_cast<int32_t>(std::size(kReasons))) return {};
    return formatText(kReasons[s.errcode - 1], static_cast<unsigned long>(s.line));
}
#pragma GCC diagnostic pop

std::string engineMessage(int32_t codepage, const CnetStatus &s) {
    NDXStatus engine{};
    engine.retcode = s.retcode - kEngineOffset;
    engine.errcode = s.errcode - kEngineOffset;
    std::memcpy(engine.errfname1, s.fname1, sizeof engine.errfname1 - 1);
    std::memcpy(engine.errfname2, s.fname2, sizeof engine.errfname2 - 1);
    return messageText(codepage, engine);
}

std::string prefix(int32_t retcode) {
    return formatText("ndxC%03luE: Error: ", static_cast<unsigned long>(static_cast<uint32_t>(retcode)));
}

}  // namespace

std::string cnetMessage(int32_t codepage, const CnetStatus &status) {
    if (!isValidCodePage(codepage)) return "Codepage parameter cannot be interpreted.";
    if (status.retcode == kOk) return {};
    if (status.retcode >= kEngineOffset) return engineMessage(codepage, status);
    if (status.retcode == kInputError) {
        return prefix(status.retcode) + "Input file error.  REASON: " + reasonOf(status);
    }
    for (const Text &t : kTexts) {
        if (t.retcode == status.retcode) return prefix(status.retcode) + textOf(t, status);
    }
    return formatText("Error has occurred. (retcode, errcode) = (%lu, %lu)",
                      static_cast<unsigned long>(static_cast<uint32_t>(status.retcode)),
                      static_cast<unsigned long>(static_cast<uint32_t>(status.errcode)));
}

}  // namespace ndx::cnet
