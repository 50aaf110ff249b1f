// The flag part's check of free memory, made before it allocates anything.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flag {

// The part's buffers besides the text: FlagFrame, GlyphSheet, ScrollSheet, FlagVertex,
// FlagRest and FlagTriangle.
constexpr std::size_t kBuffersNeeded = 64000 + 32000 + 64000 + 3120 + 3120 + 7600;  // 173,840

// Whether the largest free heap block holds textSize + kBuffersNeeded bytes. textSize is the
// text entry's size as the directory gives it (-1 when the entry is missing).
bool EnoughMemory(std::int32_t textSize);

}  // namespace flag
