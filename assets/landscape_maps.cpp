// The landscape's height map ("landscp2.pcx") and colour map ("landscp.pcx").
#include "assets/asset.h"
#include "assets/landscape_terrain.h"
#include "assets/lib/pcx.h"

namespace assets::landscape {
namespace {

Bytes MakeHeightMap() {
    return WritePcx(kMapWidth, kMapHeight, HeightField(), TerrainPalette());
}
Bytes MakeColourMap() {
    return WritePcx(kMapWidth, kMapHeight, ColourField(), TerrainPalette());
}

}  // namespace
}  // namespace assets::landscape

ZORVEN_ASSET("LANDSCP2.PCX", assets::landscape::MakeHeightMap);
ZORVEN_ASSET("LANDSCP.PCX", assets::landscape::MakeColourMap);
