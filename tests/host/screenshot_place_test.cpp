// Where screenshots go (the pictures folder from the desktop's settings) and how paths are shown.
#include "host/screenshot_place.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch home folder and a map in place of the process environment, so a test
// decides which settings file and which variables the lookup finds.
class ScreenshotPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests in one process
        // reuse the same path, so whatever is left there is deleted before the folder is made.
        home = fs::path(testing::TempDir()) / ("home-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        variables["HOME"] = home.string();
    }
    void TearDown() override { fs::remove_all(home); }

    // Replaces the whole settings file. The temporary stream closes at the end of the statement,
    // so the text is written out before a test goes on to look up the folder.
    void UserDirs(const std::string& text) {
        std::ofstream(home / ".config" / "user-dirs.dirs") << text;
    }
    // The lambda holds `this` and hands out pointers into `variables`: they last only until that
    // entry is changed or erased. A name not in the map gives null, as getenv does.
    host::EnvironmentLookup Environment() {
        return [this](const char* name) -> const char* {
            auto it = variables.find(name);
            return it == variables.end() ? nullptr : it->second.c_str();
        };
    }

    fs::path home;
    std::map<std::string, std::string> variables;
};

TEST_F(ScreenshotPlaceTest, PicturesFolderFollowsTheDesktopsSettings) {
    struct Case {
        const char* what;
        std::string userDirs;  // the file's text, empty for no file
        std::string variable;  // XDG_PICTURES_DIR in the environment, empty for unset
        std::string expected;  // "" for no pictures folder; "~" stands for the home folder
    };
    const Case cases[] = {
        {"the file's $HOME form", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", "~/Bilder"},
        {"an absolute path, with a comment and other keys",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"/srv/pics/\"\n",
         "", "/srv/pics"},
        {"the last line of a key counts",
         "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "", "~/B"},
        {"the file wins over the variable", "XDG_PICTURES_DIR=\"$HOME/File\"\n", "/env/pics",
         "~/File"},
        {"the variable without a file", "", "/env/pics", "/env/pics"},
        {"the home folder itself: switched off", "XDG_PICTURES_DIR=\"$HOME/\"\n", "", ""},
        {"a relative path is not taken", "XDG_PICTURES_DIR=\"Pictures\"\n", "", ""},
        {"nothing set", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one home folder, so both sources are cleared first. Otherwise the file
        // from "the file wins over the variable" would still be there for the case without a file.
        fs::remove(home / ".config" / "user-dirs.dirs");
        if (!c.userDirs.empty()) UserDirs(c.userDirs);
        variables.erase("XDG_PICTURES_DIR");
        if (!c.variable.empty()) variables["XDG_PICTURES_DIR"] = c.variable;
        const auto folder = host::PicturesFolder(Environment());
        std::string expected = c.expected;
        // Only a leading ~ is replaced: "~/Bilder" becomes the home path followed by "/Bilder",
        // while "/srv/pics" and "" stay as they are.
        if (expected.rfind("~", 0) == 0) expected = home.string() + expected.substr(1);
        EXPECT_EQ(folder ? folder->string() : "", expected);
    }
}

TEST_F(ScreenshotPlaceTest, ConfigHomeMovesTheSettingsFile) {
    fs::create_directories(home / "elsewhere");
    std::ofstream(home / "elsewhere" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Moved\"\n";
    // A decoy in the default place: a lookup that ignored XDG_CONFIG_HOME would give NotThis.
    // $HOME in the moved file still means the home folder, not the folder the file is in.
    UserDirs("XDG_PICTURES_DIR=\"$HOME/NotThis\"\n");
    variables["XDG_CONFIG_HOME"] = (home / "elsewhere").string();
    EXPECT_EQ(host::PicturesFolder(Environment()), home / "Moved");
}

TEST_F(ScreenshotPlaceTest, ScreenshotsGoToZorvenInPicturesElseWhereTheShowWasStarted) {
    UserDirs("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    EXPECT_EQ(host::FindScreenshotPlace("/work", Environment()).folder,
              home / "Pictures" / "Zorven");
    // With neither file nor variable left there is no pictures folder, and the start folder is
    // used as it is, with no Zorven folder added.
    fs::remove(home / ".config" / "user-dirs.dirs");
    EXPECT_EQ(host::FindScreenshotPlace("/work", Environment()).folder, fs::path("/work"));
}

TEST(PathAsTyped, RelativeInsideTheStartFolderTildeInsideHomeQuotedWhereAShellWouldSplit) {
    const host::ScreenshotPlace place{"", "/home/ada/src", "/home/ada"};
    struct Case {
        const char* path;
        const char* typed;
    };
    // The ~/ stays outside the quotes because a shell does not expand a quoted tilde. A single
    // quote within a path closes the quoting, follows as \' and opens it again.
    const Case cases[] = {
        {"/home/ada/src/000123.png", "000123.png"},
        {"/home/ada/src/shots/000123-2.png", "shots/000123-2.png"},
        {"/home/ada/Pictures/Zorven/000123.png", "~/Pictures/Zorven/000123.png"},
        {"/home/ada/My Pictures/Zorven/000123.png", "~/'My Pictures/Zorven/000123.png'"},
        {"/home/adam/x.png", "/home/adam/x.png"},  // a longer name is not inside /home/ada
        {"/srv/it's/x.png", "'/srv/it'\\''s/x.png'"},
        {"/srv/$x/x.png", "'/srv/$x/x.png'"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::PathAsTyped(c.path, place), c.typed) << c.path;
    // Started in the home folder: relative wins over ~/.
    const host::ScreenshotPlace atHome{"", "/home/ada/", "/home/ada"};
    // The path lies inside both folders, which are the same one here. The start folder's trailing
    // slash must not change the result.
    EXPECT_EQ(host::PathAsTyped("/home/ada/Pictures/Zorven/1.png", atHome),
              "Pictures/Zorven/1.png");
}

}  // namespace
