// The voice modulation matrix: 24 sources on 25 continuous destinations
// through signed amounts and on 9 switch destinations through overrides,
// evaluated per sounding poly voice and written into its parameter set.
#include "Palmyre.h"

#include <algorithm>

namespace Norvane::PalmyreEngine {

namespace {

// Continuous destination of each global offset, in the offsets' id order.
constexpr uint32_t kOffsetDestination[Id::kNumGlobalOffsets] = {3, 0, 8, 7, 16, 4, 5, 6};

} // namespace

// Fills the source array for one poly voice, or for the voice as a whole when p is -1. Callers
// pass the array uninitialised and ContinuousValue sums all of it, so a newly added source needs
// its write here in both cases.
void Palmyre::GatherSources(uint32_t k, int64_t p, float (&sources)[kNumSources]) const
{
    for (uint32_t s = 0; s < Id::kNumControllers; ++s)
        sources[s] = mControllers[s];
    const VoiceChannel& voice = mVoices[k];
    if (p >= 0) {
        const PolyVoice& pv = mPolyVoices[p];
        // Scales 0 to 127 onto 0 to 1, the range that the 0.5 threshold in SwitchValue works on.
        sources[kSourceVelocity] = pv.params.velocity / 127.0f;
        sources[kSourceNote] = pv.params.note / 127.0f;
        for (uint32_t g = 0; g < kNumGenerators; ++g)
            sources[kSourceGenerator + g] =
                pv.generatorRefs[g]->GetParameterSlot(VoiceGenerator::kOutputValue).GetPosition();
    } else {
        // No poly voice to read: the voice's last note stands in, used without the division by
        // 127, along with the voice's own generators.
        sources[kSourceVelocity] = voice.lastVelocity;
        sources[kSourceNote] = voice.lastNote;
        for (uint32_t g = 0; g < kNumGenerators; ++g)
            sources[kSourceGenerator + g] =
                voice.generators[g].GetParameterSlot(VoiceGenerator::kOutputValue).GetPosition();
    }
    sources[14] = mAfterTouch;
    sources[15] = mModWheel;
    sources[16] = mExpression;
    sources[23] = mSustain;
}

float Palmyre::ContinuousValue(uint32_t k, uint32_t d, const float (&sources)[kNumSources]) const
{
    const VoiceParams& vp = mVoiceParams[k];
    // Starts from the base setting and adds signed amounts times sources. The amounts lie
    // destination by destination, 24 to a row, so source 3 of destination 2 is at offset 51.
    float sum = vp.GetParameter(VoiceSlot::kStartSeg + d);
    for (uint32_t s = 0; s < kNumSources; ++s)
        sum += vp.GetParameterValue(VoiceSlot::kMapAmount + kNumSources * d + s) * sources[s];
    // The table names each destination at most once, so no more than one global offset is added,
    // at full weight.
    for (uint32_t o = 0; o < Id::kNumGlobalOffsets; ++o)
        if (kOffsetDestination[o] == d)
            sum += mGlobalOffsets[o];
    // Clamped only after everything is summed: 0.9 + 0.4 - 0.2 gives 1.0, where clamping at each
    // step would give 0.8.
    return std::clamp(sum, 0.0f, 1.0f);
}

// The lowest-numbered source with a nonzero override decides alone, even when it switches off; the
// base setting counts only if there is none. byOverride is written on both paths and must not be
// null.
float Palmyre::SwitchValue(uint32_t k, uint32_t d, const float (&sources)[kNumSources], bool* byOverride) const
{
    const VoiceParams& vp = mVoiceParams[k];
    for (uint32_t s = 0; s < kNumSources; ++s) {
        if (vp.GetParameterValue(VoiceSlot::kMapOverride + kNumSources * d + s) != 0.0f) {
            *byOverride = true;
            // Strictly above one half: velocity 64 (0.504) is on, 63 (0.496) is off.
            return sources[s] > 0.5f ? 1.0f : 0.0f;
        }
    }
    *byOverride = false;
    return vp.GetParameter(VoiceSlot::kLoopActive + d);
}

// Destinations share one numbering, continuous 0 to 24 and then switches 25 to 33, so d = 27 is
// switch 2.
void Palmyre::ApplyDestination(uint32_t k, uint32_t p, uint32_t d, const float (&sources)[kNumSources])
{
    PolyVoiceParams& params = mPolyVoices[p].params;
    if (d < kNumDestinations) {
        params.SetParameter(PolySlot::kStartSeg + d, ContinuousValue(k, d, sources));
    } else {
        bool byOverride = false;
        params.SetParameter(PolySlot::kLoopActive + d - kNumDestinations,
                            SwitchValue(k, d - kNumDestinations, sources, &byOverride));
    }
}

void Palmyre::ComputeAllDestinations(uint32_t p)
{
    // Poly voices are stored in consecutive blocks per voice, so the division recovers the owner.
    const uint32_t k = p / kPolyVoicesPerVoice;
    float sources[kNumSources];
    GatherSources(k, p, sources);
    for (uint32_t d = 0; d < kNumDestinations + kNumSwitchDestinations; ++d)
        ApplyDestination(k, p, d, sources);
}

// Writes the value in effect back into the voice's feedback slot. With a current poly voice it
// copies what ApplyDestination stored there, so it has to run after that; otherwise it evaluates
// the matrix from the voice's last note.
void Palmyre::UpdateFeedback(uint32_t k, uint32_t d)
{
    VoiceParams& vp = mVoiceParams[k];
    const VoiceChannel& voice = mVoices[k];
    const bool continuous = d < kNumDestinations;
    const uint32_t feedbackSlot =
        continuous ? VoiceSlot::kMapFeedback + d : VoiceSlot::kOnOffFeedback + d - kNumDestinations;
    if (voice.currentPolyVoice >= 0) {
        const PolyVoiceParams& params = mPolyVoices[voice.currentPolyVoice].params;
        const float v = params.GetParameter(continuous ? PolySlot::kStartSeg + d : PolySlot::kLoopActive + d - kNumDestinations);
        // A stored -1 leaves the previous feedback standing.
        if (v != -1.0f)
            vp.SetParameter(feedbackSlot, continuous ? v : (v > 0.5f ? 1.0f : 0.0f));
        return;
    }
    float sources[kNumSources];
    GatherSources(k, -1, sources);
    if (continuous) {
        vp.SetParameter(feedbackSlot, ContinuousValue(k, d, sources));
    } else {
        bool byOverride = false;
        const bool on = SwitchValue(k, d - kNumDestinations, sources, &byOverride) > 0.5f;
        // Four states in thirds: 0 off by the base setting, 1 off by override, 2 on by override, 3
        // on by the base setting. The branch for a current poly voice writes just the two ends, 0
        // and 1.
        const float step = byOverride ? (on ? 2.0f : 1.0f) : (on ? 3.0f : 0.0f);
        vp.SetParameter(feedbackSlot, step / 3.0f);
    }
}

// Recomputes only the destinations reached by something that changed. Each bit of the mask is one
// destination; values are rebuilt from the base setting rather than adjusted, so repeated calls do
// not drift. The change flags are read here but not cleared.
void Palmyre::UpdateModulation()
{
    uint64_t globalMask = 0;
    // Offset 2 maps to destination 8 and so sets bit 8. The 64-bit constant is needed because
    // destinations run up to 33.
    for (uint32_t o = 0; o < Id::kNumGlobalOffsets; ++o)
        if (mGlobalChanged & (1u << o))
            globalMask |= 1ull << kOffsetDestination[o];
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        uint64_t mask = globalMask;
        for (uint32_t s = 0; s < kNumSources; ++s)
            if (mVoices[k].changedSources & (1u << s))
                mask |= mVoiceParams[k].GetRouting(s);
        if (mask == 0)
            continue;
        const uint32_t start = k * kPolyVoicesPerVoice;
        // The preview voice is limited to two poly voices here.
        const uint32_t n = std::min(UsablePolyVoices(k), k == kPreviewVoice ? 2u : kPolyVoicesPerVoice);
        for (uint32_t p = start; p < start + n; ++p) {
            if (!mPolyVoices[p].params.active)
                continue;
            float sources[kNumSources];
            GatherSources(k, p, sources);
            for (uint32_t d = 0; d < kNumDestinations + kNumSwitchDestinations; ++d)
                if (mask & (1ull << d))
                    ApplyDestination(k, p, d, sources);
        }
        // After the loop above, since UpdateFeedback reads the values just written.
        if (k < kNumInstrumentVoices)
            for (uint32_t d = 0; d < kNumDestinations + kNumSwitchDestinations; ++d)
                if (mask & (1ull << d))
                    UpdateFeedback(k, d);
    }
}

