#pragma once
// The semi-modular synthesizer's patch cables. Every patch input has a
// normalled source that feeds it while no cable is plugged in; a cable
// parameter (stored as 64 x value - 2) selects unplugged (-2), normalled (-1)
// or a source code (0 and up), and the input's level at exactly 0 leaves the
// input unconnected. Updates only call the patch when the source changes.
#include <cstdint>

namespace Norvane::Zephon {

struct ZephonEngine;

inline constexpr int32_t kPatchInputs = 77;

// The normalled source of each patch input, -1 where there is none.
extern const int32_t kNormalledSources[kPatchInputs];

// The engine's patch as the cables see it: the source connected to an input
// (-1 for none), and connect and disconnect.
class CablePatch {
public:
    virtual ~CablePatch() = default;
    virtual int32_t ConnectedSource(int32_t input) const = 0;
    virtual void Connect(int32_t source, int32_t input) = 0;
    virtual void Disconnect(int32_t input) = 0;
};

// The engine's own patch table.
class EngineCablePatch : public CablePatch {
public:
    explicit EngineCablePatch(ZephonEngine& engine) : engine_(engine) {}
    int32_t ConnectedSource(int32_t input) const override;
    void Connect(int32_t source, int32_t input) override;
    void Disconnect(int32_t input) override;
    // Counts every connect and disconnect (from 1): a reader that keeps the
    // count it judged the patch on knows when to judge it again.
    uint32_t Changes() const { return changes_; }

private:
    ZephonEngine& engine_;
    uint32_t changes_ = 1;
};

// One cable: `stored` the cable's stored value, `amount` the stored level of
// the input (1 where the input has none), `input` 0..76.
void UpdateCable(CablePatch& patch, float stored, float amount, int32_t input);

// The two envelope-trigger inputs (27 all envelopes, then 26 the ADSR), from
// CHOIX_TRIGG_ENVELOPPES (`choice`, normalised) and the stored cables of
// IN_TRIGG_ENVELOPPE_ADSR (`adsr`) and IN_TRIGG_ENVELOPPE_ALL (`all`): the
// keyboard gate (source 57) or the sample-and-hold clock (source 28) stand in
// for the normalled sources.
void UpdateEnvelopeTriggers(CablePatch& patch, float choice, float adsr, float all);

} // namespace Norvane::Zephon
