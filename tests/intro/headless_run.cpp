// Runs the container headless and reads its trace and frame dumps.
#include "tests/intro/headless_run.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/state.h"

namespace showrun {

// Runs one entry of the show without a display and turns what it leaves behind into values that
// tests can compare. RunPart starts the program through the shell and parses its trace, PartEvents
// cuts out the events of one entry, and TokenRuns shortens them to tokens with counts. RunsBuilder
// puts together the expected list under the same merging rule, so the two can be compared
// directly. ReadFrame works apart from this and loads a palette PNG. The program's path is
// relative, so the working directory must be the one that holds it.
RunResult RunPart(const std::string& entry, const std::vector<std::string>& options) {
    RunResult result;
    const std::string dir = TempDir("run-" + entry);
    const std::string tracePath = dir + "/trace.txt";
    // The shell splits this line at spaces, so one option string may carry both a flag and its
    // value.
    std::string command = "./ZORVEN.EXE --headless --only " + entry + " --trace " + tracePath;
    for (const std::string& o : options) command += " " + o;
    command += " </dev/null 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        // The output has been read to its end by now, so the program cannot block on a full pipe
        // while pclose waits for it.
        const int status = pclose(pipe);
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream trace(tracePath);
    std::string line;
    while (std::getline(trace, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        // Lines cut short are skipped; the fifth field, the arguments, may be missing.
        if (fields.size() < 4) continue;
        TraceLine t;
        t.retrace = std::stoll(fields[0]);
        // Milliseconds to nanoseconds, rounded because the product may fall just short: 14.268
        // becomes 14268000.
        t.nanos = std::llround(std::stod(fields[1]) * 1e6);
        t.program = fields[2];
        t.event = fields[3];
        if (fields.size() > 4) t.args = fields[4];
        result.trace.push_back(t);
    }
    return result;
}

std::vector<TraceLine> PartEvents(const RunResult& run, const std::string& entry, int& exitCode) {
    std::vector<TraceLine> events;
    exitCode = -1;
    bool inside = false;
    // The start event is left out and the closing exit or signal is kept. Between them, events of
    // other programs count too. exitCode stays -1 after a signal or when no end is found.
    for (const TraceLine& t : run.trace) {
        if (t.event == "start" && t.args == entry) {
            inside = true;
        } else if (inside && t.program == entry && (t.event == "exit" || t.event == "signal")) {
            if (t.event == "exit") exitCode = std::stoi(t.args);
            events.push_back(t);
            break;
        } else if (inside) {
            events.push_back(t);
        }
    }
    return events;
}

Runs TokenRuns(const std::vector<TraceLine>& events) {
    Runs runs;
    for (const TraceLine& t : events) {
        std::string token;
        if (t.event == "retrace") {
            token = "R";
        } else if (t.event == "pace") {
            token = "P";
        } else if (t.event == "delay") {
            token.append("D").append(t.args);
        } else if (t.event == "mode") {
            token.append("M").append(t.args);
        } else if (t.event == "dacwrite") {
            // Only the first two numbers count: arguments that begin "0 256" give "W0:256".
            std::istringstream a(t.args);
            int first = 0, count = 0;
            a >> first >> count;
            token.append("W").append(std::to_string(first)).append(":").append(std::to_string(count));
        } else {
            // Skipped events do not break a run: two retraces with one between them still count as
            // R twice.
            continue;
        }
        if (!runs.empty() && runs.back().first == token) {
            ++runs.back().second;
        } else {
            runs.emplace_back(token, 1);
        }
    }
    return runs;
}

RunsBuilder& RunsBuilder::Add(const std::string& token, int count) {
    // Lets callers pass a computed count that may come out as zero.
    if (count <= 0) return *this;
    if (!runs_.empty() && runs_.back().first == token) {
        runs_.back().second += count;
    } else {
        runs_.emplace_back(token, count);
    }
    return *this;
}

// Runs also merge where repeats meet: R2 P1 R1 taken twice gives R2 P1 R3 P1 R1.
RunsBuilder& RunsBuilder::Repeat(const Runs& pattern, int times) {
    for (int i = 0; i < times; ++i) {
        for (const auto& [token, count] : pattern) Add(token, count);
    }
    return *this;
}

bool ReadFrame(const std::string& path, Frame& frame) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a damaged file ends in false with everything
    // released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // Filled with zeros first, so entries beyond a short palette are black.
    frame.palette.assign(256 * 3, 0);
    for (int i = 0; i < count && i < 256; ++i) {
        frame.palette[i * 3 + 0] = colours[i].red;
        frame.palette[i * 3 + 1] = colours[i].green;
        frame.palette[i * 3 + 2] = colours[i].blue;
    }
    frame.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = frame.pixels.data() + y * width;
    png_read_image(png, rows.data());
    // Also reads text chunks stored after the image, so it comes before png_get_text.
    png_read_end(png, info);
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    frame.texts.clear();
    for (int i = 0; i < textCount; ++i) frame.texts[texts[i].key] = texts[i].text;
    // A file without this text gives an empty mode, and adds an empty entry to texts.
    frame.mode = frame.texts["mode"];
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}


std::string TempDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zorven-" + name + "-" + std::to_string(::getpid()));
    // Clears what an earlier call with the same name left, so old traces are not read as new.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace showrun
