// The shipped container's entries, in directory order: launcher, data files, part programs,
// playlist.
#pragma once

#include <array>
#include <string_view>

namespace container {

constexpr std::string_view kContainerName = "ZORVEN.EXE";
constexpr std::string_view kLauncherEntry = "KELPRUN.EXE";
constexpr std::string_view kPlaylistEntry = "ZORVEN_Q.RUN";

// Entries 1-30: the show's data files.
constexpr std::array<std::string_view, 30> kDataEntries = {
    "NAME.PCX",     "LOGO01.PCX",   "LOGO03.PCX", "PRESENT.PCX", "XCOORD.PCX",  "YCOORD.PCX",
    "BRUK2.PCX",    "CHRMFACE.P3D", "SUN.PCX",    "DONUT.P3D",   "LAND.MOV",    "LANDSCP.PCX",
    "LANDSCP2.PCX", "LOGO04.PCX",   "LOGO05.PCX", "PATTERN.PCX", "NORMAL.FNT",  "TEST.001",
    "TEST.002",     "TEST.003",     "TEST.004",   "TEST.005",    "TEST.006",    "TEST.007",
    "FONT.PCX",     "TEST1701.PCX", "MEMBER.PCX", "SMARTY.P3D",  "PLOVIK2.PCX", "DEMOTXT.TXT",
};

// Entries 31-39: the part programs, in playlist order.
constexpr std::array<std::string_view, 9> kPartEntries = {
    "ANFANG.EXE",  "TUNNEL6.EXE", "3DENG5.EXE",   "SMARTY3D.EXE", "OVERBLND.EXE",
    "LANDSCP.EXE", "FIRE7.EXE",   "FILLENV1.EXE", "FAHNE.EXE",
};

}  // namespace container
