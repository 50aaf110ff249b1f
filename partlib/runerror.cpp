// Run-time errors: the message on standard error, then the program ends with the error's code.
#include "partlib/runerror.h"

#include <cstdio>
#include <string>

#include "machine/machine.h"

namespace partlib {

void RunError(int code, std::string_view what) {
    std::fflush(stdout);
    std::string line = "Runtime error " + std::to_string(code) + ": " + std::string(what) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    machine::Terminate(code);
}

}  // namespace partlib
