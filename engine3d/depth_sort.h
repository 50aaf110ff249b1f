// The depth sort's exchanges, for those who must check them one by one.
#pragma once

#include <span>
#include <vector>

#include "engine3d/p3d.h"

namespace engine3d {

// One exchange of the sort: the keys (and face records) at positions i < j changed places.
struct SortExchange {
    int i, j;
    bool operator==(const SortExchange&) const = default;
};

// SortFaces, writing down every exchange in the order it is made.
void SortFaces(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi,
               std::vector<SortExchange>& exchanges);

}  // namespace engine3d
