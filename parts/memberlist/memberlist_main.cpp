// FILLENV1: the member list. The pattern band dissolves in, then seven members each get a page
// engraved into the band and their logo on a mesh that morphs through the member's key frames;
// between members one logo scrolls up out of the mesh and the next one in. A fade to black ends it.
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/memberlist/member_sequence.h"

int main() {
    partlib::InitLibrary();
    memberlist::PlayMemberList();
    machine::Terminate(0);
}
