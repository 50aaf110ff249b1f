// Entry point of the overblend part.
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/overblend/overblend.h"

int main() {
    partlib::InitLibrary();
    overblend::PlayOverblendShow();
    machine::Terminate(0);
}
