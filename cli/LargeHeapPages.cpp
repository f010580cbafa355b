// A merge touches several MiB of fresh heap (decoded object streams, the
// cross-reference tables, per-object records). Faulting that in 4 KiB pages
// costs more than the work done in them, above all on virtual machines, so
// the heap is grown once by a large step advised for transparent huge pages.
// The kernel still decides: with huge pages off, or none free, nothing changes
// but a larger address range reserved for the heap.
#include "LargeHeapPages.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__linux__) && defined(__GLIBC__)

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr size_t kMiB = 1024 * 1024;
// Address range the heap grows by at each step.
constexpr size_t kHeapStep = 32 * kMiB;
// Blocks below this come from the heap too, so they share its large pages.
constexpr size_t kMmapThreshold = 32 * kMiB;
// Free memory at the top of the heap is kept up to this, not returned.
constexpr size_t kTrimThreshold = 128 * kMiB;
// The settings are left alone when the data or address-space limit is lower:
// growing in large steps could then fail where small steps would not.
constexpr rlim_t kLeastLimit = 1024 * kMiB;
constexpr uintptr_t kHugePage = 2 * kMiB;

bool limitAllows(int resource)
{
    struct rlimit limit;
    return getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           limit.rlim_cur >= kLeastLimit;
}

} // namespace

void useLargeHeapPages()
{
    if (!limitAllows(RLIMIT_DATA) || !limitAllows(RLIMIT_AS)) {
        return;
    }
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
    mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
    // One block larger than what is left at the top makes the heap grow now
    // by the whole step; the range it grew by is what gets the advice.
    uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* volatile probe = std::malloc(256 * 1024);
    uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = after & ~(kHugePage - 1);
    if (probe != nullptr && end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    std::free(probe);
}

#else

void useLargeHeapPages() {}

#endif
