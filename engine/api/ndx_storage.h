/*
 * ndx_storage.h - index storage, information, verification, maintenance and iterators.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_STORAGE_H
#define NDX_STORAGE_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the function byte of NDX_deleteIndex. */
#define NDX_DELETE_FULL 0x01u /* the text part                          */
#define NDX_DELETE_ITEM 0x02u /* the item part                          */
#define NDX_DELETE_SUPP 0x04u /* only the supplementary halves; alone:  */
                              /* both parts                             */

/*
 * Deletes the index idxname in directory idxdir: the parts that function
 * selects, or only their supplementary halves. A selected part that does
 * not exist is skipped; when none exists, retcode 20. On success
 * gsp->processed_index holds NDX_PROCESSED_FULL and/or NDX_PROCESSED_ITEM
 * for the parts deleted. Index names are 1 to 63 bytes and must not contain
 * '/' or be "." or ".." (retcode 29); directories are below 128 bytes
 * (retcode 35).
 */
NDX_EXPORT void NDX_deleteIndex(uint8_t function, const char *idxname, const char *idxdir, NDXStatus *gsp);

/*
 * Copies, renames or moves the index idxname in directory idxdir:
 *   'C' copies it into directory targetname under the same name;
 *   'R' renames it to targetname in the same directory;
 *   'M' moves it into directory targetname under the same name.
 * 'R' and 'M' rename the index directory; when the rename fails (another
 * file system), the index is copied and the source deleted. The target must
 * not exist yet (retcode 140). On success gsp->processed_index holds the
 * parts handled.
 */
NDX_EXPORT void NDX_moveIndex(char function, const char *idxname, const char *idxdir, const char *targetname,
                              NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_STORAGE_H */
