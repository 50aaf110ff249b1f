// The PC keys behind the host's keys, and the BIOS code of a press with its modifiers.
#include "host/keyboard.h"

#include "machine/bios_keys.h"

namespace host {

namespace {

using machine::BiosKey;
using machine::BiosKeyKind;

// Turns a key press on the host into the code the PC's BIOS would give for it. Each HostKey pairs
// an SDL scancode, which names a position on the keyboard and not the character printed there,
// with an entry of the machine's own key list. The table is constexpr, so the names are looked up
// while compiling and the pointers lead to objects that live as long as the program. BiosKeyCode
// searches the table for the scancode and then lets the modifiers choose one of the entry's four
// codes. Nothing is remembered between calls.
struct HostKey {
    SDL_Scancode scancode;
    const BiosKey* key;
};

// The host's keys by their position, each with the PC key in that place.
constexpr HostKey kKeys[] = {
    {SDL_SCANCODE_ESCAPE, &machine::BiosKeyNamed("esc")},
    {SDL_SCANCODE_1, &machine::BiosKeyNamed("1")},
    {SDL_SCANCODE_2, &machine::BiosKeyNamed("2")},
    {SDL_SCANCODE_3, &machine::BiosKeyNamed("3")},
    {SDL_SCANCODE_4, &machine::BiosKeyNamed("4")},
    {SDL_SCANCODE_5, &machine::BiosKeyNamed("5")},
    {SDL_SCANCODE_6, &machine::BiosKeyNamed("6")},
    {SDL_SCANCODE_7, &machine::BiosKeyNamed("7")},
    {SDL_SCANCODE_8, &machine::BiosKeyNamed("8")},
    {SDL_SCANCODE_9, &machine::BiosKeyNamed("9")},
    {SDL_SCANCODE_0, &machine::BiosKeyNamed("0")},
    {SDL_SCANCODE_MINUS, &machine::BiosKeyNamed("-")},
    {SDL_SCANCODE_EQUALS, &machine::BiosKeyNamed("=")},
    {SDL_SCANCODE_BACKSPACE, &machine::BiosKeyNamed("backspace")},
    {SDL_SCANCODE_TAB, &machine::BiosKeyNamed("tab")},
    {SDL_SCANCODE_Q, &machine::BiosKeyNamed("q")},
    {SDL_SCANCODE_W, &machine::BiosKeyNamed("w")},
    {SDL_SCANCODE_E, &machine::BiosKeyNamed("e")},
    {SDL_SCANCODE_R, &machine::BiosKeyNamed("r")},
    {SDL_SCANCODE_T, &machine::BiosKeyNamed("t")},
    {SDL_SCANCODE_Y, &machine::BiosKeyNamed("y")},
    {SDL_SCANCODE_U, &machine::BiosKeyNamed("u")},
    {SDL_SCANCODE_I, &machine::BiosKeyNamed("i")},
    {SDL_SCANCODE_O, &machine::BiosKeyNamed("o")},
    {SDL_SCANCODE_P, &machine::BiosKeyNamed("p")},
    {SDL_SCANCODE_LEFTBRACKET, &machine::BiosKeyNamed("[")},
    {SDL_SCANCODE_RIGHTBRACKET, &machine::BiosKeyNamed("]")},
    {SDL_SCANCODE_RETURN, &machine::BiosKeyNamed("enter")},
    {SDL_SCANCODE_A, &machine::BiosKeyNamed("a")},
    {SDL_SCANCODE_S, &machine::BiosKeyNamed("s")},
    {SDL_SCANCODE_D, &machine::BiosKeyNamed("d")},
    {SDL_SCANCODE_F, &machine::BiosKeyNamed("f")},
    {SDL_SCANCODE_G, &machine::BiosKeyNamed("g")},
    {SDL_SCANCODE_H, &machine::BiosKeyNamed("h")},
    {SDL_SCANCODE_J, &machine::BiosKeyNamed("j")},
    {SDL_SCANCODE_K, &machine::BiosKeyNamed("k")},
    {SDL_SCANCODE_L, &machine::BiosKeyNamed("l")},
    {SDL_SCANCODE_SEMICOLON, &machine::BiosKeyNamed(";")},
    {SDL_SCANCODE_APOSTROPHE, &machine::BiosKeyNamed("'")},
    {SDL_SCANCODE_GRAVE, &machine::BiosKeyNamed("`")},
    {SDL_SCANCODE_BACKSLASH, &machine::BiosKeyNamed("backslash")},
    {SDL_SCANCODE_Z, &machine::BiosKeyNamed("z")},
    {SDL_SCANCODE_X, &machine::BiosKeyNamed("x")},
    {SDL_SCANCODE_C, &machine::BiosKeyNamed("c")},
    {SDL_SCANCODE_V, &machine::BiosKeyNamed("v")},
    {SDL_SCANCODE_B, &machine::BiosKeyNamed("b")},
    {SDL_SCANCODE_N, &machine::BiosKeyNamed("n")},
    {SDL_SCANCODE_M, &machine::BiosKeyNamed("m")},
    {SDL_SCANCODE_COMMA, &machine::BiosKeyNamed(",")},
    {SDL_SCANCODE_PERIOD, &machine::BiosKeyNamed(".")},
    {SDL_SCANCODE_SLASH, &machine::BiosKeyNamed("/")},
    {SDL_SCANCODE_KP_MULTIPLY, &machine::BiosKeyNamed("kp*")},
    {SDL_SCANCODE_SPACE, &machine::BiosKeyNamed("space")},
    {SDL_SCANCODE_F1, &machine::BiosKeyNamed("f1")},
    {SDL_SCANCODE_F2, &machine::BiosKeyNamed("f2")},
    {SDL_SCANCODE_F3, &machine::BiosKeyNamed("f3")},
    {SDL_SCANCODE_F4, &machine::BiosKeyNamed("f4")},
    {SDL_SCANCODE_F5, &machine::BiosKeyNamed("f5")},
    {SDL_SCANCODE_F6, &machine::BiosKeyNamed("f6")},
    {SDL_SCANCODE_F7, &machine::BiosKeyNamed("f7")},
    {SDL_SCANCODE_F8, &machine::BiosKeyNamed("f8")},
    {SDL_SCANCODE_F9, &machine::BiosKeyNamed("f9")},
    {SDL_SCANCODE_F10, &machine::BiosKeyNamed("f10")},
    {SDL_SCANCODE_F11, &machine::BiosKeyNamed("f11")},
    {SDL_SCANCODE_F12, &machine::BiosKeyNamed("f12")},
    {SDL_SCANCODE_KP_7, &machine::BiosKeyNamed("kp7")},
    {SDL_SCANCODE_KP_8, &machine::BiosKeyNamed("kp8")},
    {SDL_SCANCODE_KP_9, &machine::BiosKeyNamed("kp9")},
    {SDL_SCANCODE_KP_MINUS, &machine::BiosKeyNamed("kp-")},
    {SDL_SCANCODE_KP_4, &machine::BiosKeyNamed("kp4")},
    {SDL_SCANCODE_KP_5, &machine::BiosKeyNamed("kp5")},
    {SDL_SCANCODE_KP_6, &machine::BiosKeyNamed("kp6")},
    {SDL_SCANCODE_KP_PLUS, &machine::BiosKeyNamed("kp+")},
    {SDL_SCANCODE_KP_1, &machine::BiosKeyNamed("kp1")},
    {SDL_SCANCODE_KP_2, &machine::BiosKeyNamed("kp2")},
    {SDL_SCANCODE_KP_3, &machine::BiosKeyNamed("kp3")},
    {SDL_SCANCODE_KP_0, &machine::BiosKeyNamed("kp0")},
    {SDL_SCANCODE_KP_PERIOD, &machine::BiosKeyNamed("kp.")},
    {SDL_SCANCODE_KP_ENTER, &machine::BiosKeyNamed("kpenter")},
    {SDL_SCANCODE_KP_DIVIDE, &machine::BiosKeyNamed("kp/")},
    {SDL_SCANCODE_HOME, &machine::BiosKeyNamed("home")},
    {SDL_SCANCODE_UP, &machine::BiosKeyNamed("up")},
    {SDL_SCANCODE_PAGEUP, &machine::BiosKeyNamed("pgup")},
    {SDL_SCANCODE_LEFT, &machine::BiosKeyNamed("left")},
    {SDL_SCANCODE_RIGHT, &machine::BiosKeyNamed("right")},
    {SDL_SCANCODE_END, &machine::BiosKeyNamed("end")},
    {SDL_SCANCODE_DOWN, &machine::BiosKeyNamed("down")},
    {SDL_SCANCODE_PAGEDOWN, &machine::BiosKeyNamed("pgdn")},
    {SDL_SCANCODE_INSERT, &machine::BiosKeyNamed("ins")},
    {SDL_SCANCODE_DELETE, &machine::BiosKeyNamed("del")},
    {SDL_SCANCODE_NONUSBACKSLASH, &machine::BiosKeyNamed("102nd")},
};

}  // namespace

// `mod` is a set of SDL's KMOD_ bits, and the result depends only on the two arguments. The search
// is linear and ends at the first entry with this scancode, so a second entry for the same key
// would never be reached.
std::optional<std::uint16_t> BiosKeyCode(SDL_Scancode scancode, std::uint16_t mod) {
    for (const HostKey& hostKey : kKeys) {
        if (hostKey.scancode != scancode) continue;
        const BiosKey& key = *hostKey.key;
        std::uint16_t code;
        // Alt is tested before Ctrl, and Ctrl before Shift, so Ctrl+Alt gives the Alt code and
        // Ctrl+Shift the Ctrl code. Each mask covers the left and the right key, and either one is
        // enough. In these two branches Shift, Caps Lock and Num Lock have no effect.
        if (mod & KMOD_ALT) {
            code = key.alt;
        } else if (mod & KMOD_CTRL) {
            code = key.ctrl;
        } else {
            bool shifted = (mod & KMOD_SHIFT) != 0;
            // Caps Lock reverses Shift for letters alone: with it on, A gives the shifted code and
            // Shift+A the normal one, while a key of another kind, such as a digit, ignores it.
            if (key.kind == BiosKeyKind::Letter && (mod & KMOD_CAPS)) shifted = !shifted;
            // Num Lock does the same for keys of the Keypad kind: with it on they give their
            // shifted code, and holding Shift brings back the normal one. A key has one kind, so
            // at most one of the two locks can flip it.
            if (key.kind == BiosKeyKind::Keypad && (mod & KMOD_NUM)) shifted = !shifted;
            code = shifted ? key.shift : key.normal;
        }
        // Zero marks a combination without a code. It becomes an empty result and does not fall
        // back to another column, so an Alt press with no Alt code is not taken for the plain key.
        if (code == 0) return std::nullopt;
        return code;
    }
    // Reached when the table has no entry for the key, as for Shift, Ctrl, Alt and the lock keys
    // themselves, which act only through `mod`.
    return std::nullopt;
}

}  // namespace host
