#include "EffectSlots.h"

#include "ParameterSlots.h"
#include "reverb/AlgoReverb.h"

#include <cstring>
#include <string>
#include <vector>

namespace Norvane::PalmyreEngine {

namespace {

struct EffectRange {
    uint32_t first;
    const char* moduleId;
    std::vector<const char*> names;
};

const std::vector<EffectRange>& BaseRanges()
{
    static const std::vector<EffectRange> ranges = {
        {2, "teague-modular-chorus", {"type", "rate", "amount", "delay", "stereo width", "stereo rate", "dry/wet"}},
        {10,
         "delay",
         {"time1", "time1sync", "feedback1", "time2", "time2sync", "feedback2", "damping", "midi sync", "ping pong",
          "link", "phase inv", "dry/wet"}},
        {23, "mda-dubdelay", {"delay time", "fb tone", "feedback", "lfo depth", "lfo rate", "dry/wet"}},
        {30,
         "analog-dual-phaser",
         {"rate1", "rate1synced", "feedback1", "depth1", "type1", "rate2", "rate2synced", "feedback2", "depth2",
          "type2", "midi sync", "dual mode", "stereo", "dry/wet"}},
        {45, "mda-detune", {"detune", "latency", "output", "mix"}},
        {50,
         "mda-leslie",
         {"crossover_filter_coeff", "low_speed", "high_speed", "low_momentum", "high_momentum", "output_gain",
          "low_width", "high_width", "low_level", "high_level", "high_depth", "high_depth_norm", "continuous_speed",
          "discrete_speed", "low_throb", "high_throb"}},
        {67, "FlangerStereo", {"delay", "feedback", "rate", "depth", "wet"}},
        {73, "TS808", {"drive", "tone", "level"}},
    };
    return ranges;
}

const std::vector<EffectRange>& InsertRanges()
{
    static const std::vector<EffectRange> ranges = {
        {77,
         "param-eq",
         {"LS_cutoff", "LS_gain", "P1_cutoff", "P2_cutoff", "P3_cutoff", "P1_gain", "P2_gain", "P3_gain",
          "P1_bandwidth", "P2_bandwidth", "P3_bandwidth", "HS_cutoff", "HS_gain"}},
        {91, "compressor", {"input_gain", "output_gain", "attack", "release", "threshold", "ratio", "gain_reduction"}},
        {99, "Limiter", {"gain", "knee", "release", "level", "out_gain_reduction"}},
        {105, "mda-degrade", {"clip", "bits", "rate", "post-filt", "non-lin", "level"}},
        {112, "mda-round-panner", {"pan", "auto"}},
    };
    return ranges;
}

// The aux slot's reverb carries the shared reverb module's own names.
const std::vector<EffectRange>& AuxRanges()
{
    static const std::vector<std::string> reverbNames = dsp::AlgoReverb::ParameterNames();
    static const std::vector<EffectRange> ranges = [] {
        EffectRange reverb{77, dsp::AlgoReverb::kModuleId, {}};
        for (const std::string& name : reverbNames)
            reverb.names.push_back(name.c_str());
        return std::vector<EffectRange>{reverb};
    }();
    return ranges;
}

void NameRanges(std::vector<dsp::ModuleParameter>& parameters, const std::vector<EffectRange>& ranges)
{
    for (const EffectRange& range : ranges)
        for (size_t i = 0; i < range.names.size(); ++i)
            parameters[range.first + i].name = std::string(range.moduleId) + "_" + range.names[i];
}

// The parameter list of a slot kind, built once and copied into every slot.
std::vector<dsp::ModuleParameter> BuildSlotParameters(uint32_t count)
{
    std::vector<dsp::ModuleParameter> p;
    p.reserve(count);
    p.push_back(SteppedSlot("Type", BaseFx::kNumTypes));
    p.push_back(SteppedSlot("Bypass", 2));
    while (p.size() < count)
        p.push_back(PlainSlot(""));
    NameRanges(p, BaseRanges());
    if (count == InsertFx::kNumParams) {
        NameRanges(p, InsertRanges());
        p[InsertFx::kDryWet].name = "Dry/Wet";
    } else if (count == AuxFx::kNumParams) {
        NameRanges(p, AuxRanges());
    }
    return p;
}

const std::vector<dsp::ModuleParameter>& SlotParameters(uint32_t count)
{
    static const std::vector<dsp::ModuleParameter> insert = BuildSlotParameters(InsertFx::kNumParams);
    static const std::vector<dsp::ModuleParameter> aux = BuildSlotParameters(AuxFx::kNumParams);
    return count == InsertFx::kNumParams ? insert : aux;
}

} // namespace

BaseFx::BaseFx(uint32_t count) : dsp::UnitModule("Fx", 2, 2, std::vector<dsp::ModuleParameter>(SlotParameters(count)))
{
    SetParameter(50, 0.724f);
}

void BaseFx::OnPrepare(float /*sampleRate*/, uint32_t /*blockSize*/) {}

bool BaseFx::PassThrough(dsp::BlockContext& block)
{
    if (block.numInputs < 2 || block.numOutputs < 2)
        return false;
    for (uint32_t c = 0; c < 2; ++c)
        if (block.outputs[c] != block.inputs[c])
            std::memcpy(block.outputs[c], block.inputs[c], sizeof(float) * block.frames);
    return true;
}

// Until the effect modules are wired into the slot, every type passes the
// signal through as type 0 does.
bool BaseFx::OnProcess(dsp::BlockContext& block)
{
    return PassThrough(block);
}

bool BaseFx::UpdateParameters(dsp::BlockContext& /*block*/)
{
    if (IsChanged(kType))
        mCurrentType = static_cast<int>(mParameters[kType].value);
    return true;
}

InsertFx::InsertFx() : BaseFx(kNumParams) {}

AuxFx::AuxFx() : BaseFx(kNumParams) {}

} // namespace Norvane::PalmyreEngine
