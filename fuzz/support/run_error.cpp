// Run-time errors in a fuzz target: the part would end here with the code; the target is
// handed the code instead, so that the next input runs in the same process.
#include "fuzz/support/fuzz_machine.h"
#include "partlib/runerror.h"

namespace partlib {

void RunError(int code, std::string_view /*what*/) {
    throw fuzz::PartStopped{code};
}

}  // namespace partlib
