// The key log and the machine's key script made from it.
#include "show/key_log.h"

#include <algorithm>

#include "machine/host_side.h"

namespace show {

bool KeyLog::ForgetFrom(std::int64_t target) {
    return std::erase_if(typed_, [target](const TypedKey& k) { return k.retrace >= target; }) > 0;
}

std::int64_t KeyLog::ScriptedOnlyBefore() const {
    // One past the largest clock, so with no typed keys every clock up to kMaxVirtualNanos
    // compares below the result.
    std::int64_t before = machine::kMaxVirtualNanos + 1;
    for (const TypedKey& k : typed_) before = std::min(before, machine::RetraceStart(k.retrace));
    return before;
}

void KeyLog::LoadScript(machine::SharedState& s, std::int64_t nanos) const {
    std::vector<machine::KeyEntry> keys;
    for (const ScriptedKey& k : scripted_) keys.push_back({k.atNanos, k.code});
    for (const TypedKey& k : typed_) keys.push_back({machine::RetraceStart(k.retrace), k.code});
    // Stability matters: scripted keys were pushed first, so at equal times they stay ahead of
    // typed ones.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.atNanos < b.atNanos; });
    // Cutting only after the sort makes the latest keys the ones dropped.
    if (keys.size() > machine::kMaxScriptedKeys) keys.resize(machine::kMaxScriptedKeys);
    machine::RecordKeyScript(s, keys);
    s.scriptCount = static_cast<std::uint32_t>(keys.size());
    s.scriptNext = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        s.script[i] = keys[i];
        // Times ascend, so the last due key sets the count: keys at 10, 20, 30 with nanos 20 leave
        // scriptNext at 2.
        if (keys[i].atNanos <= nanos) s.scriptNext = static_cast<std::uint32_t>(i + 1);
    }
}

}  // namespace show
