/*
 * Builds the table of stored defaults at compile time and uses it to fill, repair and resend the
 * state block. The table is indexed by parameter while the block is indexed by slot, so
 * ParameterOfSlot and SlotOf translate between the two. Writing the default patch changes only the
 * block; the engine hears of the values when ApplyState passes them through the host's setting
 * path. A full reset therefore needs the load first and ApplyState after it.
 */
#include "params/DefaultPatch.h"

#include "engine/EngineCommand.h"
#include "params/ParamNameTable.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace Norvane::Pelloran {

namespace {

// Marks an entry that nothing has set yet. No real default may equal it, or the check below would
// take that parameter for a forgotten one.
constexpr float kUnset = -1000.0f;

// Runs during compilation, so an index outside the array stops the build instead of writing past
// the end. Where two calls name the same parameter, the later one wins.
constexpr std::array<float, kStoredParameterCount> BuildDefaults()
{
    std::array<float, kStoredParameterCount> d{};
    for (auto& v : d)
        v = kUnset;
    auto set = [&](int p, float v) { d[static_cast<size_t>(p)] = v; };
    // Both ends are included: range(0, 2, v) sets three parameters.
    auto range = [&](int first, int last, float v) {
        for (int p = first; p <= last; ++p)
            set(p, v);
    };

    for (int k = 0; k < 2; ++k) { // VCA1, VCA2
        // The second amplifier's main group starts at 8, but its later parameters lie elsewhere
        // with their own strides: for k = 1 they are 427, 428 and 355.
        const int b = 8 * k;
        range(b, b + 2, 0.0f);
        set(b + 3, 0.2f);
        set(b + 4, 0.0f);
        set(b + 5, 1.0f);
        set(b + 6, 0.3f);
        set(b + 7, 0.5f);
        set(425 + 2 * k, 1.0f);
        set(426 + 2 * k, 0.0f);
        set(354 + k, 1.0f);
    }
    for (int k = 0; k < 6; ++k) { // AUX1..AUX6
        set(16 + 4 * k, 0.0f);
        set(17 + 4 * k, 0.0f);
        set(18 + 4 * k, 0.2f);
        set(19 + 4 * k, 1.0f);
        set(429 + 4 * k, 0.0f);
        set(430 + 4 * k, 0.0f);
        set(431 + 4 * k, 1.0f);
        set(432 + 4 * k, 0.0f);
    }
    for (int k = 0; k < 3; ++k) { // FILTRE1..3
        set(40 + 7 * k, 0.7f);
        set(41 + 7 * k, 0.0f);
        set(42 + 7 * k, 0.5f);
        // The stride of 7 must match the group size: for k = 2 this fills 57 to 60, and the first
        // oscillator group starts right after, at 61.
        range(43 + 7 * k, 46 + 7 * k, 0.5f);
        set(409 + k, 0.0f);
        set(453 + 4 * k, 0.0f);
        set(454 + 4 * k, 0.0f);
        set(455 + 4 * k, 0.0f);
        set(456 + 4 * k, 0.5f);
        set(465 + k, 0.0f); // CHOIX_FILTRE
    }
    for (int k = 0; k < 4; ++k) { // SUIVIT1..4
        range(468 + 7 * k, 472 + 7 * k, 0.5f);
        set(473 + 7 * k, 0.0f);
        set(474 + 7 * k, 0.0f);
    }
    for (int k = 0; k < 9; ++k) { // OSC1..9
        set(496 + 3 * k, 0.5f);
        set(497 + 3 * k, 0.0f);
        set(498 + 3 * k, 0.51f);
        set(61 + 11 * k, 0.0f);
        set(62 + 11 * k, k == 1 ? 0.51f : 0.5f);
        set(63 + 11 * k, 0.5f);
        set(64 + 11 * k, k <= 1 ? 0.51f : 0.5f);
        range(65 + 11 * k, 71 + 11 * k, 0.5f);
        set(391 + k, 0.5f);
        set(400 + k, 1.0f);
    }
    set(381, 0.0f); // POLYPHONIE
    set(382, 0.0f);
    set(383, 1.0f);
    set(160, 0.0f);
    set(344, 0.0f);
    set(345, 0.1f);
    set(523, 0.5f);
    set(161, 0.5f);
    set(162, 0.5f);
    range(163, 189, 0.5f); // filter bank gains, qualities 2..13, level
    set(524, 0.5f);
    set(525, 0.5f);
    set(352, 0.5f);
    set(353, 0.5f);
    range(273, 280, 0.5f); // delay
    set(384, 0.5f);
    set(350, 0.5f);
    set(351, 0.5f);
    set(424, 0.0f); // CHORUS_PHASER_SELECT
    set(349, 0.0f);
    range(288, 293, 0.5f); // phaser
    range(281, 287, 0.5f); // chorus
    set(348, 0.5f);
    set(346, 0.5f);
    set(347, 0.5f);
    range(190, 205, 0.0f); // mixer
    range(206, 221, 0.5f);
    range(526, 540, 0.0f);
    range(541, 572, 1.0f);
    range(706, 708, 0.0f); // trigger delay
    set(222, 0.0f);
    set(223, 0.0f);
    for (int k = 0; k < 2; ++k) { // LFO1, LFO2
        set(224 + 6 * k, 0.1f);
        range(225 + 6 * k, 227 + 6 * k, 0.0f);
        set(228 + 6 * k, 0.5f);
        set(229 + 6 * k, 0.5f);
        set(385 + k, 1.0f);
    }
    set(242, 0.5f); // sequencer
    set(387, 0.0f);
    set(388, 1.0f);
    set(236, 0.001f);
    set(358, 0.0f);
    set(359, 0.0f);
    range(237, 240, 0.0f);
    set(717, 0.0f);
    set(241, 0.1f);
    range(368, 370, 0.0f);
    range(249, 272, 0.0f);
    for (int k = 0; k < 8; ++k) {
        set(721 + 4 * k, 0.0f);
        set(722 + 4 * k, 1.0f);
        set(723 + 4 * k, 1.0f);
        set(360 + k, 0.0f);
        set(371 + k, 0.0f);
    }
    set(243, 0.5f); // wheels, pads, voices
    set(244, 0.0f);
    range(245, 248, 0.5f);
    set(797, 0.0f);
    set(356, 1.0f);
    set(357, 1.0f);
    for (int k = 0; k < 4; ++k) { // SUIVEUR1..4
        set(294 + 2 * k, 0.5f);
        set(295 + 2 * k, 0.5f);
        set(757 + k, 0.0f);
    }
    range(302, 305, 0.5f); // sample and holds
    set(379, 0.5f);
    set(380, 0.5f);
    set(390, 0.0f); // ring modulator
    set(306, 0.5f);
    set(307, 0.5f);
    set(308, 0.0f);
    set(309, 0.0f);
    range(310, 314, 0.5f); // frequency shifter
    set(389, 0.5f);
    set(315, 0.2f);
    const float tranche2[4] = {0, 1, 2, 3};
    // Entry i is the position stored in parameter 416 + i. The order is not a plain count: 420
    // gets 6, 421 gets 4 and 422 gets 5.
    const float tranche1[8] = {0, 1, 2, 3, 6, 4, 5, 7};
    for (int i = 0; i < 4; ++i)
        set(412 + i, tranche2[i]);
    for (int i = 0; i < 8; ++i)
        set(416 + i, tranche1[i]);
    set(316, 0.0f); // formant filter
    set(317, 0.5f);
    range(318, 341, 0.5f);
    set(342, 0.8f);
    set(343, 0.5f);

    // Every cable starts unconnected.
    const int cables[][2] = {{573, 705}, {709, 716}, {718, 720}, {753, 756}, {761, 796}};
    for (const auto& c : cables)
        range(c[0], c[1], static_cast<float>(kNoCable));
    // These cables are every fourth parameter from 724 to 752, between the values set in the
    // earlier loop of eight, so a single range would overwrite those values.
    for (int k = 0; k < 8; ++k)
        set(724 + 4 * k, static_cast<float>(kNoCable));
    return d;
}

constexpr std::array<float, kStoredParameterCount> kDefaults = BuildDefaults();

// Compares with the exact value that the table was filled with, so a new parameter without a
// default fails the build here.
constexpr bool EveryParameterHasADefault()
{
    for (float v : kDefaults)
        if (v == kUnset)
            return false;
    return true;
}
static_assert(EveryParameterHasADefault(), "the default patch names every stored parameter");

// The slots without a parameter that the default patch writes.
struct FixedSlot {
    // Both ends belong to the range, so first equals last for a single slot.
    int32_t first;
    int32_t last;
    float value;
};
constexpr FixedSlot kFixedSlots[] = {
    {0, 0, 2.0f}, {563, 563, 0.2f}, {687, 696, 0.0f}, {700, 702, 0.0f}, {778, 778, 0.0f}, {849, 849, 0.0f},
};

} // namespace

