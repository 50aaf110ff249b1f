// The trace: one line per machine event, appended to a descriptor the launcher opened.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/host_side.h"
#include "machine/internal.h"
#include "machine/machine.h"

namespace machine {

namespace {

// Keeps the first failure's errno only.
void NoteTraceFailed(SharedState& s, int error) {
    std::int32_t none = 0;
    s.traceError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// One line: retrace number, clock in milliseconds, the running program, event, arguments,
// separated by tabs.
void WriteLine(std::string_view event, std::string_view args) {
    SharedState& s = State();
    const std::int64_t now = std::clamp<std::int64_t>(Now(), 0, kMaxVirtualNanos);
    char head[64];
    std::snprintf(
        head, sizeof head, "%lld\t%lld.%03lld\t", static_cast<long long>(RetraceIndexAt(now)),
        static_cast<long long>(now / 1'000'000), static_cast<long long>(now / 1000 % 1000));
    std::string line = head;
    // The name is the running part's to overwrite: what is not printable is shown as '?', so
    // that every line stays one line of five fields.
    char name[sizeof s.runningName];
    std::memcpy(name, s.runningName, sizeof name);
    for (std::size_t i = 0; i < sizeof name && name[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        line += c < 0x20 || c >= 0x7F ? '?' : name[i];
    }
    line += '\t';
    line += event;
    line += '\t';
    line += args;
    line += '\n';
    if (const int error = detail::AppendTraceLine(detail::TraceFd(), line); error != 0)
        NoteTraceFailed(s, error);
}

}  // namespace

namespace detail {

void FlushDacBurst() {
    SharedState& s = State();
    if (s.dacBurstCount == 0) return;
    std::uint32_t count = s.dacBurstCount;
    s.dacBurstCount = 0;
    if (detail::TraceFd() < 0 || s.traceError.load() != 0) return;
    WriteLine("dacwrite", std::to_string(s.dacBurstFirst) + ' ' + std::to_string(count));
}

void NoteDacRegisterWritten(std::uint8_t index) {
    SharedState& s = State();
    if (detail::TraceFd() < 0) return;
    if (s.dacBurstCount > 0 && s.dacBurstCount < 256 &&
        index == ((s.dacBurstFirst + s.dacBurstCount) & 0xFF)) {
        ++s.dacBurstCount;
        return;
    }
    FlushDacBurst();
    s.dacBurstFirst = index;
    s.dacBurstCount = 1;
}

}  // namespace detail

void FlushTrace() {
    detail::FlushDacBurst();
}

bool Tracing() {
    return IsAttached() && detail::TraceFd() >= 0 && State().traceError.load() == 0;
}

void TraceEvent(std::string_view event, std::string_view args) {
    if (!Tracing()) return;
    detail::FlushDacBurst();
    WriteLine(event, args);
}

}  // namespace machine
