// The launcher's trace read back: one line per machine event, split into its fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Retrace number, clock (written in milliseconds to the microsecond), running program, event,
// arguments (empty when the event has none).
struct TraceLine {
    std::int64_t retrace = 0;
    std::int64_t nanos = 0;
    std::string program;
    std::string event;
    std::string args;

    double Millis() const { return static_cast<double>(nanos) / 1e6; }
};

// Every line of a trace's text. A line that is not five tab-separated fields with a number in
// the first two is skipped and, when `malformed` is given, kept there.
std::vector<TraceLine> ParseTrace(const std::string& text,
                                  std::vector<std::string>* malformed = nullptr);
// The same for a trace file; a missing file reads as no lines.
std::vector<TraceLine> ReadTrace(const std::filesystem::path& path,
                                 std::vector<std::string>* malformed = nullptr);

}  // namespace testsupport
