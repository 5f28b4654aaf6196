#include "AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

// glibc's own entry points, so that the wrappers below can forward to them.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_realloc(void*, size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void add(void* p)
{
    if (!p)
        return;
    const long long now = gLive.fetch_add(static_cast<long long>(malloc_usable_size(p))) + static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

void sub(void* p)
{
    if (p)
        gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
} // namespace

extern "C" {
void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    add(p);
    return p;
}
void free(void* p)
{
    sub(p);
    __libc_free(p);
}
void* calloc(size_t n, size_t s)
{
    void* p = __libc_calloc(n, s);
    add(p);
    return p;
}
void* realloc(void* old, size_t n)
{
    sub(old);
    void* p = __libc_realloc(old, n);
    add(p ? p : (n ? old : nullptr));
    return p;
}
void* memalign(size_t a, size_t n)
{
    void* p = __libc_memalign(a, n);
    add(p);
    return p;
}
void* aligned_alloc(size_t a, size_t n)
{
    return memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n)
{
    void* p = __libc_memalign(a, n);
    if (!p)
        return 12; // ENOMEM
    add(p);
    *out = p;
    return 0;
}
}

namespace bench {
std::size_t LiveBytes() { return std::size_t(gLive.load()); }
std::size_t PeakBytes() { return std::size_t(gPeak.load()); }
void ResetPeak() { gPeak.store(gLive.load()); }
}
