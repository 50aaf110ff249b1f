// A damaged container: each field of the directory and of the pictures, objects, camera path,
// key frames, font and text damaged in turn, and the file and its entries cut at their
// boundaries. Every copy is played headless (the damaged part alone, or the whole show) under a
// time limit: it never crashes, hangs or trips a sanitizer; the damaged part shows what it can,
// stops with a run-time error or is skipped, or the whole container is refused with the show's
// message and a reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"
#include "tests/support/show_run.h"
#include "tests/support/trace.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWorkers = 4;  // damaged copies played at once
constexpr std::string_view kClosingLine = "morbid, isn`t it?";
constexpr std::string_view kDatafileMessage = "Error loading Datafile!";
// The parts that load pictures besides the flag (whose text run is the slowest part).
constexpr const char* kPictureParts =
    "ANFANG.EXE,TUNNEL6.EXE,OVERBLND.EXE,LANDSCP.EXE,FIRE7.EXE,FILLENV1.EXE";
constexpr const char* kObjectParts = "TUNNEL6.EXE,3DENG5.EXE,SMARTY3D.EXE";

// --- The built container ---------------------------------------------------------------------

struct Show {
    Bytes bytes;
    std::vector<container::DirEntry> directory;

    std::size_t Count() const { return directory.size(); }
    std::size_t DirectoryStart() const { return bytes.size() - 2 - 20 * Count(); }
    std::size_t Record(std::size_t i) const { return DirectoryStart() + 20 * i; }
    std::size_t Index(std::string_view name) const {
        for (std::size_t i = 0; i < Count(); ++i)
            if (directory[i].name == name) return i;
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
};

const Show& Built() {
    static const Show show = [] {
        Show s;
        std::string why;
        auto c = container::Container::FromFile(SHOW_DIR "/ZORVEN.EXE", &why);
        if (!c) {
            ADD_FAILURE() << why;
            return s;
        }
        s.bytes.assign(c->Bytes().begin(), c->Bytes().end());
        s.directory = c->Directory();
        return s;
    }();
    return show;
}

void PutLe16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// --- Damages ---------------------------------------------------------------------------------

enum class Field { Name, Offset, Size };

// One field of directory record i: the name's first byte, or the offset or size word.
Bytes WithField(std::size_t i, Field field, std::uint32_t value) {
    Bytes b = Built().bytes;
    const std::size_t at = Built().Record(i);
    if (field == Field::Name) b[at] = static_cast<std::uint8_t>(value);
    if (field == Field::Offset) PutLe32(b, at + 12, value);
    if (field == Field::Size) PutLe32(b, at + 16, value);
    return b;
}

Bytes WithCount(std::uint16_t count) {
    Bytes b = Built().bytes;
    PutLe16(b, b.size() - 2, count);
    return b;
}

using Which = std::function<bool(const std::string& name)>;
Which Suffix(std::string_view end) {
    return [end](const std::string& n) { return EndsWith(n, end); };
}
Which Named(std::string_view name) {
    return [name](const std::string& n) { return n == name; };
}
Which KeyFrames() {
    return [](const std::string& n) { return n.rfind("TEST.0", 0) == 0; };
}
Which Parts() {
    return [](const std::string& n) {
        return std::find(container::kPartEntries.begin(), container::kPartEntries.end(), n) !=
               container::kPartEntries.end();
    };
}

// The entries `which` names, damaged in place (their sizes unchanged).
Bytes InEntries(const Which& which, const std::function<void(std::span<std::uint8_t>)>& damage) {
    Bytes b = Built().bytes;
    for (const auto& e : Built().directory) {
        if (which(e.name)) damage(std::span<std::uint8_t>(b).subspan(e.offset, e.size));
    }
    return b;
}

// The container assembled anew with the entries `which` names cut to keep(size) bytes.
Bytes EntriesCut(const Which& which, const std::function<std::size_t(std::size_t)>& keep) {
    std::vector<container::NamedEntry> entries;
    for (const auto& e : Built().directory) {
        const auto* first = Built().bytes.data() + e.offset;
        const std::size_t size =
            which(e.name) ? std::min<std::size_t>(keep(e.size), e.size) : e.size;
        entries.push_back({e.name, Bytes(first, first + size)});
    }
    std::string why;
    auto b = container::Assemble(entries, &why);
    if (!b) ADD_FAILURE() << why;
    return b ? *b : Bytes{};
}

Bytes CutAt(std::size_t length) {
    const Bytes& b = Built().bytes;
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length));
}

