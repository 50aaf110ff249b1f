// The zoom runs of the logo scenes: each zoom bounces between its two limits.
#include "parts/intro/intro_motion.h"

namespace intro {

void AdvanceIntroMotion(IntroMotion& motion) {
    motion.angle = static_cast<std::uint16_t>(motion.angle + 4);
    motion.Zl = static_cast<std::uint16_t>(motion.ZlUp ? motion.Zl + 6 : motion.Zl - 6);
    motion.Zp = static_cast<std::int16_t>(motion.ZpUp ? motion.Zp + 3 : motion.Zp - 3);
    if (motion.Zp < 10) motion.ZpUp = true;
    if (motion.Zp > 324) motion.ZpUp = false;
    if (motion.Zl < 30) motion.ZlUp = true;
    if (motion.Zl > 512) motion.ZlUp = false;
}

}  // namespace intro
