#include "server_link/huge_pages.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>

void AdviseHugePages(void* start, std::size_t bytes) { madvise(start, bytes, MADV_HUGEPAGE); }

void* AllocateHugePageAligned(std::size_t bytes) { return std::aligned_alloc(HugePageSize, bytes); }

#else
// Windows gives large pages only to a privileged user, with memory of its own kind.

void AdviseHugePages(void*, std::size_t) { }

void* AllocateHugePageAligned(std::size_t bytes) { return std::malloc(bytes); }

#endif
