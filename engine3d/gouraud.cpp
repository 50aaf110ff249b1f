// The three Gouraud fillers: one edge walk, three pixel rules.
#include "engine3d/gouraud.h"

#include <atomic>

#include "engine3d/gouraud_fill.h"
#include "engine3d/gouraud_fill_avx2.h"

namespace engine3d {
namespace detail {
namespace {

bool gPortableOnly = false;

using Filler = void (*)(std::uint8_t*, GouraudCorner, GouraudCorner, GouraudCorner);

template <class PixelRule>
ENGINE3D_AVX2 void FillAvx2(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1,
                            GouraudCorner p2) {
    GouraudFillAvx2(frame, p0, p1, p2, PixelRule{});
}

template <class PixelRule>
void FillPortable(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    GouraudFill(frame, p0, p1, p2, PixelRule{});
}

template <class PixelRule>
ENGINE3D_AVX2 void FillAllAvx2(std::uint8_t* frame, const GouraudCorner* corners,
                               std::size_t count) {
    for (const GouraudCorner* end = corners + 3 * count; corners != end; corners += 3) {
        GouraudFillAvx2(frame, corners[0], corners[1], corners[2], PixelRule{});
    }
}

template <class PixelRule>
void FillAllPortable(std::uint8_t* frame, const GouraudCorner* corners, std::size_t count) {
    for (const GouraudCorner* end = corners + 3 * count; corners != end; corners += 3) {
        GouraudFill(frame, corners[0], corners[1], corners[2], PixelRule{});
    }
}

template <class PixelRule>
void FirstFill(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2);

// The walk each pixel rule takes, chosen at its first triangle (and again when the vector
// paths are limited). A call goes straight through the pointer: a test of the processor on
// the way would make every call save its corners on the stack and read them back, which
// costs more than a small triangle's walk.
template <class PixelRule>
std::atomic<Filler> gFiller{FirstFill<PixelRule>};

void ChooseFillers() {
    const bool wide = WideVectors();
    gFiller<WriteShade>.store(wide ? FillAvx2<WriteShade> : FillPortable<WriteShade>,
                              std::memory_order_relaxed);
    gFiller<AddShadeSaturated>.store(
        wide ? FillAvx2<AddShadeSaturated> : FillPortable<AddShadeSaturated>,
        std::memory_order_relaxed);
}

template <class PixelRule>
void FirstFill(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    ChooseFillers();
    gFiller<PixelRule>.load(std::memory_order_relaxed)(frame, p0, p1, p2);
}

template <class PixelRule>
void Fill(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2) {
    gFiller<PixelRule>.load(std::memory_order_relaxed)(frame, p0, p1, p2);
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
    detail::ChooseFillers();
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
    if (detail::WideVectors()) {
        detail::FillAllAvx2<detail::WriteShade>(frame, corners, count);
    } else {
        detail::FillAllPortable<detail::WriteShade>(frame, corners, count);
    }
}

}  // namespace engine3d
