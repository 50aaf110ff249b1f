// Frame dumps: each captured retrace of a range saved as DIR/NNNNNN.png (the retrace number).
//
// In mode 13h a dump is an 8-bit indexed PNG of the Screen's 320 x 200 colour indices with the
// DAC (scaled to 8 bits) as its palette; in text mode it is the 640 x 400 picture as RGB with a
// text chunk "text" holding the screen's 25 lines. Both carry text chunks "part" (the running
// program's entry name), "mode" ("13h", "text"), "crtc9" (register 9, decimal) and "display"
// ("on", "off"), so a dump keeps what the screen would show while the display is off or zoomed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "machine/state.h"

namespace host {

class FrameDumper {
  public:
    // Dumps the retraces firstRetrace..lastRetrace, both included. The directory is created
    // when missing; std::runtime_error when it cannot be, when the path is no directory, or,
    // with `refuseFrames`, when it already holds frames (NNNNNN.png): a frame folder of an
    // earlier run whose frames would stay mixed in with this one's.
    FrameDumper(std::filesystem::path directory, std::int64_t firstRetrace,
                std::int64_t lastRetrace, bool refuseFrames = false);

    // Writes the frame of retrace `retraceIndex` when it lies in the range; std::runtime_error
    // naming the file when it cannot be written. The PNG is written whole to a temporary file
    // in the directory and renamed to its frame's name, so that a frame file is always whole
    // and a symlink of that name is replaced, not followed.
    void Capture(std::int64_t retraceIndex, const machine::SharedState& state);

    // Writes the frame of `retraceIndex` (in the range or not) as a new file and returns its
    // path: DIR/NNNNNN.png, or NNNNNN-2.png, NNNNNN-3.png... when that name is taken, so that
    // no earlier file is ever replaced (screenshots). std::runtime_error as Capture.
    std::filesystem::path CaptureNew(std::int64_t retraceIndex, const machine::SharedState& state);

    // DIR/NNNNNN.png for a retrace index.
    std::filesystem::path FramePath(std::int64_t retraceIndex) const;
    std::int64_t FirstRetrace() const { return first_; }
    std::int64_t LastRetrace() const { return last_; }

    // Whether `name` is a frame's file name: six or more digits and ".png".
    static bool IsFrameName(const std::string& name);

  private:
    std::filesystem::path Write(std::int64_t retraceIndex, const machine::SharedState& state,
                                bool keepOthers);

    std::filesystem::path directory_;
    std::int64_t first_, last_;
};

}  // namespace host
