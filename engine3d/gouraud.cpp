// The three Gouraud fillers: one edge walk, three pixel rules.
#include "engine3d/gouraud.h"

#include "engine3d/gouraud_fill.h"
#include "engine3d/gouraud_fill_avx2.h"

namespace engine3d {
namespace detail {
namespace {

bool gPortableOnly = false;

template <class PixelRule>
ENGINE3D_AVX2 void FillAvx2(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1,
                            GouraudCorner p2) {
    GouraudFillAvx2(frame, p0, p1, p2, PixelRule{});
}

template <class PixelRule>
void Fill(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    if (WideVectors()) {
        FillAvx2<PixelRule>(frame, p0, p1, p2);
    } else {
        GouraudFill(frame, p0, p1, p2, PixelRule{});
    }
}

}  // namespace

bool WideVectors() {
    // The features are read here, whatever ran before (static start-up included).
    static const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return kHasAvx2 && !gPortableOnly;
}

}  // namespace detail

void LimitToPortableVectors(bool portable) {
    detail::gPortableOnly = portable;
}

void GouraudTriangle(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    detail::Fill<detail::WriteShade>(frame, p0, p1, p2);
}

void GouraudTriangleClip(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1,
                         GouraudCorner p2) {
    detail::Fill<detail::WriteShade>(frame, p0, p1, p2);
}

void GouraudTriangleAdd(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    detail::Fill<detail::AddShadeSaturated>(frame, p0, p1, p2);
}

}  // namespace engine3d
