#pragma once

// Counts the bytes the process holds on the heap (malloc and friends are
// wrapped for the whole program), with a resettable high-water mark.

#include <cstddef>

namespace bench {
std::size_t LiveBytes();
std::size_t PeakBytes();
// Sets the high-water mark to the current live bytes.
void ResetPeak();
}
