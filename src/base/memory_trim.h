// Giving freed heap memory back to the system after large, short-lived work.
#pragma once

#include <chrono>
#include <cstdint>

namespace corvane {

// glibc keeps the pages it freed mapped: after a large answer or a whole reload of the lists the
// program's resident memory stays at its high-water mark and creeps up as the heap fragments. A
// request trims the heap once no other request came for `kMemoryTrimQuiet`, or at the latest
// `kMemoryTrimLatest` after the first request not yet served, on a thread of its own, so no call
// waits for it (a trim of a 100 MiB heap takes a few milliseconds).
void RequestMemoryTrim();

inline constexpr std::chrono::milliseconds kMemoryTrimQuiet{500};
inline constexpr std::chrono::milliseconds kMemoryTrimLatest{3000};

// How many trims ran since the program started (for tests).
std::uint64_t MemoryTrims();

}  // namespace corvane
