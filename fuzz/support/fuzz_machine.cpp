// The fuzz targets' machine, scratch folder and container writer.
#include "fuzz/support/fuzz_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "machine/machine.h"
#include "partlib/screen.h"

namespace fuzz {

namespace {

// The show's default heap budget (the launcher's --memory default).
constexpr std::uint64_t kHeapBudget = 8192u * 1024u;

// Kept at namespace scope because an atexit handler takes no arguments.
std::string ScratchFolder;

// The folder and what the targets wrote into it go when the process ends normally.
void RemoveScratchFolder() {
    // With an error code the removal reports failure without throwing a filesystem error out of
    // the exit handler.
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder, ec);
}

void MakeScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zorven-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so from here on pattern holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        Broken("cannot make a scratch folder");
    }
    ScratchFolder = pattern;
    std::atexit(RemoveScratchFolder);
}

void SilenceStandardOutput() {
    // Text already buffered must go to the old output before descriptor 1 is redirected.
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

}  // namespace

void SetUp() {
    static bool done = false;
    if (!done) {
        machine::CreateLocal(machine::Pace::Fast, kHeapBudget);
        MakeScratchFolder();
        SilenceStandardOutput();
        done = true;
    }
    // Runs on every call, so one input's heap use does not count against the next one's budget.
    machine::State().heapUsed = 0;
    partlib::InitLibrary();
}

void WriteFile(const char* name, std::span<const std::uint8_t> bytes) {
    // The relative name lands in the scratch folder only after SetUp; truncation keeps a longer
    // earlier input from leaving its tail.
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Broken("cannot write a scratch file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked: if 60 of 100 go out, the next pass sends 40 from
        // offset 60.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) Broken("cannot write a scratch file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

void WriteContainer(const std::vector<container::NamedEntry>& entries) {
    std::vector<container::NamedEntry> all;
    all.reserve(entries.size() + 1);
    all.push_back({"KELPRUN.EXE", std::vector<std::uint8_t>(16, 0x90)});
    all.insert(all.end(), entries.begin(), entries.end());
    std::string why;
    auto bytes = container::Assemble(all, &why);
    if (!bytes) Broken(why.c_str());
    WriteFile(kContainer, *bytes);
}

}  // namespace fuzz