// A P3D entry's layout: counts, texture flag, and where each block starts.
struct P3dLayout {
    std::size_t nv, nf, vertices, faces, lists;
};
P3dLayout LayoutOf(std::span<const std::uint8_t> e) {
    P3dLayout l{Le16(e.data()), Le16(e.data() + 2), 5, 0, 0};
    l.faces = l.vertices + 6 * l.nv;
    l.lists = l.faces + 8 * l.nf + (e[4] == 1 ? 4 * l.nv : 0);
    return l;
}
// Each P3D entry damaged through its layout.
Bytes InObjects(const std::function<void(std::span<std::uint8_t>, const P3dLayout&)>& damage) {
    return InEntries(Suffix(".P3D"), [&](std::span<std::uint8_t> e) { damage(e, LayoutOf(e)); });
}

// --- Cases and their endings -----------------------------------------------------------------

enum class Ending {
    Refused,  // "Error loading Datafile!" and the reason on standard error, exit 255
    Shown,    // the closing line, exit 0
    Either,   // one of the two
};

struct Case {
    std::string name;
    std::function<Bytes()> make;
    std::string only;  // the --only list; empty: the playlist
    Ending ending;
    std::string reason;  // Refused: the reason given after "ZORVEN: ZORVEN.EXE: "
    // Shown: the parts' exit codes as the trace has them ("NAME CODE"), in order, when the rule
    // says what they are; std::nullopt when it does not.
    std::optional<std::vector<std::string>> exits = std::nullopt;
    std::string skip = "";  // Shown: a "skipping NAME: REASON" line standard error must hold
};

// "NAME CODE" for each part of a --only list, or of the playlist.
std::vector<std::string> Each(const std::string& parts, const std::string& code) {
    std::vector<std::string> out;
    std::istringstream in(parts);
    for (std::string p; std::getline(in, p, ',');) out.push_back(p + " " + code);
    return out;
}
std::vector<std::string> PlaylistEach(const std::string& code) {
    std::vector<std::string> out;
    for (auto p : container::kPartEntries) out.push_back(std::string(p) + " " + code);
    return out;
}