float DefaultStoredValue(uint32_t index)
{
    // The index is unsigned, so one bound check covers all bad input.
    return index < kStoredParameterCount ? kDefaults[index] : 0.0f;
}

bool DefaultSlotValue(int32_t slot, float* value)
{
    // A negative answer means that the slot has no parameter. A parameter's default takes
    // precedence over a fixed slot that covers the same number.
    if (const int32_t p = ParameterOfSlot(slot); p >= 0) {
        *value = kDefaults[static_cast<size_t>(p)];
        return true;
    }
    for (const FixedSlot& f : kFixedSlots) {
        if (slot >= f.first && slot <= f.last) {
            *value = f.value;
            return true;
        }
    }
    // The caller's value has not been touched here, so it must test the answer before using it.
    return false;
}

void WriteDefaultPatch(PelloranStateBlock& block)
{
    // The offset counts bytes, hence the cast, and the name shares its storage with the float
    // slots. The size includes the terminating zero, 7 bytes in all.
    std::memcpy(reinterpret_cast<char*>(block.slots) + kPatchNameOffset, kDefaultPatchName, sizeof(kDefaultPatchName));
    for (int32_t slot = 0; slot < kStateSlotCount; ++slot) {
        float value = 0.0f;
        if (DefaultSlotValue(slot, &value))
            block.slots[slot] = value;
    }
}