// Refreshes one destination after a settings change, whatever the change flags say. Voices beyond
// the instrument voices are left alone.
void Palmyre::RecomputeDestination(uint32_t k, uint32_t d)
{
    if (k >= kNumInstrumentVoices)
        return;
    const uint32_t start = k * kPolyVoicesPerVoice;
    const uint32_t n = UsablePolyVoices(k);
    for (uint32_t p = start; p < start + n; ++p) {
        if (!mPolyVoices[p].params.active)
            continue;
        // Gathered per poly voice, because velocity, note and generators differ between them.
        float sources[kNumSources];
        GatherSources(k, p, sources);
        ApplyDestination(k, p, d, sources);
    }
    UpdateFeedback(k, d);
}

void Palmyre::RecomputeVoiceDestinations(uint32_t k)
{
    for (uint32_t d = 0; d < kNumDestinations + kNumSwitchDestinations; ++d)
        RecomputeDestination(k, d);
}

// A base slot, an amount or an override changed: its destination follows.
void Palmyre::OnModulationSlotChanged(uint32_t voice, uint32_t slot)
{
    // Inverts the slot layout: amount offset 51 gives 51 / 24 = 2, and override offset 51 gives 25
    // + 2 = 27. The amounts must end exactly where the overrides begin, as that is the upper bound
    // tested. Slots outside these four ranges change nothing.
    uint32_t d;
    if (slot >= VoiceSlot::kStartSeg && slot < VoiceSlot::kStartSeg + kNumDestinations)
        d = slot - VoiceSlot::kStartSeg;
    else if (slot >= VoiceSlot::kLoopActive && slot < VoiceSlot::kLoopActive + kNumSwitchDestinations)
        d = kNumDestinations + slot - VoiceSlot::kLoopActive;
    else if (slot >= VoiceSlot::kMapAmount && slot < VoiceSlot::kMapOverride)
        d = (slot - VoiceSlot::kMapAmount) / kNumSources;
    else if (slot >= VoiceSlot::kMapOverride && slot < VoiceSlot::kMapOverride + kNumSwitchDestinations * kNumSources)
        d = kNumDestinations + (slot - VoiceSlot::kMapOverride) / kNumSources;
    else
        return;
    RecomputeDestination(voice, d);
}

} // namespace Norvane::PalmyreEngine
