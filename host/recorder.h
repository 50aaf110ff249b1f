// The video recorder: captured retrace frames encoded to a video file with libav.
//
// One video frame per retrace, 70 frames per second, 640 x 480 (the display's 400 scan lines
// shown at 4:3, each output row one whole scan line, nearest), yuv420p. The container follows
// the file name's extension (.mp4, .mkv, ...); the codec is H.264 (libx264) where the container
// takes it and the system's libavcodec has it, else MPEG-4 part 2.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/state.h"

namespace host {

constexpr int kRecordWidth = 640;
constexpr int kRecordHeight = 480;
constexpr int kRecordFramesPerSecond = 70;

class Recorder {
public:
    // Creates the file and writes its header; std::runtime_error saying what failed. `codec`
    // names the encoder to use ("libx264", "mpeg4") in place of the automatic choice.
    explicit Recorder(const std::filesystem::path& path, const std::string& codec = {});
    // Finishes the file if Finish() was not called (errors then go unreported).
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Appends what the display shows now as the next frame.
    void Capture(const machine::SharedState& state);
    // Flushes the encoder and writes the file's trailer; later calls do nothing.
    void Finish();

    // The encoder in use: "libx264" or "mpeg4".
    const std::string& CodecName() const;
    std::int64_t FrameCount() const;

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace host
