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
