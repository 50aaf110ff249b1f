// The window's own keys: one row an action, each chord finding its own row, and every chord
// named where a person reads about the keys (--help, the README).
#include "host/window_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/keyboard.h"
#include "launcher/options.h"

namespace {

TEST(WindowKeys, EachActionHasOneRowAndEachChordFindsIt) {
    std::set<host::HostAction> actions;
    for (const host::WindowKey& row : host::WindowKeys()) {
        EXPECT_TRUE(actions.insert(row.action).second)
            << "two rows for action " << static_cast<int>(row.action);
        for (const host::Chord& chord : row.chords) {
            if (chord.name.empty()) continue;
            const std::uint16_t mod = chord.modifiers == host::Modifiers::Ctrl ? KMOD_LCTRL
                                      : chord.modifiers == host::Modifiers::CtrlShift
                                          ? KMOD_LCTRL | KMOD_RSHIFT
                                      : chord.modifiers == host::Modifiers::Alt ? KMOD_LALT
                                                                                : KMOD_NONE;
            EXPECT_EQ(host::FindWindowKey(chord.key, mod), &row) << chord.name;
        }
    }
    EXPECT_EQ(actions.size(), static_cast<std::size_t>(host::HostAction::ToggleInfo) + 1);
    // Shift added to a key with a Ctrl+Shift chord makes that chord; to any other, it keeps
    // the Ctrl chord.
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_LCTRL)->action,
              host::HostAction::SeekBack);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_RCTRL | KMOD_LSHIFT)->action,
              host::HostAction::MinuteBack);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_P, KMOD_LCTRL | KMOD_LSHIFT)->action,
              host::HostAction::PauseResume);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT),
              nullptr);
    // The same keys without the modifier they ask for are the show's.
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_NONE), nullptr);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_LCTRL | KMOD_LALT), nullptr);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_F12, KMOD_LSHIFT), nullptr);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_RETURN, KMOD_NONE), nullptr);
    EXPECT_NE(host::FindWindowKey(SDL_SCANCODE_KP_ENTER, KMOD_RALT), nullptr);
}

// Each timeline key is named on the paused bar: its two lines as they read where they fit, and
// broken before a hint where they do not, never inside one.
TEST(WindowKeys, ThePausedBarNamesTheTimelineKeys) {
    const std::string first =
        "Paused.  Ctrl+P: play  Ctrl+,/.: step  Ctrl+Down/Up: pace  Ctrl+/: info";
    const std::string second =
        "Ctrl+Left/Right: 5 s  +Shift: 60 s  Ctrl+PgUp/PgDn: part  Ctrl+Home: 0:00";
    const struct {
        std::size_t columns;
        std::vector<std::string> lines;
    } cases[] = {
        {118, {first, second}},
        {second.size(), {first, second}},
        {second.size() - 1,
         {first, "Ctrl+Left/Right: 5 s  +Shift: 60 s  Ctrl+PgUp/PgDn: part", "Ctrl+Home: 0:00"}},
        {38,
         {"Paused.  Ctrl+P: play  Ctrl+,/.: step", "Ctrl+Down/Up: pace  Ctrl+/: info",
          "Ctrl+Left/Right: 5 s  +Shift: 60 s", "Ctrl+PgUp/PgDn: part  Ctrl+Home: 0:00"}},
    };
    for (const auto& c : cases) EXPECT_EQ(host::BarKeyLines(c.columns), c.lines) << c.columns;
}

// The keys taken for stepping back, the pace and the information panel gave the show nothing
// before (their BIOS key has no Ctrl code), so no part loses a key it read.
TEST(WindowKeys, TheStudyKeysTakeNoKeyFromTheShow) {
    using K = host::HostAction;
    for (const host::WindowKey& row : host::WindowKeys()) {
        if (row.action != K::StepBack && row.action != K::Slower && row.action != K::Faster &&
            row.action != K::ToggleInfo)
            continue;
        for (const host::Chord& chord : row.chords) {
            if (chord.name.empty()) continue;
            ASSERT_EQ(chord.modifiers, host::Modifiers::Ctrl) << chord.name;
            EXPECT_EQ(host::BiosKeyCode(chord.key, KMOD_LCTRL), std::nullopt) << chord.name;
        }
    }
}

TEST(WindowKeys, TheHelpAndTheReadmeNameEveryChord) {
    std::ifstream in(SOURCE_DIR "/README.md");
    const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(readme.empty());
    const std::string help = launcher::kHelpText;
    for (const host::WindowKey& row : host::WindowKeys())
        for (const host::Chord& chord : row.chords) {
            if (chord.name.empty()) continue;
            EXPECT_NE(help.find(chord.name), std::string::npos)
                << chord.name << " is not in --help";
            EXPECT_NE(readme.find(chord.name), std::string::npos)
                << chord.name << " is not in the README";
        }
}

}  // namespace
