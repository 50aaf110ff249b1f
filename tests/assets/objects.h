// The object entries read strictly by the P3D format's rules, and the polygon engine's
// arithmetic that the object checks run them through.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "assets/asset.h"

namespace assets_test {

struct P3d {
    int vertexCount = 0, faceCount = 0, texFlag = -1;
    std::vector<std::array<int, 3>> vertices;  // x, y, z
    std::vector<std::array<int, 4>> faces;     // a, b, c, shade
    std::vector<std::array<int, 2>> tex;       // u, v
    std::vector<std::array<int, 17>> lists;    // count and 16 face numbers
    bool sizeMatches = false;                  // the file is exactly as long as its counts say
};
P3d ReadP3d(const assets::Bytes& bytes);

// What is wrong with an object's faces and vertex lists, empty when nothing is: faces name
// existing vertices and no vertex twice, each list's count is the number of faces using the
// vertex (1..16), followed by those faces' 1-based numbers ascending and zeros after them.
std::string ObjectProblems(const P3d& o);

// The polygon engine's tables: entry i is sin(i degrees) * 128 (cos), rounded.
int SinTab(int degrees);
int CosTab(int degrees);
// The engine's m(p, t): the product as a 16-bit value, divided by 128 truncating toward zero.
int Mul128(int p, int t);
// ProjectPoint: column and row of a point, products as 16-bit values, z = 0 taken as 1.
std::array<int, 2> Project(int x, int y, int z);

}  // namespace assets_test
