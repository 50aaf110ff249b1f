// The page's part runner: each part image a WebAssembly instance of its own, which the page's
// scripts make from the entry's bytes, resume until it hands over a retrace or ends, and drop.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/state.h"
#include "show/part_runner.h"

namespace web {

class WebPartRunner : public show::PartRunner {
  public:
    // Parts run on the machine `state`, which the scripts copy into each instance and back.
    explicit WebPartRunner(machine::SharedState& state) : state_(state) {}

    std::string Refuse(std::span<const std::uint8_t> image) const override;
    std::string Start(std::span<const std::uint8_t> image, const std::string& name) override;
    show::PartEnd Wait(show::PartHost& host) override;
    show::PartEnd End() override;

  private:
    machine::SharedState& state_;
    bool running_ = false;
};

}  // namespace web
