// The window's own keys: one row an action, each chord finding its own row, and every chord
// named where a person reads about the keys (--help, the README).
#include "host/window_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "launcher/options.h"

namespace {

TEST(WindowKeys, EachActionHasOneRowAndEachChordFindsIt) {
    std::set<host::HostAction> actions;
    for (const host::WindowKey& row : host::WindowKeys()) {
        EXPECT_TRUE(actions.insert(row.action).second)
            << "two rows for action " << static_cast<int>(row.action);
        for (const host::Chord& chord : row.chords) {
            if (chord.name.empty()) continue;
            const std::uint16_t mod = chord.modifiers == host::Modifiers::Ctrl  ? KMOD_LCTRL
                                      : chord.modifiers == host::Modifiers::Alt ? KMOD_LALT
                                                                                : KMOD_NONE;
            EXPECT_EQ(host::FindWindowKey(chord.key, mod), &row) << chord.name;
        }
    }
    EXPECT_EQ(actions.size(), static_cast<std::size_t>(host::HostAction::ToBeginning) + 1);
    // The same keys without the modifier they ask for are the show's.
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_NONE), nullptr);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_LEFT, KMOD_LCTRL | KMOD_LALT), nullptr);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_F12, KMOD_LSHIFT), nullptr);
    EXPECT_EQ(host::FindWindowKey(SDL_SCANCODE_RETURN, KMOD_NONE), nullptr);
    EXPECT_NE(host::FindWindowKey(SDL_SCANCODE_KP_ENTER, KMOD_RALT), nullptr);
}

// Each timeline key is named on the paused bar: the lines as they read, and every chord's key
// there (a pair by its two ends, "Ctrl+Left/Right").
TEST(WindowKeys, ThePausedBarNamesTheTimelineKeys) {
    const auto lines = host::BarKeyLines();
    EXPECT_EQ(lines[0], "Paused.  Ctrl+P or Pause: play  Ctrl+.: one retrace");
    EXPECT_EQ(lines[1], "Ctrl+Left/Right: -5/+5 s  Ctrl+PgUp/PgDn: part -/+  Ctrl+Home: start");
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