struct Played {
    int status = -1;  // the exit code of timeout, which is the launcher's when it ended in time
    bool timedOut = false;
    std::string out, err, trace;
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays the container from its own folder under the time limit (timeout ends the launcher and
// every process it started).
//
// A program being written may not be started ("text file busy"), and a process started while
// another thread holds a file open for writing holds it too until it runs its program: so the
// copies are written, and the players started, one at a time.
std::mutex SpawnLock;

void WriteProgram(const fs::path& path, const Bytes& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    ASSERT_GE(fd, 0) << path;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << path;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

Played Play(const Bytes& bytes, const std::string& only, const fs::path& dir) {
    fs::create_directories(dir);
    std::unique_lock<std::mutex> lock(SpawnLock);
    WriteProgram(dir / "ZORVEN.EXE", bytes);
    std::vector<std::string> args = {
        "-k",      "5",        std::to_string(TIME_LIMIT_SECONDS), "./ZORVEN.EXE", "--headless",
        "--trace", "trace.txt"};
    if (!only.empty()) args.insert(args.end(), {"--only", only});
    testsupport::ShowProcess show(dir, "timeout", args);
    lock.unlock();
    const testsupport::ShowResult r = show.Wait();
    Played p;
    p.status = r.exitCode;
    // timeout's own codes: 124 when the limit ended the show, 137 when it had to kill it.
    p.timedOut = p.status == 124 || p.status == 137;
    p.out = r.out;
    p.err = r.err;
    p.trace = ReadText(dir / "trace.txt");
    fs::remove_all(dir);
    return p;
}

// "PROGRAM ARGS" of the trace lines with this event.
std::vector<std::string> Events(const std::string& trace, const std::string& event) {
    std::vector<std::string> found;
    for (const testsupport::TraceLine& t : testsupport::ParseTrace(trace))
        if (t.event == event) found.push_back(t.program + " " + t.args);
    return found;
}

void Check(const Case& c, const Played& p) {
    SCOPED_TRACE(c.name + (c.only.empty() ? "" : " (--only " + c.only + ")"));
    ASSERT_FALSE(p.timedOut) << "still running after " << TIME_LIMIT_SECONDS << " s";
    ASSERT_TRUE(p.status == 0 || p.status == 255) << "exit " << p.status << "\n" << p.err;
    EXPECT_EQ(p.err.find("Sanitizer"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("runtime error:"), std::string::npos) << p.err;
    EXPECT_TRUE(Events(p.trace, "signal").empty()) << p.trace;

    const bool refused = p.status == 255;
    if (c.ending != Ending::Either) {
        ASSERT_EQ(refused, c.ending == Ending::Refused) << p.err;
    }
    if (refused) {
        EXPECT_NE(p.out.find(kDatafileMessage), std::string::npos) << p.out;
        const std::string said = "ZORVEN: ZORVEN.EXE: ";
        const auto at = p.err.find(said);
        ASSERT_NE(at, std::string::npos) << "no reason given: " << p.err;
        const std::string reason =
            p.err.substr(at + said.size(), p.err.find('\n', at) - at - said.size());
        EXPECT_FALSE(reason.empty());
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        return;
    }
    EXPECT_NE(p.out.find(kClosingLine), std::string::npos) << p.out;
    // Every part that started ended by itself: normally or with one of the run-time errors.
    const std::vector<std::string> exits = Events(p.trace, "exit");
    EXPECT_EQ(exits.size(), Events(p.trace, "start").size()) << p.trace;
    for (const std::string& e : exits) {
        const std::string code = e.substr(e.rfind(' ') + 1);
        EXPECT_TRUE(code == "0" || code == "2" || code == "100" || code == "201" || code == "203")
            << e << "\n"
            << p.err;
    }
    if (c.exits) {
        EXPECT_EQ(exits, *c.exits) << p.err;
    }
    if (!c.skip.empty()) {
        EXPECT_NE(p.err.find(c.skip), std::string::npos) << p.err;
    }
}

// Plays every case, kWorkers at a time, then checks each.
void PlayAll(const std::vector<Case>& cases) {
    ASSERT_FALSE(Built().directory.empty());
    const fs::path base = fs::temp_directory_path() /
                          ("zorven-damage-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<Played> played(cases.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < cases.size();) {
                played[i] = Play(cases[i].make(), cases[i].only, base / std::to_string(i));
            }
        });
    }
    for (auto& w : workers) w.join();
    fs::remove_all(base);
    int refused = 0, parts = 0, stopped = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Check(cases[i], played[i]);
        refused += played[i].status == 255;
        for (const std::string& e : Events(played[i].trace, "exit")) {
            ++parts;
            stopped += !EndsWith(e, " 0");
        }
    }
    std::printf(
        "%zu damaged copies: %d refused, %zu shown; %d parts ran, %d of them stopped by "
        "a run-time error\n",
        cases.size(), refused, cases.size() - static_cast<std::size_t>(refused), parts, stopped);
}

