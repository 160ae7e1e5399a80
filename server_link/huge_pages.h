#pragma once
// Large buffers asked to lie in huge pages where the system has them (Linux's
// transparent huge pages): far fewer page faults while they are filled. Where it
// has none, the same calls give ordinary memory and change nothing.

#include <cstddef>

inline constexpr std::size_t HugePageSize = 2u << 20;

// Asks for huge pages for [start, start + bytes), both on a HugePageSize boundary.
void AdviseHugePages(void* start, std::size_t bytes);

// `bytes` (a multiple of HugePageSize) aligned to a huge page where that matters;
// std::free releases it. nullptr when there is no memory.
void* AllocateHugePageAligned(std::size_t bytes);
