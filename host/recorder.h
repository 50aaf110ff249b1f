// The video recorder: captured retrace frames encoded to a video file with libav.
//
// One video frame per retrace, a constant 70 frames per second. The file name's extension
// chooses the format:
//   .mp4  H.264 (libx264), yuv420p, BT.709 limited range, for sharing; the chroma is averaged
//         from the upscaled picture (host/video_frame.h), so colour edges stay on pixel edges;
//         fragmented MP4, a key frame every second;
//   .mkv  FFV1 version 3, lossless RGB (0RGB, every frame a key frame): decoding it gives back
//         exactly the upscaled display, a master to keep and to test against.
// Both are written in pieces of at most half a second, each whole when it reaches the file, so
// that a recording ended at any moment (SIGKILL, a full disk) plays up to within a second of
// where it stopped.
// The picture is the display scaled by the shared sharp scaler (host/scaler.h): at the default
// 1600 x 1200 each mode 13h pixel is 5 x 6 identical output pixels, register 9's zoom and the
// display-off state shown as on the screen, the text screen drawn into the same size.
//
// Capture() is called from one thread, in order. It copies the snapshot and returns; worker
// threads scale and convert (for FFV1 also encode) several frames at once, and one writer
// thread hands them to the encoder and the file in order. A retrace that shows the same
// picture as the one before is not drawn again. At most a few frames are in flight.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/display.h"
#include "host/record_settings.h"
#include "machine/state.h"

namespace host {

constexpr int kRecordFramesPerSecond = 70;

// A format the recorder writes, chosen by the file name's extension (without regard to case);
// the rest of what follows from it is in recorder.cpp's table of formats.
struct VideoFormatInfo {
    std::string_view extension;  // ".mp4"
    std::string_view codec;      // libavcodec's encoder, as CodecName() names it
    bool evenSize;               // only even widths and heights
    bool takesQuality;           // RecordSettings::quality chooses the encoder's settings
};

std::vector<VideoFormatInfo> VideoFormats();

// While a recording is open (from its header to its finished trailer): the line to say when the
// launcher ends at once, naming the file, that it is cut short and that it plays up to where it
// stopped; nullptr otherwise. Safe to call in a signal handler.
const char* CutRecordingNote();

class Recorder {
  public:
    // Checks the extension, the size and the quality, opens the encoder, creates the file and
    // writes its header: std::runtime_error saying what is wrong, before any frame is taken.
    explicit Recorder(const std::filesystem::path& path, const RecordSettings& settings = {});
    // Finishes the file if Finish() was not called (errors then go unreported).
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Appends what the snapshot shows as the next frame. Waits while the frames in flight are
    // at their limit; throws std::runtime_error when encoding or writing has failed.
    void Capture(const DisplaySnapshot& snapshot);
    void Capture(const machine::SharedState& state);
    // Encodes every frame taken, flushes the encoder and writes the file's trailer, so the file
    // plays to the last frame captured (also when the capture was cut short); later calls do
    // nothing.
    void Finish();

    // "libx264" or "ffv1".
    const std::string& CodecName() const;
    // Frames captured so far (all of them written once Finish() has returned).
    std::int64_t FrameCount() const;
    // Frames that repeated the picture before and were not drawn again.
    std::int64_t RepeatedFrames() const;
    double DurationSeconds() const {
        return static_cast<double>(FrameCount()) / kRecordFramesPerSecond;
    }
    // The file's size in bytes once Finish() has returned (0 before).
    std::uintmax_t FileBytes() const;

  private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace host
