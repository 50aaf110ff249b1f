// The keys of a run: those scripted for it and those typed into it, each with its moment, so that
// a replay of any stretch meets them where they came. A seek back forgets the typed keys from its
// target on; the machine's key script is made from what is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/state.h"
#include "show/settings.h"

namespace show {

struct TypedKey {
    std::int64_t retrace;  // handed over as this retrace began
    std::uint16_t code;
    bool operator==(const TypedKey&) const = default;
};

class KeyLog {
  public:
    explicit KeyLog(std::vector<ScriptedKey> scripted) : scripted_(std::move(scripted)) {}

    // A key typed as retrace `retrace` was handed over.
    void Typed(std::int64_t retrace, std::uint16_t code) { typed_.push_back({retrace, code}); }
    // Forgets the keys typed at `target` and after; true when there were any.
    bool ForgetFrom(std::int64_t target);
    const std::vector<TypedKey>& TypedKeys() const { return typed_; }
    // The clock below which the run has met its scripted keys only: the moment the earliest
    // typed key went into the key buffer (the start of its retrace), or past any clock when
    // none is kept.
    std::int64_t ScriptedOnlyBefore() const;

    // The machine's key script: the scripted keys and the typed ones kept, in time order (a typed
    // key after the scripted ones of its moment, as it came), those due by `nanos` counted as
    // delivered. At most kMaxScriptedKeys, the earliest.
    void LoadScript(machine::SharedState& s, std::int64_t nanos) const;

  private:
    std::vector<ScriptedKey> scripted_;
    std::vector<TypedKey> typed_;
};

}  // namespace show
