// The DOS time-of-day service, read from the machine's clock.
#include "machine/machine.h"

namespace machine {

DosTime GetTime() {
    constexpr std::int64_t kNanosPerHundredth = kNanosPerSecond / 100;
    constexpr std::int64_t kHundredthsPerDay = 24 * 60 * 60 * 100;
    const std::int64_t t = Now() / kNanosPerHundredth % kHundredthsPerDay;
    return {static_cast<std::uint8_t>(t / 360'000), static_cast<std::uint8_t>(t / 6'000 % 60),
            static_cast<std::uint8_t>(t / 100 % 60), static_cast<std::uint8_t>(t % 100)};
}

}  // namespace machine
