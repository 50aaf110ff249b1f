// What a recording can be asked for: its size with the default and the limits, and the quality
// names with the libx264 settings behind them. No libav here, so that the command line reads
// the same facts that the recorder checks.
#pragma once

#include <string>
#include <string_view>

namespace host {

// 5 x 6 output pixels for each mode 13h pixel: 320 x 200 shown at 4:3.
constexpr int kRecordWidth = 1600;
constexpr int kRecordHeight = 1200;
constexpr int kRecordMinWidth = 320, kRecordMinHeight = 240;
constexpr int kRecordMaxWidth = 7680, kRecordMaxHeight = 5760;

// The libx264 settings behind a quality name.
struct X264Settings {
    const char* quality;
    const char* preset;
    int crf;
};

// The qualities --record-quality takes, the default first. Chosen by measuring the whole show
// at 1600 x 1200 on 15 cores (bench/record): "high" is the visually lossless default well above
// five times real time; "best" trades speed for size at a higher quality, "small" quality for
// size, "fast" size for speed.
inline constexpr X264Settings kX264Settings[] = {
    {"high", "veryfast", 14},
    {"best", "medium", 10},
    {"small", "medium", 20},
    {"fast", "ultrafast", 16},
};

// The settings behind a quality name; nullptr when there is no such quality.
constexpr const X264Settings* FindX264Settings(std::string_view quality) {
    for (const X264Settings& s : kX264Settings)
        if (quality == s.quality) return &s;
    return nullptr;
}

struct RecordSettings {
    int width = kRecordWidth;
    int height = kRecordHeight;
    // A name of kX264Settings (.mp4 only).
    std::string quality = kX264Settings[0].quality;
};

}  // namespace host
