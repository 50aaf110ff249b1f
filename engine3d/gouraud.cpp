// The three Gouraud fillers: one edge walk, three pixel rules.
#include "engine3d/gouraud.h"

#include "engine3d/gouraud_fill.h"

namespace engine3d {
namespace {

struct WriteShade {
    std::uint8_t operator()(std::uint8_t, std::uint8_t shade) const { return shade; }
};

struct AddShadeSaturated {
    std::uint8_t operator()(std::uint8_t old, std::uint8_t shade) const {
        const unsigned sum = unsigned{old} + shade;  // a carry out of 8 bits saturates
        return static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    }
};

}  // namespace

void GouraudTriangle(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    detail::GouraudFill(frame, p0, p1, p2, WriteShade{});
}

void GouraudTriangleClip(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1,
                         GouraudCorner p2) {
    detail::GouraudFill(frame, p0, p1, p2, WriteShade{});
}

void GouraudTriangleAdd(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    detail::GouraudFill(frame, p0, p1, p2, AddShadeSaturated{});
}

}  // namespace engine3d
