// The page texts: the two title lines and the seven members' details, in the order of the logos.
#include "parts/memberlist/member_page.h"

namespace memberlist {

const std::string_view kTitleGroup = "The members of Zorven crew";
const std::string_view kTitleEvent = "Shown at Kilowatt in 1995";

// Fields: age (2), job (23), groups (14), hobbies (20), more (19) and its second line (24), the
// longest texts each field may take and still keep clear of the captions.
const std::array<MemberRecord, kMembers> MemberList = {{
    {{"19", "Code: loader and tunnel", "Zorven", "Coffee, late nights", "Writes in assembler",
      "and dreams in hex"}},
    {{"21", "Graphics and palettes", "Zorven, Lumen", "Oil paint, comics", "Spent a week on one",
      "palette and regrets none"}},
    {{"17", "Code: 3D objects", "Zorven", "Maths, skateboards", "Sorts everything",
      "back to front"}},
    {{"20", "Music (no room for it)", "Zorven, Tonal", "Synths, long walks", "Hums in every",
      "meeting"}},
    {{"23", "Graphics: the island", "Zorven, Pixel", "Maps, hiking, clouds", "Paints by numbers",
      ""}},
    {{"18", "Tools and the packer", "Zorven", "Soldering, chess", "Built the tools",
      "that built the show"}},
    {{"22", "Organising, snacks", "Zorven, Orga94", "Trains, timetables", "Keeps us all fed",
      "and on time, mostly"}},
}};

}  // namespace memberlist
