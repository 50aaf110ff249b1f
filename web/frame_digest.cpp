// The retrace digest, the same code in the Linux reference tool and in the page's launcher.
#include "web/frame_digest.h"

#include <cstddef>

namespace web {

namespace {

class Fnv1a {
  public:
    void Add(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
    }
    void Add(std::uint8_t byte) { Add(&byte, 1); }
    std::uint64_t Value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t FrameDigest(const machine::SharedState& s) {
    Fnv1a h;
    h.Add(s.pc.videoMode);
    h.Add(s.pc.displayEnabled);
    h.Add(s.pc.crtcMaxScanLine);
    h.Add(s.pc.dac.reg, sizeof s.pc.dac.reg);
    if (s.pc.videoMode == machine::kModeGraphics) {
        h.Add(s.pc.video, machine::kScreenSize);
    } else {
        // Each cell little-endian, character then attribute, whatever the host's byte order.
        for (std::uint16_t cell : s.pc.text.cells) {
            h.Add(static_cast<std::uint8_t>(cell & 0xFF));
            h.Add(static_cast<std::uint8_t>(cell >> 8));
        }
        h.Add(s.pc.text.cursorRow);
        h.Add(s.pc.text.cursorColumn);
    }
    return h.Value();
}

}  // namespace web
