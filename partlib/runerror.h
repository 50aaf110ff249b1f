// Run-time errors of a part program: a message on standard error, then the program ends.
//
// A part stops this way when a file operation fails after the container was opened, when the
// heap budget is exhausted, or when an entry does not fit the buffer meant for it. The launcher
// treats the ending like any other and goes on with the next part. The codes follow the
// run-time's own numbering:
//
//   2    file not found       the container cannot be opened (LoadEntry, LoadPcx)
//   100  disk read error      a seek or read fails or returns fewer bytes than needed, an entry
//                             that LoadEntry must read is not in the directory, a picture's
//                             palette trailer cannot be read in full
//   201  range check error    LoadEntry: the entry is larger than the caller's buffer
//   203  heap overflow        GetMem: the part's heap budget cannot hold the block
#pragma once

#include <string_view>

namespace partlib {

constexpr int kErrorFileNotFound = 2;
constexpr int kErrorDiskRead = 100;
constexpr int kErrorRangeCheck = 201;
constexpr int kErrorHeapOverflow = 203;

// Writes "Runtime error CODE: WHAT" to standard error and ends the program with CODE.
[[noreturn]] void RunError(int code, std::string_view what);

}  // namespace partlib
