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
    // when missing; std::runtime_error when it cannot be.
    FrameDumper(std::filesystem::path directory, std::int64_t firstRetrace,
                std::int64_t lastRetrace);

    // Writes the frame of retrace `retraceIndex` when it lies in the range; std::runtime_error
    // naming the file when it cannot be written.
    void Capture(std::int64_t retraceIndex, const machine::SharedState& state);

    // DIR/NNNNNN.png for a retrace index.
    std::filesystem::path FramePath(std::int64_t retraceIndex) const;
    std::int64_t FirstRetrace() const { return first_; }

  private:
    std::filesystem::path directory_;
    std::int64_t first_, last_;
};

}  // namespace host
