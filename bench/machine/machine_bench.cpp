// The cost of the machine's hardware operations, each beside a plain memory write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "machine/machine.h"

namespace {

void BM_PlainByteWrite(benchmark::State& state) {
    [[maybe_unused]] static volatile std::uint8_t sink;
    std::uint8_t v = 0;
    for (auto _ : state) sink = v++;
}
BENCHMARK(BM_PlainByteWrite);

// One register written as SetColor does it: the index, then red, green and blue.
void BM_DacRegisterWrite(benchmark::State& state) {
    machine::CreateLocal();
    std::uint8_t i = 0;
    for (auto _ : state) {
        machine::OutDacWriteIndex(i);
        machine::OutDacData(i & 63);
        machine::OutDacData(i & 63);
        machine::OutDacData(i & 63);
        ++i;
    }
}
BENCHMARK(BM_DacRegisterWrite);

// A whole palette as one block transfer, traced or not.
void BM_DacPaletteBlock(benchmark::State& state) {
    machine::CreateLocal();
    std::FILE* trace = nullptr;
    if (state.range(0)) {
        trace = std::tmpfile();
        machine::State().traceFd = fileno(trace);
    }
    std::uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i & 63);
    for (auto _ : state) {
        machine::OutDacWriteIndex(0);
        machine::OutDacDataBlock(palette, sizeof palette);
        machine::TraceEvent("bench");
    }
    machine::State().traceFd = -1;
    if (trace) std::fclose(trace);
    state.SetLabel(state.range(0) ? "trace on" : "trace off");
}
BENCHMARK(BM_DacPaletteBlock)->Arg(0)->Arg(1);

void BM_InputStatusRead(benchmark::State& state) {
    machine::CreateLocal();
    for (auto _ : state) benchmark::DoNotOptimize(machine::InInputStatus1());
}
BENCHMARK(BM_InputStatusRead);

// A retrace wait in virtual time, with and without a host taking every frame.
void BM_WaitRetraceVirtual(benchmark::State& state) {
    machine::CreateLocal();
    for (auto _ : state) machine::WaitRetrace();
}
BENCHMARK(BM_WaitRetraceVirtual);

void BM_PaceFrameFast(benchmark::State& state) {
    machine::CreateLocal(machine::Pace::Fast);
    for (auto _ : state) machine::PaceFrame();
}
BENCHMARK(BM_PaceFrameFast);

void BM_KeyPushAndRead(benchmark::State& state) {
    machine::CreateLocal();
    for (auto _ : state) {
        machine::PushKey(0x1E61);
        benchmark::DoNotOptimize(machine::ReadKey());
    }
}
BENCHMARK(BM_KeyPushAndRead);

void BM_KeyboardStatusPoll(benchmark::State& state) {
    machine::CreateLocal();
    for (auto _ : state) benchmark::DoNotOptimize(machine::InKeyboardStatus());
}
BENCHMARK(BM_KeyboardStatusPoll);

void BM_HeapReserveRelease(benchmark::State& state) {
    machine::CreateLocal();
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine::HeapReserve(64000));
        machine::HeapRelease(64000);
    }
}
BENCHMARK(BM_HeapReserveRelease);

// The Screen copied from a frame buffer: what every frame of a part costs at least.
void BM_ScreenCopy(benchmark::State& state) {
    machine::CreateLocal();
    static std::uint8_t frame[machine::kScreenSize];
    for (auto _ : state) {
        std::memcpy(machine::VideoMemory(), frame, machine::kScreenSize);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy);

}  // namespace
