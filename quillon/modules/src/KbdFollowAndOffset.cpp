// Keyboard-follow transformer (kind 38): a pitch through up to sixteen drawn
// curves of 128 points. Modulation offset unit (kind 74): one modulation
// signal scaled and offset, with a level input and a fade-in on a trigger.

#include "ModuleCommon.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

// Works out one control value per connected output and block for two units. The curve unit keeps
// no state: it turns the summed pitch into two neighbouring point numbers and a fraction once,
// then blends each switched-on curve with them. The offset unit carries only its fade from block
// to block.
constexpr uint32_t kCurvesWord = 21;

int32_t ProcessKbdFollow(QuillonModule& m, const ModuleInputs& in)
{
    if (WordI(m, 4) == 0) {
        for (uint32_t k = 0; k < 6; ++k)
            SetControl(m, k, 0.0f);
        return 0;
    }
    if (!in.counts || Connections(in, 0) == 0) {
        for (uint32_t k = 0; k < 16; ++k) {
            SignalItem* r = Out(m, k);
            if (!r)
                continue;
            // The shape sets the size to clear: a whole audio block or four control values.
            if (r->Shape() == SignalItem::kShapeAudio)
                std::memset(r->data, 0, sizeof(r->data));
            else if (r->Shape() == SignalItem::kShapeControl)
                std::memset(r->data, 0, 4 * sizeof(float));
            else if (m.owner)
                m.owner->Fail(0x380038u);
        }
        return 0;
    }
    float sums[4];
    Sum(m, in, 1, sums);
    const float n = 254.0f * sums[0] + 69.0f;
    int i = 0, j = 1;
    if (n > 0.0f) {
        // The cap at 1000 keeps the conversion to int in range. An input of 0.05 gives n = 81.7,
        // so points 81 and 82 blend with t = 0.7; from 127 up both indices are 127 and the last
        // point holds.
        i = std::min(static_cast<int>(std::floor(std::min(n, 1000.0f))), 127);
        j = std::min(i + 1, 127);
    }
    const float t = n - static_cast<float>(i);
    for (uint32_t k = 0; k < 16; ++k) {
        if (!OutputConnected(m, k))
            continue;
        if (WordI(m, 5 + k) == 0) {
            SetControl(m, k, 0.0f);
            continue;
        }
        // Words 5 to 20 are the curves' switches, so curve 2 takes words 277 to 404.
        const uint32_t curve = kCurvesWord + 128 * k;
        const float a = WordF(m, curve + static_cast<uint32_t>(i));
        const float b = WordF(m, curve + static_cast<uint32_t>(j));
        SetControl(m, k, i == j ? a : a + (b - a) * t);
    }
    return 0;
}

struct OffsetState {
    float fade;
};

void StartOffset(QuillonModule& m, bool)
{
    // Before its first trigger the signal passes at full level.
    if (!m.initialised)
        StateOf<OffsetState>(m).fade = 1.0f;
}

int32_t ProcessOffset(QuillonModule& m, const ModuleInputs& in)
{
    OffsetState& s = StateOf<OffsetState>(m);
    const float a = WordF(m, 4), o = WordF(m, 5), b = WordF(m, 6), f = WordF(m, 7);
    if (!in.counts) {
        SetControl(m, 0, 2.0f * a * (o - 0.5f));
        SetOffset(m, 0, 0.5f);
        return 0;
    }
    int32_t gate = 0;
    if (Connections(in, 2) > 0) {
        gate = DetectGate(m, in.records + FirstConnection(in, 2), static_cast<uint32_t>(Connections(in, 2)));
        if (gate < 0)
            return gate;
    }
    float sums[4 * 3];
    Sum(m, in, 3, sums);
    const float L = Connections(in, 1) > 0 ? sums[4] : 1.0f;
    SetOffset(m, 0, 0.5f * L * a);
    float signal = Connections(in, 0) > 0 ? sums[0] : 0.0f;
    if (Connections(in, 2) > 0) {
        // The trigger's own block mutes the signal, and each later one covers the fraction f of
        // what remains to 1: with f = 0.25 the fade runs 0, 0.25, 0.4375.
        if (gate == 1)
            s.fade = 0.0f;
        else
            s.fade = s.fade + (1.0f - s.fade) * f;
        signal *= s.fade;
    }
    // With L = 1 the gain is 2ab, and o = 0.5 adds nothing: a = 1, b = 0.5, o = 0.75 and a signal
    // of 0.3 give 0.8.
    SetControl(m, 0, std::clamp((2.0f * b + L - 1.0f) * a * signal + 2.0f * (o - 0.5f), -1.0f, 1.0f));
    return 0;
}

} // namespace

void InstallKbdFollowAndOffset(ModuleRoutines& r)
{
    r.process[Kind::KbdFollow] = &ProcessKbdFollow;
    r.start[Kind::OffsetUnit] = &StartOffset;
    r.process[Kind::OffsetUnit] = &ProcessOffset;
}

} // namespace Norvane::Quillon::Modules
