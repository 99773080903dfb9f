#include "thesaurus/compiler.h"

#include <cstring>
#include <optional>

#include "frame/status.h"
#include "text/code_page.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_reader.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/dictionary.h"
#include "thesaurus/os_files.h"
#include "thesaurus/relation_builder.h"
#include "thesaurus/word_forms.h"
#include "thesaurus/word_index.h"

namespace ndx::cnet {

namespace {

constexpr uint8_t kInputKindOne = 1;
constexpr std::size_t kMaxFileName = 255;
constexpr std::size_t kMaxDisplayBytes = 128;

void checkInput(const CnetInput &in) {
    if (in.kind == kInputKindOne) fail(kParameterError, errcode::kRegistKindOne);
    if (in.kind != CNET_INPUT_FILE) fail(kParameterError, errcode::kRegistKind);
    if (in.file_name == nullptr || in.file_name[0] == '\0') fail(kParameterError, errcode::kRegistEmptyFile);
    if (in.format != 0) fail(kParameterError, errcode::kRegistFormat);
    if (std::strlen(in.file_name) > kMaxFileName) fail(kParameterError, errcode::kRegistFileTooLong);
}

bool inputReservedZero(const CnetInput &in) {
    return reservedBytesZero(&in, {{offsetof(CnetInput, reserved1), offsetof(CnetInput, unused1) - 1},
                                   {offsetof(CnetInput, reserved2), offsetof(CnetInput, reserved_align) - 1},
                                   {offsetof(CnetInput, reserved3), sizeof in - 1}});
}

void checkCall(const CompileCall &c) {
    if (c.input == nullptr || c.codepage == nullptr) fail(kParameterError, errcode::kRegistPointer);
    checkInput(*c.input);
    if (!isValidCodePage(c.codepage->codepage)) fail(kParameterError, errcode::kRegistCodePage);
    const bool codepage_zero = reservedBytesZero(c.codepage, {{1, sizeof(CnetCodepage) - 1}});
    if (c.reserved != 0 || !inputReservedZero(*c.input) || !codepage_zero) {
        fail(kReservedError, errcode::kRegistReserved);
    }
    checkOptions(c.options, errcode::kRegistReserved);
}

bool rebuildAllowed(const CnetOptions *options) {
    return options != nullptr && (options->flags & CNET_OPTION_REBUILD) != 0;
}

// The work after the checks, with the registration lock held.
class Compilation {
public:
    Compilation(const DictionaryPlace &place, int codepage, const std::string &file, const Output &output)
        : place_(place), codepage_(codepage), file_(file), output_(output), locks_(place, output) {}

    void run(const SwitchObserver &observer) {
        locks_.takeRegistration();
        try {
            const Dictionary dict = parseAndBuild();
            writeNewSet(dict);
            indexWords(dict);
            locks_.takeUpdate();
            switchIn(observer);
            locks_.releaseUpdate();
        } catch (...) {
            index_.reset();
            removeWorkSets();
            locks_.abandonRegistration();
            throw;
        }
        removeWorkSets();
        locks_.releaseRegistration();
    }

private:
    Dictionary parseAndBuild() {
        output_.stamped("Step1 start...\n");
        const std::vector<uint8_t> text =
            os::readWholeFile(file_, errcode::kDefinitionOpen, errcode::kDefinitionRead);
        const std::vector<DefinedBlock> blocks = readDefinition(codepage_, text, file_, output_);
        output_.stamped("Step2 start...\n");
        return buildDictionary(codepage_, blocks, output_);
    }

    void writeNewSet(const Dictionary &dict) {
        output_.stamped("Step3 start...\n");
        writeDictionarySet(place_, DictSet::kNew, dict);
    }

    void indexWords(const Dictionary &dict) {
        output_.stamped("Indexing start...\n");
        index_.emplace(place_, codepage_);
        for (std::size_t n = 0; n < dict.words.size(); ++n) {
            if (dict.words[n].deleted()) continue;
            std::string display = displayForm(codepage_, dict.words[n].text);
            if (display.size() > kMaxDisplayBytes) display.resize(kMaxDisplayBytes);
            index_->addWord(static_cast<int32_t>(n), {reinterpret_cast<const uint8_t *>(display.data()),
                                                      display.size()});
        }
        index_->last();
    }

    void switchIn(const SwitchObserver &observer) {
        int renamed = 0;
        for (DictFile file : kAllDictFiles) {
            os::renameFile(place_.writePath(DictSet::kNew, file), place_.writePath(DictSet::kLive, file));
            if (observer) observer(renamed);
            ++renamed;
        }
        os::flushDirectoryOf(place_.writePath(DictSet::kLive, DictFile::kWordFixed));
        index_->commit();
        index_.reset();
    }

    void removeWorkSets() noexcept {
        for (DictSet set : {DictSet::kNew, DictSet::kWork}) {
            for (DictFile file : kAllDictFiles) os::removeQuietly(place_.writePath(set, file));
        }
    }

    const DictionaryPlace &place_;
    int codepage_;
    const std::string &file_;
    const Output &output_;
    WriterLocks locks_;
    std::optional<WordIndexBuild> index_;
};

}  // namespace

void compileThesaurus(const CompileCall &call, const Output &output, const SwitchObserver &observer) {
    const DictionaryPlace place(call.name, call.dir, errcode::kRegistName);
    checkCall(call);
    if (place.liveFilesPresent() > 0 && !rebuildAllowed(call.options)) {
        fail(kDictionaryExists, errcode::kRegistExists);
    }
    const std::string file = call.input->file_name;
    output.stamped("Regist start...\n");
    output.stampedWarning("Regist start... " + file + "\n");
    Compilation(place, call.codepage->codepage, file, output).run(observer);
    output.stamped("Regist end\n");
    output.stampedWarning("Regist end " + file + "\n");
}

}  // namespace ndx::cnet
