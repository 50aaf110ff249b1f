// Fuzz target: the member list's bitmap font read from a container entry of the fuzzer's
// bytes, then every glyph engraved into the page at the page's positions and past its edges.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "parts/memberlist/member_page.h"

namespace {

struct Engraving {
    std::int16_t x, y;
    int passes;
};

// Centred, right-aligned and left-aligned lines, and lines that leave the page on each side.
constexpr Engraving kEngravings[] = {
    {memberlist::kCentred, 80, 9},
    {memberlist::kRightAligned, 120, 5},
    {10, 150, 9},
    {-20, -4, 5},
    {300, 196, 9},
    {2300, 0, 1},
};

std::string EveryCode() {
    std::string text;
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    static std::vector<std::uint8_t> page(64000);
    static const std::string text = EveryCode();
    static bool shades = false;
    if (!shades) {
        memberlist::BuildShadeTable();
        shades = true;
    }
    memberlist::PageFrame = page.data();

    fuzz::WriteContainer({{"NORMAL.FNT", std::vector<std::uint8_t>(data, data + size)}});
    if (!fuzz::Survives(memberlist::LoadBitmapFont)) return 0;
    // A font that was taken is the entry's own first bytes.
    fuzz::Require(size >= sizeof memberlist::BitmapFont &&
                      std::equal(memberlist::BitmapFont,
                                 memberlist::BitmapFont + sizeof memberlist::BitmapFont, data),
                  "a font taken from bytes that are not its entry's");
    for (const Engraving& e : kEngravings) {
        memberlist::EngraveText(text, e.x, e.y, e.passes);
        memberlist::EngraveText(std::string_view(text).substr(0x20, 0x40), e.x, e.y, e.passes);
    }
    return 0;
}
