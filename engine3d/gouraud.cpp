// The three Gouraud fillers: one edge walk, three pixel rules.
#include "engine3d/gouraud.h"

#include "engine3d/gouraud_fill.h"
#include "engine3d/gouraud_fill_avx2.h"

namespace engine3d {
namespace detail {
namespace {

bool gPortableOnly = false;

// The walks read the corners from memory, each field where it was written: a call of the
// fillers hands its three on by reference. Handed on by value, a corner's six bytes would be
// unpacked and packed again on the way, at times through the stack in pieces that the
// processor cannot forward to a read of the whole, which holds every triangle up until the
// one before has finished.
#if ZORVEN_X86_VECTORS
template <class PixelRule>
ENGINE3D_AVX2 void FillAvx2(std::uint8_t* frame, const GouraudCorner& p0, const GouraudCorner& p1,
                            const GouraudCorner& p2) {
    GouraudFillAvx2(frame, p0, p1, p2, PixelRule{});
}
#endif

template <class PixelRule>
void FillPortable(std::uint8_t* frame, const GouraudCorner& p0, const GouraudCorner& p1,
                  const GouraudCorner& p2) {
    GouraudFill(frame, p0, p1, p2, PixelRule{});
}

template <class PixelRule>
void Fill(std::uint8_t* frame, const GouraudCorner& p0, const GouraudCorner& p1,
          const GouraudCorner& p2) {
#if ZORVEN_X86_VECTORS
    if (WideVectors()) {
        FillAvx2<PixelRule>(frame, p0, p1, p2);
        return;
    }
#endif
    FillPortable<PixelRule>(frame, p0, p1, p2);
}

#if ZORVEN_X86_VECTORS
template <class PixelRule>
ENGINE3D_AVX2 void FillAllAvx2(std::uint8_t* frame, const GouraudCorner* corners,
                               std::size_t count) {
    for (const GouraudCorner* end = corners + 3 * count; corners != end; corners += 3) {
        GouraudFillAvx2(frame, corners[0], corners[1], corners[2], PixelRule{});
    }
}
#endif

template <class PixelRule>
void FillAllPortable(std::uint8_t* frame, const GouraudCorner* corners, std::size_t count) {
    for (const GouraudCorner* end = corners + 3 * count; corners != end; corners += 3) {
        GouraudFill(frame, corners[0], corners[1], corners[2], PixelRule{});
    }
}

}  // namespace

bool WideVectors() {
#if ZORVEN_X86_VECTORS
    // The features are read here, whatever ran before (static start-up included).
    static const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return kHasAvx2 && !gPortableOnly;
#else
    return false;
#endif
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

void GouraudTriangles(std::uint8_t* frame, const GouraudCorner* corners, std::size_t count) {
#if ZORVEN_X86_VECTORS
    if (detail::WideVectors()) {
        detail::FillAllAvx2<detail::WriteShade>(frame, corners, count);
        return;
    }
#endif
    detail::FillAllPortable<detail::WriteShade>(frame, corners, count);
}

}  // namespace engine3d
