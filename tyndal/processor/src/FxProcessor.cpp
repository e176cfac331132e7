/*
 * Sends a stereo block through three effect slots in series, using four buffer pairs as stepping
 * stones: each slot reads one pair and writes the next. Construction builds one module of each
 * kind for each slot, so changing a slot's effect while audio runs only stores a number. Binding
 * connects the modules to cells of a value array outside this class, and Process then runs the
 * selected module or copies the input on. Modules should be reset, given a sample rate and bound
 * before their slot is switched on.
 */
#include "FxProcessor.h"

#include "SendEffectTypes.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Norvane::Tyndal {

namespace {

// Indexed by kind - 1. The same strings find the mixer's effect types in the constructor and are
// compared when a parameter is bound, so the order and the spelling both matter.
constexpr std::array<const char*, kFxKinds> kModuleIds = {
    "FlangerStereo", "analog-dual-phaser", "teague-modular-chorus", "delay", "dattoro-reverb", "AnalogDelay"};

// The block order (chorus, flanger, phaser, delay, reverb, analog delay)
// differs from the kind numbers.
constexpr std::array<FxModuleParameter, kFxModuleParameters> kModuleParameters = {{
    {"Chorus_TypeEffet", 3, "type"},
    {"Chorus_LfoRate", 3, "rate"},
    {"Chorus_LfoProfondeur", 3, "amount"},
    {"Chorus_StereoRate", 3, "stereo rate"},
    {"Chorus_StereoProfondeur", 3, "stereo width"},
    {"Chorus_DelaiNominal", 3, "delay"},
    {"Chorus_DryWet", 3, "dry/wet"},
    {"Flanger_rate", 1, "rate"},
    {"Flanger_depth", 1, "depth"},
    {"Flanger_feedback", 1, "feedback"},
    {"Flanger_delay", 1, "delay"},
    {"Flanger_dry_wet", 1, "wet"},
    {"AnalogDualPhaser_lfo_rate_1", 2, "rate1"},
    {"AnalogDualPhaser_feedback_1", 2, "feedback1"},
    {"AnalogDualPhaser_lfo_amount_1", 2, "depth1"},
    {"AnalogDualPhaser_lfo_shape_1", 2, "type1"},
    {"AnalogDualPhaser_lfo_rate_2", 2, "rate2"},
    {"AnalogDualPhaser_feedback_2", 2, "feedback2"},
    {"AnalogDualPhaser_lfo_amount_2", 2, "depth2"},
    {"AnalogDualPhaser_lfo_shape_2", 2, "type2"},
    {"AnalogDualPhaser_midi_sync", 2, "midi sync"},
    {"AnalogDualPhaser_invert_lfo", 2, "dual mode"},
    {"AnalogDualPhaser_dry_wet", 2, "dry/wet"},
    {"Delay_time_ch1", 4, "time1"},
    {"Delay_feedback_ch1", 4, "feedback1"},
    {"Delay_time_ch2", 4, "time2"},
    {"Delay_feedback_ch2", 4, "feedback2"},
    {"Delay_filter_cutoff", 4, "damping"},
    {"Delay_Midi_Sync", 4, "midi sync"},
    {"Delay_Ping_Pong_on", 4, "ping pong"},
    {"Delay_lock_ctrl_delay_time", 4, "link"},
    {"Delay_dry_wet", 4, "dry/wet"},
    {"Reverb_gain", 5, "in gain"},
    {"Reverb_damping", 5, "damping"},
    {"Reverb_bandwidth", 5, "brightness"},
    {"Reverb_predelay_feed_forward", 5, "diffusion"},
    {"Reverb_decay", 5, "decay"},
    {"Reverb_predelay_feed_back", 5, "feedback"},
    {"Reverb_predelay_time", 5, "time"},
    {"Reverb_dry_wet", 5, "dry/wet"},
    {"DubDelay_delay_time", 6, "delay"},
    {"DubDelay_feedback_tone", 6, "fb_tone"},
    {"DubDelay_feedback", 6, "feedback"},
    {"DubDelay_LFO_depth", 6, "depth"},
    {"DubDelay_LFO_rate", 6, "rate"},
    {"DubDelay_dry_wet", 6, "wet"},
}};

// Copies whole buffers whatever the block's frame count is, so a short block's tail travels along
// too. The two pairs must not overlap.
void CopyPair(const std::array<float*, 2>& from, const std::array<float*, 2>& to)
{
    std::memcpy(to[0], from[0], sizeof(float) * kFxFrames);
    std::memcpy(to[1], from[1], sizeof(float) * kFxFrames);
}

} // namespace

const std::array<FxModuleParameter, kFxModuleParameters>& FxModuleParameterTable()
{
    return kModuleParameters;
}

const char* FxModuleId(int32_t kind)
{
    // The range check comes first because kind 0 would index before the table.
    return kind >= 1 && kind <= kFxKinds ? kModuleIds[static_cast<size_t>(kind - 1)] : nullptr;
}