// The part that reads a data entry, alone; a part entry runs itself; the launcher's record is
// read by no part, so any part will do.
std::string ReaderOf(const std::string& entry) {
    struct Reader {
        std::string_view part;
        std::vector<std::string_view> entries;
    };
    static const std::vector<Reader> readers = {
        {"ANFANG.EXE", {"NAME.PCX", "LOGO01.PCX", "LOGO03.PCX", "PRESENT.PCX"}},
        {"TUNNEL6.EXE", {"XCOORD.PCX", "YCOORD.PCX", "BRUK2.PCX", "CHRMFACE.P3D"}},
        {"3DENG5.EXE", {"DONUT.P3D"}},
        {"SMARTY3D.EXE", {"SMARTY.P3D"}},
        {"OVERBLND.EXE", {"PLOVIK2.PCX"}},
        {"LANDSCP.EXE", {"SUN.PCX", "LAND.MOV", "LANDSCP.PCX", "LANDSCP2.PCX", "TEST1701.PCX"}},
        {"FIRE7.EXE", {"MEMBER.PCX"}},
        {"FILLENV1.EXE",
         {"LOGO04.PCX", "LOGO05.PCX", "PATTERN.PCX", "NORMAL.FNT", "TEST.001", "TEST.002",
          "TEST.003", "TEST.004", "TEST.005", "TEST.006", "TEST.007"}},
        {"FAHNE.EXE", {"FONT.PCX", "DEMOTXT.TXT"}},
    };
    for (const Reader& r : readers)
        if (std::find(r.entries.begin(), r.entries.end(), entry) != r.entries.end())
            return std::string(r.part);
    if (Parts()(entry)) return entry;
    return "ANFANG.EXE";
}

// How the reader of a data entry ends when the entry's name (not found) or size (0) is damaged:
// the font is read whole or not at all, the key frames must be found, the text must be in the
// directory and may be empty; pictures, objects and the camera path may be missing or empty.
std::string EndingOf(const std::string& entry, Field field) {
    const bool stops = entry == "NORMAL.FNT" ||
                       (field == Field::Name && (entry == "DEMOTXT.TXT" || KeyFrames()(entry)));
    return stops ? "100" : "0";
}

// --- The directory ---------------------------------------------------------------------------

TEST(DamagedContainer, EveryDirectoryFieldInTurn) {
    const Show& show = Built();
    const std::size_t n = show.Count();
    const std::string outside = "an entry lies outside the file";
    std::vector<std::string> allButFirst = PlaylistEach("0");
    allButFirst.erase(allButFirst.begin());
    std::vector<Case> cases = {
        {"count 0", [] { return WithCount(0); }, "", Ending::Refused, "entry count is 0"},
        // 65,535 records fit this file: the first of them lies far from any entry.
        {"count FFFFh", [] { return WithCount(0xFFFF); }, "", Ending::Refused, outside},
        // The directory read 20 bytes early: its first record is the file's tail in front of
        // the directory, whose offset word is the playlist's steps 33 to 36.
        {"count one more", [n] { return WithCount(static_cast<std::uint16_t>(n + 1)); }, "",
         Ending::Refused, outside},
        // The directory read 20 bytes late: the launcher's record is lost and every index names
        // the next entry, so the playlist plays the parts from the second on, and its last step
        // names the playlist itself. The parts find their data by name as before.
        {"count one less", [n] { return WithCount(static_cast<std::uint16_t>(n - 1)); }, "",
         Ending::Shown, "", allButFirst, "skipping ZORVEN_Q.RUN: that is the playlist"},
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string entry = show.directory[i].name;
        const std::uint32_t offset = show.directory[i].offset;
        const bool playlist = i + 1 == n, part = Parts()(entry);
        const std::string reader = playlist ? "" : ReaderOf(entry);

        // Past the file: refused at start-up, whichever record.
        cases.push_back({entry + " offset past the file",
                         [i] { return WithField(i, Field::Offset, 0xFFFFFF00u); }, "",
                         Ending::Refused, outside});
        cases.push_back({entry + " size past the file",
                         [i] { return WithField(i, Field::Size, 0x7FFFFFFFu); }, "",
                         Ending::Refused, outside});

        // The name: no part finds the entry by it any more, while the playlist names parts by
        // their index; a part runs under the name its record holds.
        auto renamed = [i] { return WithField(i, Field::Name, '#'); };
        if (playlist) {
            cases.push_back({entry + " name", renamed, "", Ending::Shown, "", PlaylistEach("0")});
        } else if (part) {
            std::string name = entry;
            name[0] = '#';
            cases.push_back({entry + " name", renamed, name, Ending::Shown, "", {{name + " 0"}}});
        } else {
            cases.push_back({entry + " name",
                             renamed,
                             reader,
                             Ending::Shown,
                             "",
                             {{reader + " " + EndingOf(entry, Field::Name)}}});
        }

        // The offset one byte on: a picture's first byte is then its version (never 10), an
        // object's counts are split across words, a part image has no ELF magic, the playlist
        // reaches into the directory.
        auto shifted = [i, offset] { return WithField(i, Field::Offset, offset + 1); };
        if (playlist) {
            cases.push_back({entry + " offset + 1", shifted, "", Ending::Refused, outside});
        } else if (part) {
            cases.push_back({entry + " offset + 1", shifted, entry, Ending::Shown, "",
                             std::vector<std::string>{},
                             "skipping " + entry + ": not an executable"});
        } else {
            cases.push_back(
                {entry + " offset + 1", shifted, reader, Ending::Shown, "", {{reader + " 0"}}});
        }

        // The size 0: an empty entry; an empty playlist goes straight to the closing line.
        auto empty = [i] { return WithField(i, Field::Size, 0); };
        if (playlist) {
            cases.push_back(
                {entry + " size 0", empty, "", Ending::Shown, "", std::vector<std::string>{}});
        } else if (part) {
            cases.push_back({entry + " size 0", empty, entry, Ending::Shown, "",
                             std::vector<std::string>{},
                             "skipping " + entry + ": not an executable"});
        } else {
            cases.push_back({entry + " size 0",
                             empty,
                             reader,
                             Ending::Shown,
                             "",
                             {{reader + " " + EndingOf(entry, Field::Size)}}});
        }
    }
    PlayAll(cases);
}

