/*
 * ndx_frame.h - calling conventions, the status record and messages.
 *
 * Conventions shared by every ndx4base entry point:
 *  - The caller owns every record and buffer it passes; the library copies
 *    what it keeps and never frees caller memory.
 *  - Every NDX function takes the caller's status record as its last
 *    parameter and reports its outcome there: retcode 0 is success, any other
 *    value is a category whose text NDXgetMessage returns; errcode names the
 *    site that detected the failure (or, for a few codes, the offending value).
 *  - Handles are owned by the library and released by the call that ends
 *    their operation, whatever its outcome.
 *  - Reserved fields of caller records must be zero and reserved pointer
 *    parameters NULL.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_FRAME_H
#define NDX_FRAME_H

#include <stdint.h>

#if defined(NDX_BUILDING_LIBRARY)
#define NDX_EXPORT __attribute__((visibility("default")))
#else
#define NDX_EXPORT
#endif

#ifdef __cplusplus
#define NDX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define NDX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Length of the file name fields of the status record, NUL included. */
#define NDX_FNAME_SIZE 224

/* A message buffer of this size holds every text NDXgetMessage produces. */
#define NDX_MESSAGE_BUFFER_SIZE 531

/* Bits of NDXStatus.retrieve_status. */
#define NDX_RETRIEVE_CUT_SHORT 0x01u   /* too many results: search stopped  */
#define NDX_RETRIEVE_KEY_SKIPPED 0x02u /* a key without postings was skipped */

/* Bits of NDXStatus.processed_index. */
#define NDX_PROCESSED_FULL 0x80u /* text part */
#define NDX_PROCESSED_ITEM 0x40u /* item part */

/* The outcome of a call. 488 bytes; clearing it means zeroing all of them. */
typedef struct NDXStatus {
    int32_t retcode;         /* result category, 0 = success            */
    int32_t errcode;         /* detecting site or offending value       */
    uint8_t retrieve_status; /* NDX_RETRIEVE_* notes of a search        */
    uint8_t processed_index; /* NDX_PROCESSED_* parts completed         */
    uint8_t reserved_align[2];
    char errfname1[NDX_FNAME_SIZE]; /* file or directory of the failure */
    char errfname2[NDX_FNAME_SIZE]; /* rename target                    */
    int32_t system_errno;           /* errno seen at the failing call   */
    int32_t errvalue;               /* extra value of retcodes 151-153  */
    uint8_t reserved[20];
} NDXStatus;

NDX_STATIC_ASSERT(sizeof(NDXStatus) == 488, "NDXStatus is 488 bytes");

/*
 * Writes the message for the outcome in *gsp into msgp, a buffer of at least
 * NDX_MESSAGE_BUFFER_SIZE bytes. Code page 1 selects Japanese text in
 * Shift-JIS, 2 to 36 English; only the low 8 bits of codepage count. An
 * outcome of success gives an empty string, except for a search that was cut
 * short. Writes nothing into *gsp.
 */
NDX_EXPORT void NDXgetMessage(int32_t codepage, const NDXStatus *gsp, char *msgp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_FRAME_H */
