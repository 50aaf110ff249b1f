// Reading the trace back into its fields.
#include "tests/support/trace.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

namespace {

// The whole field must be used up by the number, so "12ms" is refused as well as an empty field.
bool Number(const std::string& field, double& value) {
    if (field.empty()) return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return end == field.c_str() + field.size();
}

}  // namespace

std::vector<TraceLine> ParseTrace(const std::string& text, std::vector<std::string>* malformed) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        // Split by hand so that empty fields survive, the last one too: a line that ends in a tab
        // has an empty fifth field and still counts as five.
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            f.push_back(
                line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        double retrace = 0, millis = 0;
        if (f.size() != 5 || !Number(f[0], retrace) || !Number(f[1], millis)) {
            // A refused line does not stop the reading, and the lines after it are still parsed.
            if (malformed != nullptr) malformed->push_back(line);
            continue;
        }
        // Milliseconds become nanoseconds: 14.286 gives 14,286,000. Rounding matters because the
        // product of a decimal fraction can fall just below the whole number, and a plain cast
        // would lose one.
        lines.push_back(
            {static_cast<std::int64_t>(retrace), std::llround(millis * 1e6), f[2], f[3], f[4]});
    }
    return lines;
}

std::vector<TraceLine> ReadTrace(const std::filesystem::path& path,
                                 std::vector<std::string>* malformed) {
    std::ifstream in(path, std::ios::binary);
    return ParseTrace(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
        malformed);
}

}  // namespace testsupport
