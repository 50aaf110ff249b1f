// The library's file access on top of the machine's file services.
#include "partlib/io.h"

#include <string>

#include "machine/machine.h"
#include "partlib/runerror.h"

namespace partlib::io {

// Wraps the machine's file calls so that callers go on only after success: once a file is open, a
// failure goes through CloseAndStop, which closes it before RunError ends the part.
int OpenOrStop(std::string_view name, std::string_view who) {
    int file = machine::FileOpen(name);
    if (file < 0) {
        RunError(kErrorFileNotFound, std::string(who) + ": file not found: " + std::string(name));
    }
    return file;
}

void CloseAndStop(int file, int code, std::string_view what) {
    machine::FileClose(file);
    RunError(code, what);
}

void SeekOrStop(int file, std::int64_t position, std::string_view who) {
    // The sign is tested first, so FileSeek gets no negative position; FindEntry asks for -1 on a
    // one-byte file.
    if (position < 0 || !machine::FileSeek(file, position)) {
        CloseAndStop(file, kErrorDiskRead,
                     std::string(who) + ": seek to " + std::to_string(position) + " failed");
    }
}

std::size_t ReadOrStop(int file, void* buffer, std::size_t count, std::string_view who) {
    std::int64_t got = machine::FileRead(file, buffer, count);
    // Only a negative result is an error here; a short count, even 0, goes back to the caller, and
    // ReadExactOrStop rejects it.
    if (got < 0) CloseAndStop(file, kErrorDiskRead, std::string(who) + ": read failed");
    return static_cast<std::size_t>(got);
}

void ReadExactOrStop(int file, void* buffer, std::size_t count, std::string_view who) {
    if (ReadOrStop(file, buffer, count, who) != count) {
        CloseAndStop(file, kErrorDiskRead,
                     std::string(who) + ": disk read error (" + std::to_string(count) +
                         " bytes asked, fewer read)");
    }
}

}  // namespace partlib::io
