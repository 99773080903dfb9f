#include "thesaurus/cnet_status.h"

#include <algorithm>

namespace ndx::cnet {

CnetError::CnetError(int32_t retcode, int32_t errcode) : status_{} {
    status_.retcode = retcode;
    status_.errcode = errcode;
}

void setFileName(char (&field)[CNET_FNAME_SIZE], std::string_view path) {
    const std::size_t n = std::min(path.size(), sizeof field - 1);
    std::memcpy(field, path.data(), n);
    std::memset(field + n, 0, sizeof field - n);
}

void fail(int32_t retcode, int32_t errcode) { throw CnetError(retcode, errcode); }

void failFile(int32_t retcode, int32_t errcode, std::string_view path) {
    CnetError e(retcode, errcode);
    setFileName(e.status().fname1, path);
    throw e;
}

void failRename(int32_t errcode, std::string_view from, std::string_view to) {
    CnetError e(kRenameError, errcode);
    setFileName(e.status().fname1, from);
    setFileName(e.status().fname2, to);
    throw e;
}

void failInput(int32_t reason, std::string_view file, uint32_t line) {
    CnetError e(kInputError, reason);
    setFileName(e.status().fname1, file);
    e.status().line = line;
    throw e;
}

CnetStatus fromEngine(const NDXStatus &engine) {
    CnetStatus s{};
    s.retcode = engine.retcode + kEngineOffset;
    s.errcode = engine.errcode + kEngineOffset;
    setFileName(s.fname1, std::string_view(engine.errfname1, strnlen(engine.errfname1, sizeof engine.errfname1)));
    setFileName(s.fname2, std::string_view(engine.errfname2, strnlen(engine.errfname2, sizeof engine.errfname2)));
    return s;
}

}  // namespace ndx::cnet
