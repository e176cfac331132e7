/*
 * Connects seven parameter slots to the setters of AlgoReverbCore and hands it the audio.
 * UpdateParameters forwards a slot only when it is flagged as changed, and the core keeps the
 * resulting state between blocks. OnProcess needs at least one input and one output; narrower than
 * stereo, it works in chunks.
 */
#include "reverb/AlgoReverb.h"

#include <algorithm>

namespace Norvane::dsp {

std::vector<std::string> AlgoReverb::ParameterNames()
{
    // The order must match the Parameter enum, whose values index mParameters.
    return {"RoomSize", "PreDelay", "Width", "Tone", "Tame", "Gain", "Dry/Wet"};
}

AlgoReverb::AlgoReverb() : UnitModule(kModuleId, 2, 2, ParameterNames())
{
    mParameters[kPreDelay].SetCurve(kCurveLinear, 0.0f, 0.5f, 1.0f);
    // Room size becomes the comb feedback, which has to stay below 1 for the tail to decay.
    mParameters[kRoomSize].SetCurve(kCurveExponential, 0.3f, 0.99f, -3.0f);
}

AlgoReverb::~AlgoReverb() = default;

void AlgoReverb::OnPrepare(float sampleRate, uint32_t)
{
    mCore.SetSampleRate(sampleRate);
}

void AlgoReverb::OnReset()
{
    mCore.Reset();
}

bool AlgoReverb::UpdateParameters(BlockContext&)
{
    auto value = [this](uint32_t i) { return mParameters[i].value; };
    if (IsChanged(kPreDelay))
        mCore.SetPreDelay(value(kPreDelay));
    if (IsChanged(kRoomSize))
        mCore.SetRoomSize(value(kRoomSize));
    if (IsChanged(kWidth))
        mCore.SetWidth(value(kWidth));
    if (IsChanged(kTone))
        mCore.SetTone(value(kTone));
    if (IsChanged(kTame))
        mCore.SetTame(value(kTame) != 0.0f);
    if (IsChanged(kGain))
        mCore.SetGain(value(kGain));
    if (IsChanged(kDryWet))
        mCore.SetDryWet(value(kDryWet));
    return true;
}

bool AlgoReverb::OnProcess(BlockContext& block)
{
    if (!block.inputs || !block.outputs || block.numInputs == 0 || block.numOutputs == 0)
        return false;
    if (block.numInputs >= 2 && block.numOutputs >= 2) {
        mCore.Process(block.inputs, block.outputs, block.frames);
        return true;
    }
    // A one-channel block feeds its channel to both sides of the tank and
    // keeps the left output.
    for (uint32_t start = 0; start < block.frames; start += AlgoReverbCore::kChunk) {
        // mDiscard holds only kChunk samples, so longer blocks are split: 400 frames run as 148,
        // 148 and 104.
        const uint32_t n = std::min<uint32_t>(AlgoReverbCore::kChunk, block.frames - start);
        const float* in[2] = {block.inputs[0] + start,
                              block.numInputs > 1 ? block.inputs[1] + start : block.inputs[0] + start};
        float* out[2] = {block.outputs[0] + start, mDiscard};
        mCore.Process(in, out, n);
    }
    return true;
}

} // namespace Norvane::dsp
