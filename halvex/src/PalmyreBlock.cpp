// One engine block of at most 32 frames, in its fixed order of work.
#include "Palmyre.h"

#include "MeterTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

constexpr float kHalfPi = 1.5707964f;

void Clear(float (&buffer)[2][kEngineBlock])
{
    std::memset(buffer, 0, sizeof(buffer));
}

dsp::BlockContext StereoBlock(const dsp::BlockContext& host, const float* const* inputs, uint32_t numInputs,
                              float* const* outputs, uint32_t numOutputs, uint32_t frames)
{
    dsp::BlockContext b;
    b.inputs = inputs;
    b.numInputs = numInputs;
    b.outputs = outputs;
    b.numOutputs = numOutputs;
    b.frames = frames;
    b.tempo = host.tempo;
    b.playing = host.playing;
    b.position = 0.0f;
    return b;
}

} // namespace

bool Palmyre::OnProcess(dsp::BlockContext& block)
{
    if (mPresetLoading || !mReady || block.frames == 0)
        return true;
    const uint32_t frames = std::min(block.frames, kEngineBlock);
    mTempo = block.tempo;

    // The pattern chain reads the block's MIDI list and writes its notes.
    mChainEvents.Clear();
    float* chainOutputs[1] = {mChainOutput};
    dsp::BlockContext chainBlock;
    chainBlock.outputs = chainOutputs;
    chainBlock.numOutputs = 1;
    chainBlock.eventsIn = block.eventsIn;
    chainBlock.eventsOut = &mChainEvents;
    chainBlock.frames = frames;
    chainBlock.tempo = block.tempo;
    chainBlock.playing = block.playing;
    chainBlock.position = block.position;
    bool result = mChain.Process(chainBlock);

    // The poly voices render into the voices' mix buffers.
    for (auto& voice : mVoices)
        Clear(voice.mix);

    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1])
        return false;
    MixChannels(frames, block.outputs, block.numOutputs, result);
    MixPreview(frames, block.outputs);
    ApplyMasterVolume(frames, block.outputs);
    BlockDc(frames, block.outputs);

    DispatchJobs();
    if (mPreviewCountdown > 0 && --mPreviewCountdown == 0)
        StopPreview();
    return result;
}

void Palmyre::MixChannels(uint32_t frames, float* const* outputs, uint32_t numOutputs, bool& result)
{
    for (auto& voice : mVoices) {
        Clear(voice.channel);
        const float* in[2] = {voice.mix[0], voice.mix[1]};
        float* out[2] = {voice.channel[0], voice.channel[1]};
        dsp::BlockContext b = StereoBlock({}, in, 2, out, 2, frames);
        result = voice.insertFx.Process(b) && result;
    }

    const float* mixerInputs[MainMixer::kChannels * 2];
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        mixerInputs[2 * k] = mVoices[k].channel[0];
        mixerInputs[2 * k + 1] = mVoices[k].channel[1];
    }
    mixerInputs[2 * kNumInstrumentVoices] = mAuxReturn[0];
    mixerInputs[2 * kNumInstrumentVoices + 1] = mAuxReturn[1];

    Clear(mAuxSend);
    float* auxSend[2] = {mAuxSend[0], mAuxSend[1]};
    dsp::BlockContext send = StereoBlock({}, mixerInputs, AuxSendMixer::kChannels * 2, auxSend, 2, frames);
    result = mAuxMixer.Process(send) && result;

    Clear(mAuxReturn);
    const float* auxIn[2] = {mAuxSend[0], mAuxSend[1]};
    float* auxOut[2] = {mAuxReturn[0], mAuxReturn[1]};
    dsp::BlockContext aux = StereoBlock({}, auxIn, 2, auxOut, 2, frames);
    result = mAuxFx.Process(aux) && result;

    Clear(mMainMix);
    float* mainOut[2] = {mMainMix[0], mMainMix[1]};
    dsp::BlockContext main = StereoBlock({}, mixerInputs, MainMixer::kChannels * 2, mainOut, 2, frames);
    result = mMainMixer.Process(main) && result;

    Clear(mMasterInsert);
    const float* firstIn[2] = {mMainMix[0], mMainMix[1]};
    float* firstOut[2] = {mMasterInsert[0], mMasterInsert[1]};
    dsp::BlockContext first = StereoBlock({}, firstIn, 2, firstOut, std::min(numOutputs, 2u), frames);
    result = mMasterFx[0].Process(first) && result;
    const float* secondIn[2] = {mMasterInsert[0], mMasterInsert[1]};
    dsp::BlockContext second = StereoBlock({}, secondIn, 2, outputs, std::min(numOutputs, 2u), frames);
    result = mMasterFx[1].Process(second) && result;
}

void Palmyre::MixPreview(uint32_t frames, float* const* outputs)
{
    const float step = mMainMixer.GetStep();
    auto slew = [step](float previous, float target) {
        if (previous < 0.0f)
            return target;
        return std::clamp(target, previous - step, previous + step);
    };
    mPreviewGain = mMainMixer.SlewedGain(mPreviewLevel.value, mPreviewGain);
    const float angle = mPreviewPan.GetPosition() * kHalfPi;
    mPreviewPanGain[0] = slew(mPreviewPanGain[0], std::cos(angle));
    mPreviewPanGain[1] = slew(mPreviewPanGain[1], std::sin(angle));
    const VoiceChannel& preview = mVoices[kPreviewVoice];
    const float g = mPreviewVolume * mPreviewGain;
    for (uint32_t i = 0; i < frames; ++i) {
        outputs[0][i] += g * mPreviewPanGain[0] * preview.channel[0][i];
        outputs[1][i] += g * mPreviewPanGain[1] * preview.channel[1][i];
    }
}

void Palmyre::ApplyMasterVolume(uint32_t frames, float* const* outputs)
{
    mMasterGain = mMainMixer.SlewedGain(mMasterVolume.value, mMasterGain);
    for (uint32_t c = 0; c < 2; ++c) {
        float meter = mMasterMeter[c];
        for (uint32_t i = 0; i < frames; ++i) {
            const float y = mMasterGain * outputs[c][i];
            meter = MeterStep(meter, std::fabs(y), mMeterWeight, mMeterDecay);
            outputs[c][i] = y;
        }
        mMasterMeter[c] = meter;
    }
}

void Palmyre::BlockDc(uint32_t frames, float* const* outputs)
{
    for (uint32_t c = 0; c < 2; ++c) {
        float state = mDcState[c];
        for (uint32_t i = 0; i < frames; ++i) {
            const float z = mDcB * outputs[c][i];
            const float y = z + state;
            state = mDcA * y - z;
            outputs[c][i] = y;
        }
        mDcState[c] = state;
    }
}

} // namespace Norvane::PalmyreEngine
