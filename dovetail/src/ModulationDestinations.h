#pragma once
// The nine modulators that can each drive one parameter chosen from a menu of
// 84 destinations: the five modulation envelopes and the four routes of the
// gravity generator. Every block the contributions aimed at each destination
// are summed and written through the parameter dispatch, never into the
// host's cached values, so turning a modulator away restores the host's
// setting.
#include <cstdint>

namespace Norvane::DovetailEngine {

// What the destinations need of the engine.
class IModulationTarget {
  public:
    virtual ~IModulationTarget() = default;
    // Runs the parameter dispatch without writing the host's cached value.
    virtual bool DispatchModulated(uint32_t id, float value) = 0;
    // The host's last value of an identifier.
    virtual float GetCachedValue(uint32_t id) const = 0;
};

class ModulationDestinations {
  public:
    static constexpr int32_t kMenuSize = 85;
    // Last index of a released modulator: one past the menu.
    static constexpr int32_t kReleased = 85;
    static constexpr int32_t kModulatorCount = 9;
    static constexpr int32_t kFirstGravityRoute = 5;

    struct MenuEntry {
        int32_t id; // -1 for entry 0
        bool bipolar;
    };
    static const MenuEntry kMenu[kMenuSize];
    // The identifier of each modulator's selector parameter.
    static const int32_t kSelectorIds[kModulatorCount];

    struct Accumulator {
        int32_t destination = -1;
        float total = 0.0f;
        bool bipolar = false;
    };

    // The menu entry's parameter, -1 outside 1..84.
    static int32_t MenuParameter(int32_t index);

    // After a selector parameter was set: every accumulator of that selector
    // aims at menu entry index. True when one matched.
    bool UpdateDestination(int32_t selectorId, int32_t index);
    // Clears the totals (start of every block).
    void ClearTotals();
    // Adds v to the total of every accumulator aimed at the entry's parameter.
    void Contribute(int32_t index, float v);
    // When modulator m leaves its last entry for index, that entry's parameter
    // gets its neutral value: 0.5 for a bipolar entry, the host's value for a
    // unipolar one.
    void Restore(int32_t modulator, int32_t index, IModulationTarget& target);
    void Release(int32_t modulator, IModulationTarget& target) { Restore(modulator, kReleased, target); }
    // Writes every aimed accumulator's value through the dispatch.
    void Apply(IModulationTarget& target);

    const Accumulator& GetAccumulator(int32_t i) const { return mAccumulators[i]; }
    int32_t GetLastIndex(int32_t modulator) const { return mLastIndex[modulator]; }

  private:
    Accumulator mAccumulators[kModulatorCount];
    int32_t mLastIndex[kModulatorCount] = {};
};

} // namespace Norvane::DovetailEngine
