/* libpmemw: reading the machine's physical memory (the firmware tables of
 * the BIOS area) for the registration wizard, which loads it at run time
 * and finds these four functions by name. Addresses are 32-bit physical
 * addresses. Where the bytes come from: physical_source.h. */
#ifndef WZD_PLATFORM_PMEMW_PMEMW_H
#define WZD_PLATFORM_PMEMW_PMEMW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero when some source of physical memory can be opened. */
int PMemIsInitialized(void);
/* Opens (or opens again) the source; non-zero on success. */
int PMemOpen(void);
/* The address of the first occurrence of the NUL-terminated `anchor` that
 * starts on a multiple of `step` from `first` to `last`; 0 for none or
 * when nothing is open. */
uint32_t PMemSearch(const char *anchor, uint32_t first, uint32_t last, uint32_t step);
/* 0 when `count` bytes at `address` were copied to `destination`;
 * non-zero when they could not be read or nothing is open. */
int PMemRead(void *destination, uint32_t address, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif /* WZD_PLATFORM_PMEMW_PMEMW_H */
