// The two 3D object parts: a rotating torus (3DENG5) and a rotating object drawn translucent,
// solid and with trails (SMARTY3D). One program with two scene lists.
#pragma once

#include <cstdint>

#include "engine3d/object.h"
#include "engine3d/p3d.h"

namespace objects {

// The part's tables and buffers.
extern engine3d::P3dObject Object;
extern engine3d::ObjectTables Tables;
extern std::uint8_t* FrameBuffer;  // 64,000 bytes from the part's heap
extern std::uint16_t ObjectAngle;  // whole degrees, 0..359, 4 more after every frame
extern std::int16_t FadeStep;      // the fader's step, 0..64 while a fade runs

// The colour ramp the shades index: entry i is (i div 4, i div 6, 0), then entries 240..255
// become (58 + j div 3, 40 + j div 2, 2j) for j = 0..15. Written with SetColor, in that order.
void SetObjectPalette();

// Every byte of the buffer becomes b - 20, or 0 when b < 20.
void DecayFrameBuffer(std::uint8_t* buf);

// The whole sequence of a part, from the clear text screen to the released frame buffer.
// partlib::InitLibrary must have run; the caller ends the program afterwards.
void PlayDonutShow();   // 3DENG5: 176 frames
void PlaySmartyShow();  // SMARTY3D: 268 frames

}  // namespace objects
