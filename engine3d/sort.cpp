// The depth sort: Hoare quicksort of the face order by depth key.
#include <cassert>
#include <utility>

#include "engine3d/object.h"

namespace engine3d {
namespace {

// Hoare partition with the first key as pivot; returns j with lo <= j < hi such that every key
// in lo..j is <= every key in j+1..hi.
int Partition(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi) {
    const std::int16_t pivot = depthKey[lo];
    int i = lo - 1;
    int j = hi + 1;
    for (;;) {
        do {
            ++i;
        } while (depthKey[i] < pivot);
        do {
            --j;
        } while (depthKey[j] > pivot);
        if (i >= j) return j;
        std::swap(depthKey[i], depthKey[j]);
        std::swap(faceOrder[i], faceOrder[j]);
    }
}

}  // namespace

void SortFaces(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi) {
    assert(lo >= 0 && (hi < lo || (static_cast<std::size_t>(hi) < faceOrder.size() &&
                                   static_cast<std::size_t>(hi) < depthKey.size())) &&
           "SortFaces: range outside the tables");
    // The two sides of a partition are disjoint, so sorting them in either order performs the
    // same exchanges on each; recursing into the smaller one and looping on the larger keeps
    // the stack shallow on the nearly sorted orders that every frame hands in.
    while (lo < hi) {
        const int p = Partition(faceOrder, depthKey, lo, hi);
        if (p - lo < hi - p) {
            SortFaces(faceOrder, depthKey, lo, p);
            lo = p + 1;
        } else {
            SortFaces(faceOrder, depthKey, p + 1, hi);
            hi = p;
        }
    }
}

}  // namespace engine3d