FxProcessor::FxProcessor()
{
    // Eight buffers of 32 four-byte floats make 1024 bytes, a multiple of 16 as aligned_alloc
    // requires. Each buffer takes 128 bytes, so each one starts on a 16-byte boundary.
    constexpr size_t bytes = sizeof(float) * kFxFrames * 8;
    mStorage = static_cast<float*>(std::aligned_alloc(16, bytes));
    if (!mStorage)
        throw std::bad_alloc();
    std::memset(mStorage, 0, bytes);
    // Left and right of a pair lie next to each other: the right channel of pair 3 starts at float
    // (2 * 3 + 1) * 32 = 224, the last buffer.
    for (size_t p = 0; p < 4; ++p)
        for (size_t c = 0; c < 2; ++c)
            mPairs[p][c] = mStorage + (2 * p + c) * kFxFrames;
    for (int32_t kind = 1; kind <= kFxKinds; ++kind) {
        // The mixer's effect numbers 1..6 are the same kinds.
        const Polyvault::SendEffectType* type = Polyvault::FindSendEffectType(FxModuleId(kind));
        // Kept per kind, so that Process can test it without searching for the type again.
        mGated[static_cast<size_t>(kind - 1)] = type->mGated;
        for (size_t s = 0; s < kFxSlots; ++s) {
            auto module = Polyvault::CreateSendModule(*type);
            module->Prepare();
            mModules[s][static_cast<size_t>(kind - 1)] = std::move(module);
        }
    }
    mDryWet.fill(0.0f);
    // With every slot bypassed, the chain hands its input through until a kind is chosen and the
    // bypass is lifted.
    mBypass.fill(1);
    mKind.fill(0);
}

FxProcessor::~FxProcessor()
{
    // Memory from aligned_alloc is released with free, not with delete.
    std::free(mStorage);
}

// The slot is clamped to 0..2, but the kind is not checked: callers must pass 1..6.
Polyvault::ISendModule* FxProcessor::Module(int32_t slot, int32_t kind) const
{
    return mModules[Index(slot)][static_cast<size_t>(kind - 1)].get();
}

void FxProcessor::Reset()
{
    // The kinds reset here are the ones SetSampleRate leaves out; kinds 1 and 6 are handled there
    // instead.
    for (int32_t s = 0; s < kFxSlots; ++s)
        for (int32_t kind : {2, 3, 4, 5})
            Module(s, kind)->Reset();
}

void FxProcessor::BindModuleParameter(int32_t slot, const char* moduleId, const char* name, int32_t index,
                                      const float* base)
{
    // Kind 0 stands for no match, so a null id ends in the same exception as an unknown one. The
    // module is given an address inside the caller's array, which must stay in place for as long
    // as modules process.
    int32_t kind = 0;
    for (int32_t k = 1; k <= kFxKinds; ++k)
        if (moduleId && std::strcmp(moduleId, FxModuleId(k)) == 0)
            kind = k;
    if (kind == 0)
        throw std::runtime_error("Unknown module in FxProcessor");
    // A pair of mono analog delays binds both halves to the same cell.
    Module(slot, kind)->BindParameter(name, index, base + index);
}

void FxProcessor::SetSampleRate(float sampleRate)
{
    for (int32_t s = 0; s < kFxSlots; ++s) {
        Module(s, 1)->SetSampleRate(sampleRate);
        Module(s, 6)->SetSampleRate(sampleRate);
    }
}

void FxProcessor::SetKind(int32_t slot, int32_t kind)
{
    // Stored without a check; Process treats a number outside 1..6 as an empty slot.
    mKind[Index(slot)] = kind;
}

void FxProcessor::SetBypass(int32_t slot, bool bypassed)
{
    mBypass[Index(slot)] = bypassed ? 1 : 0;
}

void FxProcessor::SetDryWet(int32_t slot, float level)
{
    mDryWet[Index(slot)] = level;
}

void FxProcessor::Process(const Polyvault::BlockRecord& block)
{
    for (int32_t s = 0; s < kFxSlots; ++s) {
        // Slot 0 reads the engine's pair 0 and slot 2 writes pair 3. Each path below must fill the
        // output pair, or the next slot would hear an old block.
        const auto& in = mPairs[static_cast<size_t>(s)];
        const auto& out = mPairs[static_cast<size_t>(s + 1)];
        const int32_t kind = mKind[static_cast<size_t>(s)];
        if (mBypass[static_cast<size_t>(s)] != 0 || kind < 1 || kind > kFxKinds) {
            CopyPair(in, out);
            continue;
        }
        Polyvault::ISendModule* module = Module(s, kind);
        // A module that cannot run this block passes its input on rather than
        // repeating the last block it wrote.
        if (mGated[static_cast<size_t>(kind - 1)] &&
            !(module->IsReady() && block.frames >= 1 && block.frames <= kFxFrames && block.sampleRate > 0.0f &&
              block.tempo > 0.0f)) {
            CopyPair(in, out);
            continue;
        }
        // Modules that are not gated skipped the test above, yet their buffers also end at 32
        // frames.
        if (block.frames < 1 || block.frames > kFxFrames) {
            CopyPair(in, out);
            continue;
        }
        const float* inputs[2] = {in[0], in[1]};
        float* outputs[2] = {out[0], out[1]};
        module->Process(inputs, outputs, block);
    }
}

} // namespace Norvane::Tyndal
