// Fuzz target: the flag part's scroller text from a container entry of the fuzzer's bytes,
// loaded as the part loads it (its directory size checked against free memory, a heap block of
// that size, the whole entry read into it), then fed line by line through the scroll sheet and
// blended onto the flag until the text runs out.
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/flag/flag.h"
#include "parts/flag/memory_check.h"
#include "parts/flag/scroller.h"

namespace {

constexpr int kBlendEvery = 16;  // lines between blends (each blend takes one fine position)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    static std::vector<std::uint8_t> glyphs = [] {
        std::vector<std::uint8_t> sheet(flag::kGlyphSheetSize);
        for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i] = static_cast<std::uint8_t>(i % 7);
        return sheet;
    }();
    static std::vector<std::uint8_t> sheet(64000), frame(64000);
    flag::GlyphSheet = glyphs.data();
    flag::ScrollSheet = sheet.data();
    flag::FlagFrame = frame.data();

    fuzz::WriteContainer({{"DEMOTXT.TXT", std::vector<std::uint8_t>(data, data + size)}});
    fuzz::Survives([&] {
        std::int32_t offset = 0, textSize = 0;
        partlib::FindEntry(fuzz::kContainer, "DemoTXT.txt", offset, textSize);
        if (!flag::EnoughMemory(textSize)) return;
        flag::ScrollTextSize = textSize > 0 ? static_cast<std::size_t>(textSize) : 0;
        flag::ScrollText = static_cast<std::uint8_t*>(partlib::GetMem(flag::ScrollTextSize));
        struct Release {
            ~Release() { partlib::FreeMem(flag::ScrollText, flag::ScrollTextSize); }
        } release;
        partlib::LoadEntry(fuzz::kContainer, "DemoTXT.txt", flag::ScrollText, flag::ScrollTextSize);

        flag::TextPos = 0;
        flag::ExitRequested = false;
        for (long line = 0; !flag::ExitRequested; ++line) {
            flag::FeedScrollLine();
            if (line % kBlendEvery == 0) {
                flag::ScrollFine = static_cast<std::uint8_t>(line % flag::kCell);
                flag::BlendScroller();
            }
        }
    });
    return 0;
}
