// A retrace's digest: 64 bits that differ when anything a person could see of it differs.
#pragma once

#include <cstdint>

#include "machine/state.h"

namespace web {

// FNV-1a over the video mode, the display's on/off, CRTC register 9, the 768 DAC values and then
// the Screen (mode 13h) or the text screen's cells and cursor (any other mode). Two runs of the
// show whose digests agree at every retrace showed the same frames.
std::uint64_t FrameDigest(const machine::SharedState& s);

}  // namespace web
