// Test helpers of the thesaurus: a scratch directory holding definition
// files and dictionaries, and the C calls that tests repeat.
#ifndef NDX_THESAURUS_THESAURUS_TEST_SUPPORT_H
#define NDX_THESAURUS_THESAURUS_TEST_SUPPORT_H

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/test_support.h"
#include "ndx4base.h"

namespace ndx::testing {

inline std::string readFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFileBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string thesaurusTestData(const std::string &name) {
    const char *root = std::getenv("NDX_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/engine/thesaurus/testdata/" + name;
}

class ThesaurusDir {
public:
    const std::string &path() const { return dir_.path(); }
    std::string file(const std::string &name) const { return dir_.file(name); }

    // Writes a definition file and compiles it into dictionary name.
    CnetStatus compileText(const std::string &text, uint8_t codepage = 8, const char *name = "th",
                           uint16_t flags = CNET_OPTION_REBUILD) {
        const std::string def = file(std::string(name) + ".def");
        writeFileBytes(def, text);
        return compileFile(def, codepage, name, flags);
    }

    CnetStatus compileFile(const std::string &def, uint8_t codepage, const char *name = "th",
                           uint16_t flags = CNET_OPTION_REBUILD) const {
        CnetInput input{};
        input.kind = CNET_INPUT_FILE;
        input.file_name = def.c_str();
        CnetCodepage cp{};
        cp.codepage = codepage;
        CnetOptions options{};
        options.flags = flags;
        CnetStatus status;
        ndxCNETregist(name, path().c_str(), &input, &cp, &options, 0, &status);
        return status;
    }

    // Dumps dictionary name into a file and returns its bytes.
    std::string dump(const char *name = "th", const CnetDumpRequest *select = nullptr,
                     CnetStatus *status_out = nullptr) const {
        const std::string out = file("dump.out");
        std::remove(out.c_str());
        CnetInput output{};
        output.kind = CNET_INPUT_FILE;
        output.file_name = out.c_str();
        CnetOptions options{};
        CnetStatus status;
        ndxCNETdump(name, path().c_str(), select, &output, &options, 0, &status);
        if (status_out != nullptr) *status_out = status;
        return status.retcode == 0 ? readFileBytes(out) : std::string();
    }

    CnetStatus verify(const char *name = "th") const {
        CnetOptions options{};
        CnetStatus status;
        ndxCNETverify(name, path().c_str(), &options, nullptr, 0, &status);
        return status;
    }

private:
    ScratchDir dir_;
};

inline CnetBaseWord baseWord(const std::string &word, char many = 0, char one = 0) {
    CnetBaseWord b{};
    std::memcpy(b.word, word.data(), word.size());
    b.length = static_cast<uint16_t>(word.size());
    b.precision = 100;
    b.mask[0] = many;
    b.mask[1] = one;
    return b;
}

inline CnetReferRequest everyRelation(uint32_t max_results, int32_t depth) {
    CnetReferRequest r{};
    r.select = CNET_SELECT_SYNONYM | CNET_SELECT_RELATED | CNET_SELECT_BROADER | CNET_SELECT_NARROWER;
    r.user_select = CNET_SELECT_USER_ASSOCIATIVE | CNET_SELECT_USER_BROADER | CNET_SELECT_USER_NARROWER;
    r.max_results = max_results;
    r.max_depth = depth;
    return r;
}

}  // namespace ndx::testing

#endif  // NDX_THESAURUS_THESAURUS_TEST_SUPPORT_H
