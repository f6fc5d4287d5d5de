/*
 * kgl_memory_fit.h -- "does it fit in memory": byte counts built from products and sums
 * that report overflow instead of wrapping, the int index limit, and the memory limit
 * the size checks compare against.  Sizes are bytes in 64 bits.  The limit is the
 * machine's physical memory unless a process-wide override is set (tests set one to
 * reach the refusals); nothing here allocates or prints: callers word their own
 * refusal.
 */
#ifndef KGL_MEMORY_FIT_H
#define KGL_MEMORY_FIT_H

#include <climits>

/* Largest element count an int index (and an int-counted vector) can address. */
const long long KGL_INT_INDEX_LIMIT = INT_MAX;

/* count * element_bytes.  Both non-negative and the product within 64 bits: the product,
 * overflow untouched.  Otherwise LLONG_MAX with overflow set true, so a chain of
 * products and sums carries one flag and never wraps. */
long long kgl_memory_product(long long count, long long element_bytes, bool &overflow);

/* a + b of two byte counts, with the overflow rule of kgl_memory_product. */
long long kgl_memory_sum(long long a, long long b, bool &overflow);

/* True when a count is at most KGL_INT_INDEX_LIMIT (an int index reaches all of it). */
bool kgl_memory_indexable(long long count);

/* True when bytes is at most limit (both in bytes). */
bool kgl_memory_fits(long long bytes, long long limit);

/* True unless the estimate (bytes, as a library reports it in a double) exceeds limit;
 * a NaN estimate fits, as a comparison that is not true refuses nothing. */
bool kgl_memory_estimate_fits(double bytes, long long limit);

/* The memory limit in bytes: the override when one is set, else the machine's physical
 * memory (pages times page size), LLONG_MAX when the system does not say or that
 * product leaves 64 bits.  Safe to call from any thread. */
long long kgl_memory_limit();

/* Sets the process-wide override kgl_memory_limit answers (bytes >= 0); a negative
 * value removes it, giving the machine's physical memory again. */
void kgl_memory_set_limit(long long bytes);

#endif
