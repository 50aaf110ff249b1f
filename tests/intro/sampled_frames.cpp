// The rules' machine, fader and loader for the whole-part frame tests, and the dumps to compare.
#include "tests/intro/sampled_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "machine/state.h"
#include "tests/intro/headless_run.h"

namespace showrun {

namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, because a
// value of 128 or more would otherwise reach the sign bit of an int. The caller makes sure that at
// + 3 lies inside the data.
std::uint32_t Read32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

// Works back from the end of the file: the last two bytes hold the entry count, and the 20-byte
// records lie just before them. With 3 entries in a file of 1000 bytes the directory starts at
// 1000 - 2 - 60 = 938. A file that can't be opened reads as empty and gives no entries.
std::vector<std::pair<std::string, Bytes>> ContainerEntries() {
    std::ifstream in("ZORVEN.EXE", std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 2) return {};
    const std::size_t count = file[file.size() - 2] | file[file.size() - 1] << 8;
    if (file.size() < 2 + 20 * count) return {};
    const std::size_t directory = file.size() - 2 - 20 * count;
    std::vector<std::pair<std::string, Bytes>> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const auto record = file.begin() + static_cast<long>(directory + 20 * i);
        std::string name(record, record + 12);
        // The names are padded with spaces. For a name of spaces only the search gives npos, and
        // npos + 1 wraps to 0, so the whole name is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        const std::size_t offset = Read32(file, directory + 20 * i + 12);
        const std::size_t size = Read32(file, directory + 20 * i + 16);
        // One entry reaching past the file's end discards the whole list, not just that entry.
        if (offset + size > file.size()) return {};
        const auto first = file.begin() + static_cast<long>(offset);
        entries.emplace_back(name, Bytes(first, first + static_cast<long>(size)));
    }
    return entries;
}

// Only the wanted name is put in upper case, so a stored name with small letters is never found.
// An empty result means either no such entry or an entry of size 0.
Bytes ContainerEntry(const std::string& name) {
    for (auto& [stored, bytes] : ContainerEntries()) {
        if (stored == Upper(name)) return std::move(bytes);
    }
    return {};
}

// Writes palette indices into dest with the picture's left edge at column x, and returns the
// palette in 6-bit steps. A refused header leaves dest untouched and gives an all-zero palette; a
// wrong trailer marker only clears hasPalette.
Palette DecodePcx(const Bytes& pcx, int x, int maxRows, int rowWidth, std::span<std::uint8_t> dest,
                  bool* hasPalette) {
    Palette palette{};
    if (hasPalette != nullptr) *hasPalette = false;
    if (pcx.size() < 128 + 769 || pcx[0] != 10 || pcx[3] != 8) return palette;
    // The header's bounds are inclusive: 0 to 319 is 320 pixels.
    const int width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
    const int height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
    const int rows = std::min(maxRows, height);
    int row = 0, column = 0, run = 0;
    const auto put = [&](std::uint8_t value) {
        const std::size_t at = static_cast<std::size_t>(row) * rowWidth + x + column;
        // Pixels outside the row or dest are dropped, but the column still counts on, so the end
        // of the row is found in the same place.
        if (x + column < rowWidth && at < dest.size()) dest[at] = value;
        ++column;
    };
    // The image data runs to the trailer; bytes after the last row are never looked at.
    for (std::size_t i = 128; i < pcx.size() && row < rows; ++i) {
        const std::uint8_t b = pcx[i];
        if (run != 0) {
            for (int k = 0; k < run; ++k) put(b);
            run = 0;
        } else if (b >= 0xC0) {
            // The low six bits are a repeat count for the next byte: C5 07 gives five pixels of
            // colour 7.
            run = b & 0x3F;
        } else {
            put(b);
        }
        // Tested after a whole run and for equality, so a run has to stop at the end of its row.
        if (column == width) {
            column = 0;
            ++row;
        }
    }
    const std::size_t trailer = pcx.size() - 769;
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(pcx[trailer + 1 + i] >> 2);
    if (hasPalette != nullptr) *hasPalette = pcx[trailer] == 0x0C;
    return palette;
}

// The target is taken from out, which the caller fills first. Step overwrites out, so from here on
// the target survives only as base plus distance.
void Fader::PrepareToTarget(const Palette& dac) {
    base = dac;
    for (int i = 0; i < 768; ++i) distance[i] = out[i] - base[i];
}

void Fader::PrepareToColour(const Palette& dac, int r, int g, int b) {
    base = dac;
    const int colour[3] = {r, g, b};
    for (int i = 0; i < 768; ++i) distance[i] = colour[i % 3] - base[i];
}

// Step 0 gives the base and step 64 the target exactly. Multiplying comes before dividing, as a
// 6-bit distance over 64 would be 0. The division truncates toward zero: from 63 to 0 at step 32,
// -2016 / 64 is -31, giving 32.
void Fader::Step(int first, int last, int s) {
    for (int i = first * 3; i <= last * 3 + 2; ++i) {
        out[i] = static_cast<std::uint8_t>(base[i] + s * distance[i] / 64);
    }
}

RuleMachine::RuleMachine(std::int64_t startNanos, SampleTable samples)
    : samples_(std::move(samples)), now_(startNanos) {}

bool RuleMachine::Wanted(const std::string& scene, int frame) const {
    for (const auto& [name, frames] : samples_) {
        if (name == scene && std::find(frames.begin(), frames.end(), frame) != frames.end())
            return true;
    }
    return false;
}

void RuleMachine::CloseScene() {
    if (haveLast_) {
        shots_.push_back(last_);
        // The shot carries its real retrace number, not -1, so Finish needs this list to tell that
        // the scene's last retrace was taken.
        lastTaken_.push_back(last_.scene);
    }
    haveLast_ = false;
}

