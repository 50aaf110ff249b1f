// The window's ways of putting pictures on the screen, and their names on the command line.
#pragma once

#include <optional>
#include <string_view>

namespace host {

// How the window puts pictures on the screen: ask the display (auto: SDL's accelerated
// renderer on a GPU, the software path where OpenGL is a software rasteriser), SDL's
// accelerated renderer (gpu), or the scaler straight into the window's own surface (software).
enum class RendererChoice { Auto, Gpu, Software };

struct RendererName {
    RendererChoice choice;
    std::string_view name;
};

// --renderer's names, the default first.
inline constexpr RendererName kRendererNames[] = {
    {RendererChoice::Auto, "auto"},
    {RendererChoice::Gpu, "gpu"},
    {RendererChoice::Software, "software"},
};

constexpr std::optional<RendererChoice> ParseRendererChoice(std::string_view name) {
    for (const RendererName& r : kRendererNames)
        if (r.name == name) return r.choice;
    return std::nullopt;
}

}  // namespace host
