// The machine in a WebAssembly instance: each part is an instance of its own that hands every
// retrace to its host through one import, and reads its files from what the host put in.
//
// The host (the page's launcher, through its scripts) owns the machine: before the program
// starts it copies the machine into the instance (zorven_machine), and the files the program may
// open (zorven_file); at each hand-over the instance stops (the import unwinds the stack back to
// the host's loop), the host copies the machine out, shows the retrace, copies the machine back
// in and resumes the instance where it stopped.
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/host_side.h"
#include "machine/internal.h"
#include "machine/machine.h"
#include "machine/platform.h"
#include "machine/state.h"

// The hand-over: returns when the host has taken the retrace in capturedRetrace.
extern "C" __attribute__((import_module("zorven"), import_name("hand_over"))) void ZorvenHandOver();

namespace machine {

namespace {

// The machine the host copies in, zero until it does.
SharedState handedOver;

// The files of the current directory: what the host put in, by name. The host writes a file's
// name and bytes into `storage` once; the bytes stay there, after the name.
struct WebFile {
    std::string name;
    std::unique_ptr<std::uint8_t[]> storage;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};
// The host puts every file in before the program starts, so none moves under an open handle.
// These tables are made at their first use: the host's calls come before the program's start,
// which runs the constructors of namespace-scope objects.
std::vector<WebFile>& Files() {
    static std::vector<WebFile> files;
    return files;
}

struct OpenFile {
    const WebFile* file = nullptr;
    std::size_t position = 0;
};
std::vector<OpenFile>& Handles() {
    static std::vector<OpenFile> handles;
    return handles;
}

// The file the host is writing in: room for its name and bytes, left as it comes (the host
// writes all of it), so that a file of megabytes is neither cleared nor copied inside.
struct Staging {
    std::uint32_t nameSize = 0;
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t[]> storage;
};
Staging& Staged() {
    static Staging staging;
    return staging;
}

OpenFile* Handle(int handle) {
    std::vector<OpenFile>& handles = Handles();
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles.size()) return nullptr;
    OpenFile& open = handles[static_cast<std::size_t>(handle)];
    return open.file != nullptr ? &open : nullptr;
}

}  // namespace

extern "C" {

// Where the host copies the machine in and out.
__attribute__((export_name("zorven_machine"))) SharedState* ZorvenMachine() {
    return &handedOver;
}

__attribute__((export_name("zorven_machine_size"))) std::uint32_t ZorvenMachineSize() {
    return sizeof(SharedState);
}

// The end of the memory the program has taken for its heap: above it the memory is as the
// instance was made (zero), which lets the host copy a stopped instance by the part below only.
__attribute__((export_name("zorven_heap_end"))) std::uintptr_t ZorvenHeapEnd() {
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Room for one file of the current directory: the host writes its name (nameSize bytes) and then
// its bytes (dataSize) at the address returned, then calls zorven_file_done. A name given again
// replaces that file.
__attribute__((export_name("zorven_file"))) std::uint8_t* ZorvenFile(std::uint32_t nameSize,
                                                                     std::uint32_t dataSize) {
    Staging& staging = Staged();
    staging.nameSize = nameSize;
    staging.size = dataSize;
    // One byte more, so that an empty file has room too.
    staging.storage.reset(new std::uint8_t[static_cast<std::size_t>(nameSize) + dataSize + 1]);
    return staging.storage.get();
}

__attribute__((export_name("zorven_file_done"))) void ZorvenFileDone() {
    Staging& staging = Staged();
    std::vector<WebFile>& files = Files();
    WebFile file;
    file.name.assign(reinterpret_cast<const char*>(staging.storage.get()), staging.nameSize);
    file.bytes = staging.storage.get() + staging.nameSize;
    file.size = staging.size;
    file.storage = std::move(staging.storage);
    staging = {};
    for (WebFile& old : files)
        if (old.name == file.name) {
            old = std::move(file);
            return;
        }
    files.push_back(std::move(file));
}

}  // extern "C"

// --- Clock -------------------------------------------------------------------------------------

std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

// --- The machine -------------------------------------------------------------------------------

void Attach() {
    if (IsAttached()) return;
    if (handedOver.magic == 0) {
        CreateLocal();  // started without a host: a private machine, as on Linux
        return;
    }
    detail::AdoptHandedOverState(&handedOver);
}

namespace detail {

// No process of a page can copy itself: a seek there starts the part again.
void MaybeCheckpoint(SharedState&) {}

void HandOverToHost(SharedState& s) {
    s.frameReady.store(s.frameReady.load() + 1);
    ZorvenHandOver();
    CheckQuit();
}

// No trace descriptor reaches an instance: there is nothing to append to.
int AppendTraceLine(std::int32_t, std::string_view) {
    return EBADF;
}

}  // namespace detail

// --- Files -------------------------------------------------------------------------------------

int FileOpen(std::string_view name, std::string* notRegular) {
    (void)notRegular;  // every file the host puts in is a regular one
    detail::Beat();
    if (name.empty()) return -1;
    const std::string wanted(name);
    std::vector<OpenFile>& handles = Handles();
    for (const WebFile& file : Files()) {
        if (strcasecmp(file.name.c_str(), wanted.c_str()) != 0) continue;
        for (std::size_t h = 0; h < handles.size(); ++h)
            if (handles[h].file == nullptr) {
                handles[h] = {&file, 0};
                return static_cast<int>(h);
            }
        handles.push_back({&file, 0});
        return static_cast<int>(handles.size() - 1);
    }
    return -1;
}

bool FileSeek(int handle, std::int64_t position) {
    detail::Beat();
    OpenFile* open = Handle(handle);
    if (open == nullptr || position < 0) return false;
    open->position = static_cast<std::size_t>(position);
    return true;
}

std::int64_t FilePosition(int handle) {
    const OpenFile* open = Handle(handle);
    return open != nullptr ? static_cast<std::int64_t>(open->position) : -1;
}

std::int64_t FileSize(int handle) {
    const OpenFile* open = Handle(handle);
    return open != nullptr ? static_cast<std::int64_t>(open->file->size) : -1;
}

std::int64_t FileRead(int handle, void* buffer, std::size_t count) {
    detail::Beat();
    OpenFile* open = Handle(handle);
    if (open == nullptr) return -1;
    const std::size_t size = open->file->size;
    const std::size_t from = std::min(open->position, size);
    const std::size_t n = std::min(count, size - from);
    std::memcpy(buffer, open->file->bytes + from, n);
    open->position = from + n;
    return static_cast<std::int64_t>(n);
}

void FileClose(int handle) {
    if (OpenFile* open = Handle(handle)) *open = {};
}

}  // namespace machine
