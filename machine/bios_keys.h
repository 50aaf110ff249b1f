// The keyboard BIOS's key codes: each key of the PC's US keyboard, alone and with Shift, Ctrl, Alt.
//
// A BIOS key code is the set-1 scan code in the high byte and the ASCII character in the low
// byte (0 for keys without one), as INT 16h AH=00h returns it. The layout is the US one, as the
// BIOS has it without a keyboard driver.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

enum class BiosKeyKind : std::uint8_t {
    Plain,   // Shift picks the shifted code
    Letter,  // Caps Lock inverts Shift
    Keypad,  // Num Lock inverts Shift; the "shift" code is the digit
};

struct BiosKey {
    // The key's name: the character it types unshifted for the keys of the four character
    // rows (a, 1, [, ...), else a word (enter, f1, kp7 for the keypad's 7, home for the grey
    // cursor block's Home, 102nd for the key beside the left Shift on 102-key keyboards).
    const char* name;
    BiosKeyKind kind;
    std::uint16_t normal, shift, ctrl, alt;  // 0: the BIOS gives no code for this combination
};

// The grey cursor block and keypad Enter and slash give the codes of their keypad twins.
inline constexpr BiosKey kBiosKeys[] = {
    {"esc", BiosKeyKind::Plain, 0x011B, 0x011B, 0x011B, 0},
    {"1", BiosKeyKind::Plain, 0x0231, 0x0221, 0, 0x7800},
    {"2", BiosKeyKind::Plain, 0x0332, 0x0340, 0x0300, 0x7900},
    {"3", BiosKeyKind::Plain, 0x0433, 0x0423, 0, 0x7A00},
    {"4", BiosKeyKind::Plain, 0x0534, 0x0524, 0, 0x7B00},
    {"5", BiosKeyKind::Plain, 0x0635, 0x0625, 0, 0x7C00},
    {"6", BiosKeyKind::Plain, 0x0736, 0x075E, 0x071E, 0x7D00},
    {"7", BiosKeyKind::Plain, 0x0837, 0x0826, 0, 0x7E00},
    {"8", BiosKeyKind::Plain, 0x0938, 0x092A, 0, 0x7F00},
    {"9", BiosKeyKind::Plain, 0x0A39, 0x0A28, 0, 0x8000},
    {"0", BiosKeyKind::Plain, 0x0B30, 0x0B29, 0, 0x8100},
    {"-", BiosKeyKind::Plain, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {"=", BiosKeyKind::Plain, 0x0D3D, 0x0D2B, 0, 0x8300},
    {"backspace", BiosKeyKind::Plain, 0x0E08, 0x0E08, 0x0E7F, 0},
    {"tab", BiosKeyKind::Plain, 0x0F09, 0x0F00, 0, 0},
    {"q", BiosKeyKind::Letter, 0x1071, 0x1051, 0x1011, 0x1000},
    {"w", BiosKeyKind::Letter, 0x1177, 0x1157, 0x1117, 0x1100},
    {"e", BiosKeyKind::Letter, 0x1265, 0x1245, 0x1205, 0x1200},
    {"r", BiosKeyKind::Letter, 0x1372, 0x1352, 0x1312, 0x1300},
    {"t", BiosKeyKind::Letter, 0x1474, 0x1454, 0x1414, 0x1400},
    {"y", BiosKeyKind::Letter, 0x1579, 0x1559, 0x1519, 0x1500},
    {"u", BiosKeyKind::Letter, 0x1675, 0x1655, 0x1615, 0x1600},
    {"i", BiosKeyKind::Letter, 0x1769, 0x1749, 0x1709, 0x1700},
    {"o", BiosKeyKind::Letter, 0x186F, 0x184F, 0x180F, 0x1800},
    {"p", BiosKeyKind::Letter, 0x1970, 0x1950, 0x1910, 0x1900},
    {"[", BiosKeyKind::Plain, 0x1A5B, 0x1A7B, 0x1A1B, 0},
    {"]", BiosKeyKind::Plain, 0x1B5D, 0x1B7D, 0x1B1D, 0},
    {"enter", BiosKeyKind::Plain, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {"a", BiosKeyKind::Letter, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {"s", BiosKeyKind::Letter, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {"d", BiosKeyKind::Letter, 0x2064, 0x2044, 0x2004, 0x2000},
    {"f", BiosKeyKind::Letter, 0x2166, 0x2146, 0x2106, 0x2100},
    {"g", BiosKeyKind::Letter, 0x2267, 0x2247, 0x2207, 0x2200},
    {"h", BiosKeyKind::Letter, 0x2368, 0x2348, 0x2308, 0x2300},
    {"j", BiosKeyKind::Letter, 0x246A, 0x244A, 0x240A, 0x2400},
    {"k", BiosKeyKind::Letter, 0x256B, 0x254B, 0x250B, 0x2500},
    {"l", BiosKeyKind::Letter, 0x266C, 0x264C, 0x260C, 0x2600},
    {";", BiosKeyKind::Plain, 0x273B, 0x273A, 0, 0},
    {"'", BiosKeyKind::Plain, 0x2827, 0x2822, 0, 0},
    {"`", BiosKeyKind::Plain, 0x2960, 0x297E, 0, 0},
    {"backslash", BiosKeyKind::Plain, 0x2B5C, 0x2B7C, 0x2B1C, 0},
    {"z", BiosKeyKind::Letter, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {"x", BiosKeyKind::Letter, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {"c", BiosKeyKind::Letter, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {"v", BiosKeyKind::Letter, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {"b", BiosKeyKind::Letter, 0x3062, 0x3042, 0x3002, 0x3000},
    {"n", BiosKeyKind::Letter, 0x316E, 0x314E, 0x310E, 0x3100},
    {"m", BiosKeyKind::Letter, 0x326D, 0x324D, 0x320D, 0x3200},
    {",", BiosKeyKind::Plain, 0x332C, 0x333C, 0, 0},
    {".", BiosKeyKind::Plain, 0x342E, 0x343E, 0, 0},
    {"/", BiosKeyKind::Plain, 0x352F, 0x353F, 0, 0},
    {"kp*", BiosKeyKind::Plain, 0x372A, 0x372A, 0, 0},
    {"space", BiosKeyKind::Plain, 0x3920, 0x3920, 0x3920, 0x3920},
    {"f1", BiosKeyKind::Plain, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"f2", BiosKeyKind::Plain, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"f3", BiosKeyKind::Plain, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"f4", BiosKeyKind::Plain, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"f5", BiosKeyKind::Plain, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"f6", BiosKeyKind::Plain, 0x4000, 0x5900, 0x6300, 0x6D00},
    {"f7", BiosKeyKind::Plain, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"f8", BiosKeyKind::Plain, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"f9", BiosKeyKind::Plain, 0x4300, 0x5C00, 0x6600, 0x7000},
    {"f10", BiosKeyKind::Plain, 0x4400, 0x5D00, 0x6700, 0x7100},
    {"f11", BiosKeyKind::Plain, 0x8500, 0x8700, 0x8900, 0x8B00},
    {"f12", BiosKeyKind::Plain, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {"kp7", BiosKeyKind::Keypad, 0x4700, 0x4737, 0x7700, 0},
    {"kp8", BiosKeyKind::Keypad, 0x4800, 0x4838, 0, 0},
    {"kp9", BiosKeyKind::Keypad, 0x4900, 0x4939, 0x8400, 0},
    {"kp-", BiosKeyKind::Plain, 0x4A2D, 0x4A2D, 0, 0},
    {"kp4", BiosKeyKind::Keypad, 0x4B00, 0x4B34, 0x7300, 0},
    {"kp5", BiosKeyKind::Keypad, 0, 0x4C35, 0, 0},
    {"kp6", BiosKeyKind::Keypad, 0x4D00, 0x4D36, 0x7400, 0},
    {"kp+", BiosKeyKind::Plain, 0x4E2B, 0x4E2B, 0, 0},
    {"kp1", BiosKeyKind::Keypad, 0x4F00, 0x4F31, 0x7500, 0},
    {"kp2", BiosKeyKind::Keypad, 0x5000, 0x5032, 0, 0},
    {"kp3", BiosKeyKind::Keypad, 0x5100, 0x5133, 0x7600, 0},
    {"kp0", BiosKeyKind::Keypad, 0x5200, 0x5230, 0, 0},
    {"kp.", BiosKeyKind::Keypad, 0x5300, 0x532E, 0, 0},
    {"kpenter", BiosKeyKind::Plain, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {"kp/", BiosKeyKind::Plain, 0x352F, 0x352F, 0, 0},
    {"home", BiosKeyKind::Plain, 0x4700, 0x4700, 0x7700, 0},
    {"up", BiosKeyKind::Plain, 0x4800, 0x4800, 0, 0},
    {"pgup", BiosKeyKind::Plain, 0x4900, 0x4900, 0x8400, 0},
    {"left", BiosKeyKind::Plain, 0x4B00, 0x4B00, 0x7300, 0},
    {"right", BiosKeyKind::Plain, 0x4D00, 0x4D00, 0x7400, 0},
    {"end", BiosKeyKind::Plain, 0x4F00, 0x4F00, 0x7500, 0},
    {"down", BiosKeyKind::Plain, 0x5000, 0x5000, 0, 0},
    {"pgdn", BiosKeyKind::Plain, 0x5100, 0x5100, 0x7600, 0},
    {"ins", BiosKeyKind::Plain, 0x5200, 0x5200, 0, 0},
    {"del", BiosKeyKind::Plain, 0x5300, 0x5300, 0, 0},
    {"102nd", BiosKeyKind::Plain, 0x565C, 0x567C, 0, 0},
};

// The key of that name (lower case), or nullptr.
constexpr const BiosKey* FindBiosKey(std::string_view name) {
    for (const BiosKey& key : kBiosKeys)
        if (name == key.name) return &key;
    return nullptr;
}

// The key of a name known to be in the table: a name that is not stops the compilation where
// it is used in a constant expression.
// (The table is walked here rather than through FindBiosKey: the sanitizer build's compiler does
// not take a pointer's comparison with nullptr as a constant expression.)
consteval const BiosKey& BiosKeyNamed(std::string_view name) {
    for (const BiosKey& key : kBiosKeys)
        if (name == key.name) return key;
    throw "no key of that name";
}

}  // namespace machine
