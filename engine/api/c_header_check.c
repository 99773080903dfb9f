/* Compiled as C11: the public interface must be usable from C callers. */
#include <stddef.h>

#include "ndx4base.h"

size_t c_status_size(void) { return sizeof(NDXStatus); }

size_t c_status_offset(int field) {
    switch (field) {
        case 0: return offsetof(NDXStatus, retcode);
        case 1: return offsetof(NDXStatus, errcode);
        case 2: return offsetof(NDXStatus, retrieve_status);
        case 3: return offsetof(NDXStatus, processed_index);
        case 4: return offsetof(NDXStatus, errfname1);
        case 5: return offsetof(NDXStatus, errfname2);
        case 6: return offsetof(NDXStatus, system_errno);
        case 7: return offsetof(NDXStatus, errvalue);
        default: return offsetof(NDXStatus, reserved);
    }
}

/* The thesaurus records as C lays them out: sizes, then chosen offsets. */
size_t c_cnet_size(int record) {
    switch (record) {
        case 0: return sizeof(CnetStatus);
        case 1: return sizeof(CnetCodepage);
        case 2: return sizeof(CnetOptions);
        case 3: return sizeof(CnetInfo);
        case 4: return sizeof(CnetBaseWord);
        case 5: return sizeof(CnetResultItem);
        case 6: return sizeof(CnetDumpRequest);
        case 7: return sizeof(CnetExpandOptions);
        case 8: return sizeof(CnetInput);
        default: return sizeof(CnetReferRequest);
    }
}

size_t c_cnet_offset(int field) {
    switch (field) {
        case 0: return offsetof(CnetStatus, line);
        case 1: return offsetof(CnetStatus, fname2);
        case 2: return offsetof(CnetStatus, more);
        case 3: return offsetof(CnetResultItem, level);
        case 4: return offsetof(CnetResultItem, relation);
        case 5: return offsetof(CnetResultItem, parent);
        case 6: return offsetof(CnetReferRequest, user_count);
        case 7: return offsetof(CnetReferRequest, max_results);
        case 8: return offsetof(CnetInput, file_name);
        default: return offsetof(CnetBaseWord, mask);
    }
}