// --- The entries' fields ---------------------------------------------------------------------

// A picture header word (offset in the header) set to a value in every picture.
std::function<Bytes()> PictureWord(std::size_t at, std::uint16_t value) {
    return [at, value] {
        return InEntries(Suffix(".PCX"), [&](std::span<std::uint8_t> e) {
            e[at] = static_cast<std::uint8_t>(value);
            e[at + 1] = static_cast<std::uint8_t>(value >> 8);
        });
    };
}
std::function<Bytes()> PictureByte(std::size_t at, std::uint8_t value) {
    return [at, value] {
        return InEntries(Suffix(".PCX"), [&](std::span<std::uint8_t> e) { e[at] = value; });
    };
}
// The image data between the header and the palette trailer, every byte set.
std::function<Bytes()> PictureData(std::uint8_t value) {
    return [value] {
        return InEntries(Suffix(".PCX"), [&](std::span<std::uint8_t> e) {
            std::fill(e.begin() + 128, e.end() - 769, value);
        });
    };
}

// Each point or record of the entries `which` names: (x, y) of record k.
std::function<Bytes()> Points(
    Which which, std::size_t recordBytes,
    std::function<std::pair<std::int16_t, std::int16_t>(std::size_t)> at) {
    return [which, recordBytes, at] {
        return InEntries(which, [&](std::span<std::uint8_t> e) {
            for (std::size_t k = 0; 4 * (k + 1) <= e.size(); ++k) {
                const auto [x, y] = at(4 * k / recordBytes);
                e[4 * k] = static_cast<std::uint8_t>(x);
                e[4 * k + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(x) >> 8);
                e[4 * k + 2] = static_cast<std::uint8_t>(y);
                e[4 * k + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(y) >> 8);
            }
        });
    };
}
std::pair<std::int16_t, std::int16_t> Far(std::size_t) {
    return {32767, 32767};
}
std::pair<std::int16_t, std::int16_t> Near(std::size_t) {
    return {-32768, -32768};
}
std::pair<std::int16_t, std::int16_t> BothEnds(std::size_t k) {
    return k % 2 ? Near(k) : Far(k);
}

std::function<Bytes()> Filled(Which which, std::uint8_t value) {
    return [which, value] {
        return InEntries(which,
                         [&](std::span<std::uint8_t> e) { std::fill(e.begin(), e.end(), value); });
    };
}

