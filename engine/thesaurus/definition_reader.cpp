#include "thesaurus/definition_reader.h"

#include <algorithm>
#include <optional>

#include "text/normalize.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_syntax.h"
#include "thesaurus/dict_format.h"

namespace ndx::cnet {

namespace {

std::vector<uint8_t> normalizedWord(int codepage, std::span<const uint8_t> word, const std::string &file,
                                    uint32_t line) {
    std::vector<uint8_t> out(maxNormalizedLength(codepage, word.size()));
    OutputArea area{out.data(), out.size()};
    if (normalizeText(codepage, word, normalize_flag::kWordType1, area) != RoutineResult::kOk) {
        failInput(kWordTooLong, file, line);
    }
    out.resize(area.length);
    if (out.empty()) failInput(kEmptyWord, file, line);
    if (out.size() > kMaxNormalizedBytes) failInput(kWordTooLong, file, line);
    return out;
}

class BlockCollector {
public:
    BlockCollector(const std::string &file, const Output &output) : file_(file), output_(output) {}

    void startBlock(const ParsedLine &head, uint32_t line) {
        endBlock();
        current_.emplace();
        current_->line = line;
        current_->kind = head.rel_kind;
        current_->code = head.rel_code;
    }

    void addEntry(const ParsedLine &parsed, std::vector<uint8_t> normalized, uint32_t line) {
        if (!current_) failInput(kBlockHeadSyntax, file_, line);
        const bool member = parsed.kind == LineKind::kMember;
        current_->entries.push_back({std::move(normalized), parsed.strength, parsed.rel_kind,
                                     member ? uint8_t{0} : parsed.rel_code, line});
        (member ? current_->members : current_->lines) += 1;
    }

    bool inBlock() const { return current_.has_value(); }

    std::vector<DefinedBlock> finish() {
        endBlock();
        return std::move(blocks_);
    }

private:
    void endBlock() {
        if (!current_) return;
        DefinedBlock block = std::move(*current_);
        current_.reset();
        if (block.members == 0) {
            output_.warning(formatText("ndxC702W: Warning: line %lu: No member is defined.  Group definition block is "
                                       "ignored.\n",
                                       static_cast<unsigned long>(block.line)));
            return;
        }
        const bool typed = block.kind != 0;
        if ((block.members == 1 && block.lines == 0) || (block.lines == 0 && !typed)) {
            output_.warning(formatText("ndxC703W: Warning: line %lu: No relation is defined.  Group definition block "
                                       "is ignored.\n",
                                       static_cast<unsigned long>(block.line)));
            return;
        }
        dropRepeatedWords(block);
        blocks_.push_back(std::move(block));
    }

    void dropRepeatedWords(DefinedBlock &block) {
        std::stable_sort(block.entries.begin(), block.entries.end(),
                         [](const DefinedEntry &a, const DefinedEntry &b) { return a.normalized < b.normalized; });
        std::vector<DefinedEntry> kept;
        for (DefinedEntry &e : block.entries) {
            if (!kept.empty() && kept.back().normalized == e.normalized) {
                output_.warning(formatText("ndxC705W: Warning: line %lu: Equivalent to the word in line %lu.  "
                                           "Discarded.\n",
                                           static_cast<unsigned long>(e.line),
                                           static_cast<unsigned long>(kept.back().line)));
                (e.kind == format::kMemberKind ? block.members : block.lines) -= 1;
                continue;
            }
            kept.push_back(std::move(e));
        }
        block.entries = std::move(kept);
    }

    const std::string &file_;
    const Output &output_;
    std::optional<DefinedBlock> current_;
    std::vector<DefinedBlock> blocks_;
};

}  // namespace

std::vector<DefinedBlock> readDefinition(int codepage, std::span<const uint8_t> text, const std::string &file_name,
                                         const Output &output) {
    BlockCollector blocks(file_name, output);
    LineSplitter splitter(codepage, text);
    RawLine raw;
    while (splitter.next(raw)) {
        if (raw.truncated && !isCommentLine(codepage, raw.bytes)) {
            output.warning(formatText("ndxC701W: Warning: line %lu: Too long line.  Truncated.\n",
                                      static_cast<unsigned long>(raw.number)));
        }
        int32_t reason = 0;
        const std::optional<ParsedLine> parsed = parseLine(codepage, raw.bytes, &reason);
        if (!parsed) failInput(reason, file_name, raw.number);
        if (parsed->kind == LineKind::kSkip) continue;
        if (parsed->kind == LineKind::kHead) {
            blocks.startBlock(*parsed, raw.number);
            continue;
        }
        if (!blocks.inBlock()) failInput(kBlockHeadSyntax, file_name, raw.number);
        blocks.addEntry(*parsed, normalizedWord(codepage, parsed->word, file_name, raw.number), raw.number);
    }
    std::vector<DefinedBlock> result = blocks.finish();
    // Nothing to compile: no block at all, or every block was dropped.
    if (result.empty()) failInput(kEmptyDefinition, file_name, 0);
    return result;
}

}  // namespace ndx::cnet
