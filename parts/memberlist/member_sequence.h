// The member-list part as a whole: the pattern band dissolving in, seven members with their
// pages and morphing logos, and the fade to black.
#pragma once

namespace memberlist {

// The whole sequence, from the mode set to the released buffers: 2,482 unpaced frames with the
// shipped key frames, then FadeOut's 201. partlib::InitLibrary must have run; the caller ends
// the program afterwards.
void PlayMemberList();

}  // namespace memberlist
