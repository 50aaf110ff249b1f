// Entry point of both 3D object parts; the build chooses the scene list.
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/objects/objects.h"

int main() {
    partlib::InitLibrary();
#if defined(OBJECTS_SMARTY3D)
    objects::PlaySmartyShow();
#else
    objects::PlayDonutShow();
#endif
    machine::Terminate(0);
}