void StopSound(PelloranParameterHost& host)
{
    host.SetParameter(359, 0.0f); // OFF_LFO_SEQUENCEUR released
    host.TransportStop();
    // This is the shared message itself, not a copy, so the fields must be filled before the
    // command goes out. Fields not set here keep what the last sender left.
    EngineMessage& message = host.Message();
    message.kind = 4;  // note off
    message.note = -1; // every note
    message.velocity = 0;
    host.SendCommand(kCmdNote);
    host.SilenceEngine();
}

void LoadDefaults(PelloranStateBlock& block, PelloranParameterHost& host)
{
    // The order matters: the block write that follows replaces these -1 values with the default
    // positions. Done the other way round, the selectors would stay at -1.
    for (uint32_t index = 412; index <= 423; ++index)
        host.SetParameter(index, -1.0f);
    WriteDefaultPatch(block);
}

int32_t ReplaceNonFiniteSlots(PelloranStateBlock& block)
{
    int32_t replaced = 0;
    for (uint32_t index = 0; index < kStoredParameterCount; ++index) {
        // Going by parameter rather than by slot keeps name bytes that happen to read as NaN from
        // being overwritten. NaN and both infinities are replaced.
        float& slot = block.slots[SlotOf(index)];
        if (!std::isfinite(slot)) {
            slot = kDefaults[index];
            ++replaced;
        }
    }
    return replaced;
}

void ApplyState(PelloranStateBlock& block, PelloranParameterHost& host)
{
    // Must come before the loop, which would otherwise send a NaN or infinity from a stored slot
    // on to the engine.
    ReplaceNonFiniteSlots(block);
    for (uint32_t index = 0; index <= kParamPresetLoading; ++index) {
        float value = 0.0f;
        // The loop runs past the stored parameters, and an index for which the host reports no
        // value is skipped rather than sent as 0.
        if (host.GetParameter(index, &value))
            host.SetParameter(index, value);
    }
}

} // namespace Norvane::Pelloran
