// Relief for lettering and emblems: a height field raised from a mask (bevelled edges, a
// rounded or flat top), its surface normals, and reflections of an environment for metal.
#pragma once

#include <functional>

#include "assets/lib/image.h"
#include "assets/lib/render3d.h"

namespace assets {

// Euclidean distance in pixels from each pixel inside the mask (value >= 0.5) to the nearest
// pixel outside it; 0 outside.
Field DistanceInside(const Field& mask);

// A bevelled height 0..1: rising over `bevel` pixels from the mask's edge, flat above; `round`
// makes the bevel a quarter circle instead of a straight slope. The mask's soft edge is kept.
Field BevelHeight(const Field& mask, double bevel, bool round = true);

// The unit surface normal of a height field scaled by `depth` pixels (x right, y down, z toward
// the viewer is negative, matching Vec3's screen orientation).
Vec3 NormalAt(const Field& height, int x, int y, double depth);

// Chrome: the reflection of an environment seen in the surface. The view looks down the z axis;
// the reflected ray's vertical component picks a colour from `environment` (0 = straight up,
// 1 = straight down), moved by `shift` (lettering often runs the horizon across its height),
// and a highlight from the light direction is added.
Colour Chrome(const Vec3& normal, const std::vector<ColourStop>& environment, const Vec3& light,
              double shift = 0, double shininess = 40, double highlight = 0.8);

// Euclidean distance in pixels from each pixel outside the mask to the mask; 0 inside.
Field DistanceOutside(const Field& mask);

}  // namespace assets
