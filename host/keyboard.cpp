// The keyboard BIOS's key codes for each key, with the Shift, Ctrl and Alt variants.
#include "host/keyboard.h"

namespace host {

namespace {

// Translates an SDL key and its modifier state into the 16-bit code a BIOS keyboard read would
// return. Each key has one table row with four ready-made codes, and its Kind says which lock key,
// if any, affects it. BiosKeyCode finds the row by scancode, picks one of the four codes from the
// modifiers, and turns a zero entry into "no code". Nothing is remembered between calls, so the
// result depends on the arguments alone.
enum class Kind : std::uint8_t {
    // Neither lock key matters here: the 1 key with Caps Lock on still gives 0x0231.
    Plain,   // Shift picks the shifted code
    // For Q, Caps Lock alone gives 0x1051 ("Q"), and Caps Lock with Shift gives 0x1071 ("q")
    // again.
    Letter,  // Caps Lock inverts Shift
    // For keypad 7, Num Lock off gives 0x4700 (Home), on gives 0x4737 ("7"), and on with Shift
    // gives 0x4700 again.
    Keypad,  // Num Lock inverts Shift; the "shift" code is the digit
};

// One row of the table. The codes are stored whole, not computed, because the Ctrl, Alt and
// function key codes follow no single formula: F1 goes from 0x3B00 to 0x5400 with Shift, while Q
// keeps 0x10 as its high byte throughout.
struct KeyCodes {
    // SDL scancodes name the physical key, not the character of the user's layout, so the codes in
    // a row are those of a US keyboard whatever layout is active.
    SDL_Scancode scancode;
    Kind kind;
    // Only a code that is zero as a whole means "none". A zero low byte alone is a real code
    // without a character, such as 0x0300 for Ctrl+2.
    std::uint16_t normal, shift, ctrl, alt;  // 0: the BIOS gives no code for this combination
};

// Codes as INT 16h AH=00h returns them (scan code << 8 | ASCII). The grey cursor block and
// keypad Enter and slash give the codes of their keypad twins.
constexpr KeyCodes kKeys[] = {
    {SDL_SCANCODE_ESCAPE, Kind::Plain, 0x011B, 0x011B, 0x011B, 0},
    {SDL_SCANCODE_1, Kind::Plain, 0x0231, 0x0221, 0, 0x7800},
    {SDL_SCANCODE_2, Kind::Plain, 0x0332, 0x0340, 0x0300, 0x7900},
    {SDL_SCANCODE_3, Kind::Plain, 0x0433, 0x0423, 0, 0x7A00},
    {SDL_SCANCODE_4, Kind::Plain, 0x0534, 0x0524, 0, 0x7B00},
    {SDL_SCANCODE_5, Kind::Plain, 0x0635, 0x0625, 0, 0x7C00},
    {SDL_SCANCODE_6, Kind::Plain, 0x0736, 0x075E, 0x071E, 0x7D00},
    {SDL_SCANCODE_7, Kind::Plain, 0x0837, 0x0826, 0, 0x7E00},
    {SDL_SCANCODE_8, Kind::Plain, 0x0938, 0x092A, 0, 0x7F00},
    {SDL_SCANCODE_9, Kind::Plain, 0x0A39, 0x0A28, 0, 0x8000},
    {SDL_SCANCODE_0, Kind::Plain, 0x0B30, 0x0B29, 0, 0x8100},
    {SDL_SCANCODE_MINUS, Kind::Plain, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {SDL_SCANCODE_EQUALS, Kind::Plain, 0x0D3D, 0x0D2B, 0, 0x8300},
    {SDL_SCANCODE_BACKSPACE, Kind::Plain, 0x0E08, 0x0E08, 0x0E7F, 0},
    {SDL_SCANCODE_TAB, Kind::Plain, 0x0F09, 0x0F00, 0, 0},
    {SDL_SCANCODE_Q, Kind::Letter, 0x1071, 0x1051, 0x1011, 0x1000},
    {SDL_SCANCODE_W, Kind::Letter, 0x1177, 0x1157, 0x1117, 0x1100},
    {SDL_SCANCODE_E, Kind::Letter, 0x1265, 0x1245, 0x1205, 0x1200},
    {SDL_SCANCODE_R, Kind::Letter, 0x1372, 0x1352, 0x1312, 0x1300},
    {SDL_SCANCODE_T, Kind::Letter, 0x1474, 0x1454, 0x1414, 0x1400},
    {SDL_SCANCODE_Y, Kind::Letter, 0x1579, 0x1559, 0x1519, 0x1500},
    {SDL_SCANCODE_U, Kind::Letter, 0x1675, 0x1655, 0x1615, 0x1600},
    {SDL_SCANCODE_I, Kind::Letter, 0x1769, 0x1749, 0x1709, 0x1700},
    {SDL_SCANCODE_O, Kind::Letter, 0x186F, 0x184F, 0x180F, 0x1800},
    {SDL_SCANCODE_P, Kind::Letter, 0x1970, 0x1950, 0x1910, 0x1900},
    {SDL_SCANCODE_LEFTBRACKET, Kind::Plain, 0x1A5B, 0x1A7B, 0x1A1B, 0},
    {SDL_SCANCODE_RIGHTBRACKET, Kind::Plain, 0x1B5D, 0x1B7D, 0x1B1D, 0},
    {SDL_SCANCODE_RETURN, Kind::Plain, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {SDL_SCANCODE_A, Kind::Letter, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {SDL_SCANCODE_S, Kind::Letter, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {SDL_SCANCODE_D, Kind::Letter, 0x2064, 0x2044, 0x2004, 0x2000},
    {SDL_SCANCODE_F, Kind::Letter, 0x2166, 0x2146, 0x2106, 0x2100},
    {SDL_SCANCODE_G, Kind::Letter, 0x2267, 0x2247, 0x2207, 0x2200},
    {SDL_SCANCODE_H, Kind::Letter, 0x2368, 0x2348, 0x2308, 0x2300},
    {SDL_SCANCODE_J, Kind::Letter, 0x246A, 0x244A, 0x240A, 0x2400},
    {SDL_SCANCODE_K, Kind::Letter, 0x256B, 0x254B, 0x250B, 0x2500},
    {SDL_SCANCODE_L, Kind::Letter, 0x266C, 0x264C, 0x260C, 0x2600},
    {SDL_SCANCODE_SEMICOLON, Kind::Plain, 0x273B, 0x273A, 0, 0},
    {SDL_SCANCODE_APOSTROPHE, Kind::Plain, 0x2827, 0x2822, 0, 0},
    {SDL_SCANCODE_GRAVE, Kind::Plain, 0x2960, 0x297E, 0, 0},
    {SDL_SCANCODE_BACKSLASH, Kind::Plain, 0x2B5C, 0x2B7C, 0x2B1C, 0},
    {SDL_SCANCODE_Z, Kind::Letter, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {SDL_SCANCODE_X, Kind::Letter, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {SDL_SCANCODE_C, Kind::Letter, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {SDL_SCANCODE_V, Kind::Letter, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {SDL_SCANCODE_B, Kind::Letter, 0x3062, 0x3042, 0x3002, 0x3000},
    {SDL_SCANCODE_N, Kind::Letter, 0x316E, 0x314E, 0x310E, 0x3100},
    {SDL_SCANCODE_M, Kind::Letter, 0x326D, 0x324D, 0x320D, 0x3200},
    {SDL_SCANCODE_COMMA, Kind::Plain, 0x332C, 0x333C, 0, 0},
    {SDL_SCANCODE_PERIOD, Kind::Plain, 0x342E, 0x343E, 0, 0},
    {SDL_SCANCODE_SLASH, Kind::Plain, 0x352F, 0x353F, 0, 0},
    {SDL_SCANCODE_KP_MULTIPLY, Kind::Plain, 0x372A, 0x372A, 0, 0},
    {SDL_SCANCODE_SPACE, Kind::Plain, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_F1, Kind::Plain, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {SDL_SCANCODE_F2, Kind::Plain, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SDL_SCANCODE_F3, Kind::Plain, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {SDL_SCANCODE_F4, Kind::Plain, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SDL_SCANCODE_F5, Kind::Plain, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {SDL_SCANCODE_F6, Kind::Plain, 0x4000, 0x5900, 0x6300, 0x6D00},
    {SDL_SCANCODE_F7, Kind::Plain, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {SDL_SCANCODE_F8, Kind::Plain, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SDL_SCANCODE_F9, Kind::Plain, 0x4300, 0x5C00, 0x6600, 0x7000},
    {SDL_SCANCODE_F10, Kind::Plain, 0x4400, 0x5D00, 0x6700, 0x7100},
    {SDL_SCANCODE_F11, Kind::Plain, 0x8500, 0x8700, 0x8900, 0x8B00},
    {SDL_SCANCODE_F12, Kind::Plain, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {SDL_SCANCODE_KP_7, Kind::Keypad, 0x4700, 0x4737, 0x7700, 0},
    {SDL_SCANCODE_KP_8, Kind::Keypad, 0x4800, 0x4838, 0, 0},
    {SDL_SCANCODE_KP_9, Kind::Keypad, 0x4900, 0x4939, 0x8400, 0},
    {SDL_SCANCODE_KP_MINUS, Kind::Plain, 0x4A2D, 0x4A2D, 0, 0},
    {SDL_SCANCODE_KP_4, Kind::Keypad, 0x4B00, 0x4B34, 0x7300, 0},
    {SDL_SCANCODE_KP_5, Kind::Keypad, 0, 0x4C35, 0, 0},
    {SDL_SCANCODE_KP_6, Kind::Keypad, 0x4D00, 0x4D36, 0x7400, 0},
    {SDL_SCANCODE_KP_PLUS, Kind::Plain, 0x4E2B, 0x4E2B, 0, 0},
    {SDL_SCANCODE_KP_1, Kind::Keypad, 0x4F00, 0x4F31, 0x7500, 0},
    {SDL_SCANCODE_KP_2, Kind::Keypad, 0x5000, 0x5032, 0, 0},
    {SDL_SCANCODE_KP_3, Kind::Keypad, 0x5100, 0x5133, 0x7600, 0},
    {SDL_SCANCODE_KP_0, Kind::Keypad, 0x5200, 0x5230, 0, 0},
    {SDL_SCANCODE_KP_PERIOD, Kind::Keypad, 0x5300, 0x532E, 0, 0},
    {SDL_SCANCODE_KP_ENTER, Kind::Plain, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {SDL_SCANCODE_KP_DIVIDE, Kind::Plain, 0x352F, 0x352F, 0, 0},
    {SDL_SCANCODE_HOME, Kind::Plain, 0x4700, 0x4700, 0x7700, 0},
    {SDL_SCANCODE_UP, Kind::Plain, 0x4800, 0x4800, 0, 0},
    {SDL_SCANCODE_PAGEUP, Kind::Plain, 0x4900, 0x4900, 0x8400, 0},
    {SDL_SCANCODE_LEFT, Kind::Plain, 0x4B00, 0x4B00, 0x7300, 0},
    {SDL_SCANCODE_RIGHT, Kind::Plain, 0x4D00, 0x4D00, 0x7400, 0},
    {SDL_SCANCODE_END, Kind::Plain, 0x4F00, 0x4F00, 0x7500, 0},
    {SDL_SCANCODE_DOWN, Kind::Plain, 0x5000, 0x5000, 0, 0},
    {SDL_SCANCODE_PAGEDOWN, Kind::Plain, 0x5100, 0x5100, 0x7600, 0},
    {SDL_SCANCODE_INSERT, Kind::Plain, 0x5200, 0x5200, 0, 0},
    {SDL_SCANCODE_DELETE, Kind::Plain, 0x5300, 0x5300, 0, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, Kind::Plain, 0x565C, 0x567C, 0, 0},
};

}  // namespace

// The modifiers rank Alt, then Ctrl, then Shift with the locks, and the first one held decides the
// column. Ctrl+Alt+Q therefore gives the Alt code 0x1000.
std::optional<std::uint16_t> BiosKeyCode(SDL_Scancode scancode, std::uint16_t mod) {
    // A plain search in table order. The first row with the scancode settles the result, so a
    // second row for the same key would have no effect; keep scancodes unique when adding keys.
    for (const KeyCodes& key : kKeys) {
        if (key.scancode != scancode) continue;
        std::uint16_t code;
        // KMOD_ALT, KMOD_CTRL and KMOD_SHIFT each cover the left and the right key, so a nonzero
        // result means at least one of the two is held.
        if (mod & KMOD_ALT) {
            code = key.alt;
        } else if (mod & KMOD_CTRL) {
            // Shift and the locks are ignored under Ctrl: Ctrl+Shift+C gives 0x2E03, the same as
            // Ctrl+C.
            code = key.ctrl;
        } else {
            // Reduced to a bool first, so that a lock can invert it whichever Shift key is down.
            bool shifted = (mod & KMOD_SHIFT) != 0;
            if (key.kind == Kind::Letter && (mod & KMOD_CAPS)) shifted = !shifted;
            // At most one of the two inversions can apply, since a key has a single kind.
            if (key.kind == Kind::Keypad && (mod & KMOD_NUM)) shifted = !shifted;
            code = shifted ? key.shift : key.normal;
        }
        // Checked after the choice, so it covers all four columns. Keypad 5 without Num Lock or
        // Shift ends here, as does Alt+Escape.
        if (code == 0) return std::nullopt;
        return code;
    }
    // Keys without a row, such as Shift itself, give no code either.
    return std::nullopt;
}

}  // namespace host