// An object field: the word at the offset `at` gives for the entry's layout, set by `value`.
std::function<Bytes()> ObjectWord(
    std::function<std::vector<std::size_t>(const P3dLayout&)> at,
    std::function<std::uint16_t(const P3dLayout&, std::uint16_t)> value) {
    return [at, value] {
        return InObjects([&](std::span<std::uint8_t> e, const P3dLayout& l) {
            for (std::size_t w : at(l)) {
                const std::uint16_t v = value(l, Le16(e.data() + w));
                e[w] = static_cast<std::uint8_t>(v);
                e[w + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        });
    };
}
std::vector<std::size_t> Range(std::size_t first, std::size_t count, std::size_t step) {
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < count; ++k) at.push_back(first + k * step);
    return at;
}
auto Set(std::uint16_t v) {
    return [v](const P3dLayout&, std::uint16_t) { return v; };
}

TEST(DamagedContainer, EveryEntryFieldInTurn) {
    const auto pictures = Each(kPictureParts, "0");
    const auto objects = Each(kObjectParts, "0");
    auto picture = [&](std::string name, std::function<Bytes()> make) {
        return Case{"every picture's " + name, make, kPictureParts, Ending::Shown, "", pictures};
    };
    auto object = [&](std::string name, std::function<Bytes()> make) {
        return Case{"every object's " + name, make, kObjectParts, Ending::Shown, "", objects};
    };
    const std::vector<Case> cases = {
        // The header: a picture of another kind is not drawn, a window of any size is clipped
        // to the destination, the words the loader does not read change nothing.
        picture("manufacturer 0", PictureByte(0, 0)),
        picture("version FFh", PictureByte(1, 0xFF)),
        picture("encoding 0", PictureByte(2, 0)),
        picture("bits per pixel 1", PictureByte(3, 1)),
        picture("left FFFFh", PictureWord(4, 0xFFFF)),
        picture("top FFFFh", PictureWord(6, 0xFFFF)),
        picture("right FFFFh", PictureWord(8, 0xFFFF)),
        picture("bottom FFFFh", PictureWord(10, 0xFFFF)),
        picture("right 0", PictureWord(8, 0)),
        picture("bottom 0", PictureWord(10, 0)),
        picture("planes 0", PictureByte(65, 0)),
        picture("bytes per line 0", PictureWord(66, 0)),
        // The data: nothing but runs, nothing but black, no palette marker.
        picture("image data all run codes", PictureData(0xFF)),
        picture("image data all 0", PictureData(0)),
        {"every picture's palette marker 0",
         [] {
             return InEntries(Suffix(".PCX"),
                              [](std::span<std::uint8_t> e) { e[e.size() - 769] = 0; });
         },
         kPictureParts, Ending::Shown, "", pictures},
        {"the glyph sheet's window FFFFh wide and high",
         [] {
             return InEntries(Named("FONT.PCX"), [](std::span<std::uint8_t> e) {
                 e[8] = e[9] = e[10] = e[11] = 0xFF;
             });
         },
         "FAHNE.EXE",
         Ending::Shown,
         "",
         {{"FAHNE.EXE 0"}}},

        // Counts past the tables or one more than the data, a texture flag that moves the
        // lists, corners and list entries outside the object, coordinates at both ends.
        object("vertex count FFFFh", ObjectWord([](auto&) { return Range(0, 1, 2); }, Set(0xFFFF))),
        object("vertex count 0", ObjectWord([](auto&) { return Range(0, 1, 2); }, Set(0))),
        object("vertex count + 1", ObjectWord([](auto&) { return Range(0, 1, 2); },
                                              [](auto& l, auto) { return l.nv + 1; })),
        object("face count FFFFh", ObjectWord([](auto&) { return Range(2, 1, 2); }, Set(0xFFFF))),
        object("face count + 1", ObjectWord([](auto&) { return Range(2, 1, 2); },
                                            [](auto& l, auto) { return l.nf + 1; })),
        object("texture flag flipped",
               [] { return InObjects([](std::span<std::uint8_t> e, auto&) { e[4] ^= 1; }); }),
        object("every coordinate 7FFFh",
               ObjectWord([](auto& l) { return Range(l.vertices, 3 * l.nv, 2); }, Set(0x7FFF))),
        object("every coordinate 8000h",
               ObjectWord([](auto& l) { return Range(l.vertices, 3 * l.nv, 2); }, Set(0x8000))),
        object("first face's corners past the vertices",
               ObjectWord([](auto& l) { return Range(l.faces, 3, 2); },
                          [](auto& l, auto) { return static_cast<std::uint16_t>(l.nv); })),
        object("every corner 0", ObjectWord(
                                     [](auto& l) {
                                         std::vector<std::size_t> at;
                                         for (std::size_t f = 0; f < l.nf; ++f)
                                             for (std::size_t c = 0; c < 3; ++c)
                                                 at.push_back(l.faces + 8 * f + 2 * c);
                                         return at;
                                     },
                                     Set(0))),
        object("every shade FFFFh",
               ObjectWord([](auto& l) { return Range(l.faces + 6, l.nf, 8); }, Set(0xFFFF))),
        object("every list count 17",
               ObjectWord([](auto& l) { return Range(l.lists, l.nv, 34); }, Set(17))),
        object("every list count 0",
               ObjectWord([](auto& l) { return Range(l.lists, l.nv, 34); }, Set(0))),
        object("first list's faces past the faces",
               ObjectWord([](auto& l) { return Range(l.lists + 2, 16, 2); },
                          [](auto& l, auto) { return static_cast<std::uint16_t>(l.nf + 1); })),

        // The camera path and the key frames: positions at both ends of 16 bits, and key frames
        // that swing from one end to the other.
        {"camera path at 7FFFh",
         Points(Named("LAND.MOV"), 4, Far),
         "LANDSCP.EXE",
         Ending::Shown,
         "",
         {{"LANDSCP.EXE 0"}}},
        {"camera path at 8000h",
         Points(Named("LAND.MOV"), 4, Near),
         "LANDSCP.EXE",
         Ending::Shown,
         "",
         {{"LANDSCP.EXE 0"}}},
        {"camera path swinging end to end",
         Points(Named("LAND.MOV"), 4, BothEnds),
         "LANDSCP.EXE",
         Ending::Shown,
         "",
         {{"LANDSCP.EXE 0"}}},
        {"key frames at 7FFFh",
         Points(KeyFrames(), 600, Far),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},
        {"key frames at 8000h",
         Points(KeyFrames(), 600, Near),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},
        {"key frames swinging end to end",
         Points(KeyFrames(), 600, BothEnds),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},

        // The font all ink; the text all codes past the glyph sheet, all codes below it.
        {"font all ink",
         Filled(Named("NORMAL.FNT"), 0xFF),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},
        {"text all FFh",
         Filled(Named("DEMOTXT.TXT"), 0xFF),
         "FAHNE.EXE",
         Ending::Shown,
         "",
         {{"FAHNE.EXE 0"}}},
        {"text all 0",
         Filled(Named("DEMOTXT.TXT"), 0),
         "FAHNE.EXE",
         Ending::Shown,
         "",
         {{"FAHNE.EXE 0"}}},
    };
    PlayAll(cases);
}

// --- Truncations -----------------------------------------------------------------------------

TEST(DamagedContainer, CutAtEveryEntryBoundary) {
    const Show& show = Built();
    std::vector<Case> cases;
    // The file cut at the end of each entry (the launcher, which is the program, stays whole)
    // and inside the directory: the count is then read from other bytes.
    for (std::size_t i = 0; i < show.Count(); ++i) {
        const std::size_t end = show.directory[i].offset + show.directory[i].size;
        cases.push_back({"file cut after " + show.directory[i].name, [end] { return CutAt(end); },
                         "", Ending::Either, ""});
    }
    for (std::size_t records : {std::size_t{1}, show.Count() / 2, show.Count()}) {
        const std::size_t end = show.DirectoryStart() + 20 * records;
        cases.push_back({"file cut after " + std::to_string(records) + " records",
                         [end] { return CutAt(end); }, "", Ending::Either, ""});
    }
    cases.push_back({"file one byte short", [&] { return CutAt(show.bytes.size() - 1); }, "",
                     Ending::Either, ""});

    // Entries cut short, the directory telling their new sizes.
    auto cut = [](Which which, std::function<std::size_t(std::size_t)> keep) {
        return [which, keep] { return EntriesCut(which, keep); };
    };
    auto keep = [](std::size_t n) { return [n](std::size_t) { return n; }; };
    auto less = [](std::size_t n) { return [n](std::size_t size) { return size - n; }; };
    const auto pictures0 = Each(kPictureParts, "0"), objects0 = Each(kObjectParts, "0");
    const std::vector<Case> entryCuts = {
        // A picture without data draws nothing; with a header alone its palette trailer
        // cannot be there, a run-time error in each part's first load; without the trailer's
        // last byte, or the whole trailer, the last 769 bytes are taken for one.
        {"every picture empty", cut(Suffix(".PCX"), keep(0)), kPictureParts, Ending::Shown, "",
         pictures0},
        {"every picture its header alone", cut(Suffix(".PCX"), keep(128)), kPictureParts,
         Ending::Shown, "", Each(kPictureParts, "100")},
        {"every picture one byte short", cut(Suffix(".PCX"), less(1)), kPictureParts, Ending::Shown,
         "", pictures0},
        {"every picture without its trailer", cut(Suffix(".PCX"), less(769)), kPictureParts,
         Ending::Shown, "", pictures0},
        // An object too short for its counts is the empty object.
        {"every object empty", cut(Suffix(".P3D"), keep(0)), kObjectParts, Ending::Shown, "",
         objects0},
        {"every object its counts alone", cut(Suffix(".P3D"), keep(5)), kObjectParts, Ending::Shown,
         "", objects0},
        {"every object halved", cut(Suffix(".P3D"), [](std::size_t s) { return s / 2; }),
         kObjectParts, Ending::Shown, "", objects0},
        // Only whole records and key frames are followed.
        {"camera path shorter than a record",
         cut(Named("LAND.MOV"), keep(3)),
         "LANDSCP.EXE",
         Ending::Shown,
         "",
         {{"LANDSCP.EXE 0"}}},
        {"camera path one byte short",
         cut(Named("LAND.MOV"), less(1)),
         "LANDSCP.EXE",
         Ending::Shown,
         "",
         {{"LANDSCP.EXE 0"}}},
        {"key frames one byte short of the first",
         cut(KeyFrames(), keep(599)),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},
        {"key frames one byte into the second",
         cut(KeyFrames(), keep(601)),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},
        // The font is read whole or not at all.
        {"font one byte short of its glyphs",
         cut(Named("NORMAL.FNT"), keep(511)),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 100"}}},
        {"font its glyphs alone",
         cut(Named("NORMAL.FNT"), keep(512)),
         "FILLENV1.EXE",
         Ending::Shown,
         "",
         {{"FILLENV1.EXE 0"}}},
        {"text empty",
         cut(Named("DEMOTXT.TXT"), keep(0)),
         "FAHNE.EXE",
         Ending::Shown,
         "",
         {{"FAHNE.EXE 0"}}},
        {"text one byte short of a line",
         cut(Named("DEMOTXT.TXT"), keep(19)),
         "FAHNE.EXE",
         Ending::Shown,
         "",
         {{"FAHNE.EXE 0"}}},
        // A part image cut anywhere is skipped, the playlist going on to the closing line.
        {"every part its ELF header alone", cut(Parts(), keep(64)), "", Ending::Shown, "",
         std::vector<std::string>{}, "a damaged or truncated executable"},
        {"every part halved", cut(Parts(), [](std::size_t s) { return s / 2; }), "", Ending::Shown,
         "", std::vector<std::string>{}, "a damaged or truncated executable"},
    };
    cases.insert(cases.end(), entryCuts.begin(), entryCuts.end());
    PlayAll(cases);
}

}  // namespace
