// ndxCNETregist: compiling a definition file into a dictionary.
//
//   checks -> registration lock (mode 1)
//   Step 1  read and check the definition (definition_reader.h)
//   Step 2  number words and groups     } relation_builder.h
//   Step 3  derive relations, write set 1
//   Indexing  build the item index over the new words (word_index.h)
//   update lock (mode 2; waits for readers) -> switch set 1 to set 0 and
//   commit the item index -> marker .lk3 -> remove sets 1 and 2 -> release
//
// A failure cancels the item index build, removes sets 1 and 2 and deletes
// the registration lock file; the live set is untouched unless the failure
// falls in the switch, after which readers refuse (no marker) until a
// compile or clear succeeds.
#ifndef NDX_THESAURUS_COMPILER_H
#define NDX_THESAURUS_COMPILER_H

#include <functional>

#include "ndx_thesaurus.h"
#include "thesaurus/cnet_output.h"

namespace ndx::cnet {

struct CompileCall {
    const char *name;
    const char *dir;
    const CnetInput *input;
    const CnetCodepage *codepage;
    const CnetOptions *options;
    int32_t reserved;
};

// Called after each file of the switch has been renamed (0 to 3), so tests
// can stop a compile in the middle of it.
using SwitchObserver = std::function<void(int renamed)>;

void compileThesaurus(const CompileCall &call, const Output &output, const SwitchObserver &observer = {});

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_COMPILER_H