void RuleMachine::Scene(const std::string& name) {
    CloseScene();
    scene_ = name;
    frame_ = 0;
}

// Samples the screen and DAC as they stand at the call for each retrace after now_, up to and
// including target. Whatever is drawn or set after a wait first shows at the following retrace.
void RuleMachine::AdvanceTo(std::int64_t target) {
    for (std::int64_t n = machine::RetraceIndexAt(now_) + 1; machine::RetraceStart(n) <= target;
         ++n) {
        ++frame_;
        const bool asked = Wanted(scene_, frame_), last = Wanted(scene_, -1);
        if (!asked && !last) continue;
        Shot shot{scene_, frame_, n, Bytes(screen.begin(), screen.end()), dac};
        // Overwritten at each retrace until CloseScene, since the scene's length isn't known
        // before. The copy has to precede the move below.
        if (last) {
            last_ = shot;
            haveLast_ = true;
        }
        if (asked) shots_.push_back(std::move(shot));
    }
    now_ = target;
}

void RuleMachine::WaitRetrace() {
    AdvanceTo(machine::RetraceStart(machine::RetraceIndexAt(now_) + 1));
}

void RuleMachine::Delay(int milliseconds) {
    // Widened before multiplying: 5000 ms is 5,000,000,000 ns, too large for 32 bits.
    AdvanceTo(now_ + static_cast<std::int64_t>(milliseconds) * 1'000'000);
}

std::vector<Shot> RuleMachine::Finish(std::vector<std::string>& unmet) {
    CloseScene();
    for (const auto& [name, frames] : samples_) {
        for (int frame : frames) {
            const bool met =
                frame == -1
                    ? std::find(lastTaken_.begin(), lastTaken_.end(), name) != lastTaken_.end()
                    : std::any_of(shots_.begin(), shots_.end(), [&](const Shot& s) {
                          return s.scene == name && s.frame == frame;
                      });
            if (!met) unmet.push_back("no retrace " + std::to_string(frame) + " in '" + name + "'");
        }
    }
    // CompareWithDumps groups neighbouring shots and needs them in ascending order.
    std::sort(shots_.begin(), shots_.end(),
              [](const Shot& a, const Shot& b) { return a.retrace < b.retrace; });
    return shots_;
}

std::int64_t PartStartNanos(const std::string& entry) {
    const RunResult run = RunPart(entry, {});
    for (const TraceLine& t : run.trace) {
        if (t.event != "start" || t.args != entry) continue;
        // The trace gives the clock to the microsecond: a start on a retrace is that retrace.
        const std::int64_t onRetrace = machine::RetraceStart(t.retrace);
        // A start cut to just before its retrace would make that retrace count as the first one,
        // shifting the numbers by one.
        return std::llabs(t.nanos - onRetrace) < 1000 ? onRetrace : t.nanos;
    }
    return -1;
}

std::vector<std::string> CompareWithDumps(const std::string& entry,
                                          const std::vector<Shot>& shots) {
    std::vector<std::string> problems;
    const std::string dir = TempDir("frames-" + entry);
    // Retraces close together share one run; each run dumps only its short range.
    std::size_t first = 0;
    while (first < shots.size()) {
        std::size_t end = first + 1;
        while (end < shots.size() && shots[end].retrace - shots[first].retrace <= 40) ++end;
        const std::string range =
            std::to_string(shots[first].retrace) + ":" + std::to_string(shots[end - 1].retrace);
        const RunResult run = RunPart(entry, {"--frames", dir, "--frame-range", range});
        // A failed run is reported, yet its frames are still checked.
        if (run.exitStatus != 0) {
            problems.push_back("the run for " + range + " ended with " +
                               std::to_string(run.exitStatus) + ": " + run.out);
        }
        for (std::size_t i = first; i < end; ++i) {
            const Shot& want = shots[i];
            char name[32];
            std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(want.retrace));
            std::ostringstream where;
            where << "'" << want.scene << "' retrace " << want.frame << " (show retrace "
                  << want.retrace << "): ";
            Frame got;
            if (!ReadFrame(dir + name, got)) {
                problems.push_back(where.str() + "no dump " + dir + name);
                continue;
            }
            if (got.mode != "13h" || got.pixels.size() != 64000) {
                problems.push_back(where.str() + "not a mode 13h frame");
                continue;
            }
            int differ = 0, firstAt = -1;
            for (int p = 0; p < 64000; ++p) {
                if (got.pixels[p] == want.pixels[p]) continue;
                if (differ++ == 0) firstAt = p;
            }
            if (differ > 0) {
                std::ostringstream s;
                s << where.str() << differ << " pixels differ, the first at (" << firstAt % 320
                  << ", " << firstAt / 320 << "): " << int{got.pixels[firstAt]}
                  << " where the rules give " << int{want.pixels[firstAt]};
                problems.push_back(s.str());
            }
            for (int i = 0; i < 768; ++i) {
                const int v = want.dac[i];
                // Repeats the top two bits at the bottom, so 63 becomes 255 and 32 becomes 130.
                const int expanded = (v << 2) | (v >> 4);
                if (got.palette[i] == expanded) continue;
                std::ostringstream s;
                s << where.str() << "palette register " << i / 3 << " component " << i % 3 << " is "
                  << int{got.palette[i]} << " where the rules give " << expanded << " (6-bit " << v
                  << ")";
                problems.push_back(s.str());
                // One palette mismatch per frame is enough; the rest would flood the report.
                break;
            }
        }
        first = end;
    }
    std::filesystem::remove_all(dir);
    return problems;
}

}  // namespace showrun
