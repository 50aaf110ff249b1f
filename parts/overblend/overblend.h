// OVERBLND: two copies of a 16-colour picture orbiting and blending through a palette of
// gradients; a white flash, a fade to pink, a fade to black.
#pragma once

#include <cstdint>

namespace overblend {

// The part's buffers, 64,000 bytes each from the part's heap.
extern std::uint8_t* MaskBuffer;     // the picture times 16: value v is gradient block v
extern std::uint8_t* PictureBuffer;  // the picture as loaded, values 0..15
extern std::uint8_t* FrameBuffer;    // the frame being composed

// The orbit: b and c index the orbit tables modulo 256; c counts in 16 bits.
extern std::uint8_t OrbitB;
extern std::uint16_t OrbitC;
extern std::int16_t FadeStep;  // the fader's step

// The whole sequence, from the mode set to the released buffers and the cleared screen: 153
// frames that nothing paces, 201 from a white flash (the first 22 paced by their fade step),
// 65 into pink and 65 fade steps to black without drawing. partlib::InitLibrary must have run;
// the caller ends the program afterwards.
void PlayOverblendShow();

}  // namespace overblend
