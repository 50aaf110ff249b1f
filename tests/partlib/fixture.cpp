// The library tests' fixtures: scratch folder, container and PCX builders, trace reader.
#include "tests/partlib/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "machine/machine.h"
#include "partlib/screen.h"
#include "tests/support/trace.h"

namespace partlib_test {

namespace {
// Appends the low byte first whatever the host's byte order: 0x1234 becomes 34h 12h.
void PutLe16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

// Two entries of 10 and 20 bytes give the offsets 0 and 10, a directory at 30 and a file of 30 + 2
// * 20 + 2 = 72 bytes. The result tells where the data really lies, even for an entry whose record
// is made to say something else.
std::vector<std::uint32_t> WriteContainer(const std::string& fileName,
                                          const std::vector<Entry>& entries,
                                          std::optional<std::uint16_t> count) {
    Bytes file;
    std::vector<std::uint32_t> offsets;
    for (const Entry& e : entries) {
        offsets.push_back(static_cast<std::uint32_t>(file.size()));
        file.insert(file.end(), e.data.begin(), e.data.end());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string name = entries[i].name;
        // Pads a short name with blanks and cuts a longer one, so a record stays 20 bytes long.
        name.resize(12, ' ');
        file.insert(file.end(), name.begin(), name.end());
        // An override changes the record alone; the entry's data stays where it was laid out.
        PutLe32(file, entries[i].offset.value_or(offsets[i]));
        PutLe32(file, entries[i].size.value_or(static_cast<std::uint32_t>(entries[i].data.size())));
    }
    PutLe16(file, count.value_or(static_cast<std::uint16_t>(entries.size())));
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return offsets;
}

Bytes MakePcx(const PcxHeader& h, const Bytes& data, std::optional<std::uint8_t> marker,
              const Bytes& palette768) {
    // Header bytes that are not set below stay zero.
    Bytes out(128 + data.size(), 0);
    out[0] = h.manufacturer;
    out[1] = 5;  // version
    out[2] = 1;  // run-length encoding
    out[3] = h.bitsPerPixel;
    auto put16 = [&out](std::size_t at, std::uint16_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(4, h.xmin);
    put16(6, h.ymin);
    put16(8, h.xmax);
    put16(10, h.ymax);
    out[65] = 1;  // planes
    // Bytes per line follow from the inclusive bounds: 0 to 319 gives 320.
    put16(66, static_cast<std::uint16_t>(h.xmax - h.xmin + 1));
    std::copy(data.begin(), data.end(), out.begin() + 128);
    // Without a marker the file ends with the image data and palette768 is ignored.
    if (marker) {
        out.push_back(*marker);
        out.insert(out.end(), palette768.begin(), palette768.end());
    }
    return out;
}

Bytes TestPalette() {
    Bytes pal(768);
    // The remainder keeps values below C0h, from where PCX takes a byte as a run count: byte 26 is
    // 185, byte 27 wraps from 192 to 0.
    for (std::size_t i = 0; i < pal.size(); ++i)
        pal[i] = static_cast<std::uint8_t>((i * 7 + 3) % 0xC0);
    return pal;
}

Trace::Trace() : file_(std::tmpfile()) {
    // The machine writes through the bare descriptor while file_ keeps ownership of it, so the
    // machine must exist before a Trace is made.
    machine::State().traceFd = fileno(file_);
}

Trace::~Trace() {
    // The machine has to let go of the descriptor before it is closed, or later events would go to
    // a closed or reused one.
    machine::State().traceFd = -1;
    std::fclose(file_);
}

std::vector<std::string> Trace::Lines() const {
    machine::TraceEvent("trace-end");  // also closes a pending run of DAC writes
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text.append(buf, n);
    // Keep "event arguments", and for the waits "retrace N" / "pace N" with the retrace they
    // returned at.
    std::vector<std::string> lines;
    for (const testsupport::TraceLine& t : testsupport::ParseTrace(text)) {
        if (t.event == "trace-end") continue;
        const std::string args =
            t.event == "retrace" || t.event == "pace" ? std::to_string(t.retrace) : t.args;
        lines.push_back(args.empty() ? t.event : t.event + " " + args);
    }
    // Reading moved the file position that the machine's descriptor shares. Going back to the end
    // lets later events append, so Lines can be called again and then returns the old lines and
    // the new ones.
    std::fseek(file_, 0, SEEK_END);
    return lines;
}

void LibraryTest::SetUp() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "partlib-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
    scratch_ = mkdtemp(pattern.data());
    std::filesystem::current_path(scratch_);
    machine::CreateLocal();
    partlib::InitLibrary();
}

void LibraryTest::TearDown() {
    // Leaves the scratch folder before deleting it, so the process is not left in a folder that no
    // longer exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(scratch_);
}

// The count includes the descriptor that the directory iterator itself holds, so the number is of
// use only when compared with another call's.
int LibraryTest::OpenFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

}  // namespace partlib_test
