#include "SamplePlayer.h"

#include "ParameterSlots.h"

namespace Norvane::PalmyreEngine {

namespace {

const std::vector<dsp::ModuleParameter>& PlayerSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = [] {
        std::vector<dsp::ModuleParameter> s;
        s.reserve(SamplePlayer::kNumParams);
        s.push_back(LinearSlot("Fs", 2100.0f, 44100.0f));
        s.push_back(SteppedSlot("BitDepth", 16));
        s.push_back(LinearSlot("Octave", -3.0f, 3.0f));
        s.push_back(LinearSlot("Semitone", -12.0f, 12.0f));
        s.push_back(LinearSlot("Fine", -99.0f, 99.0f));
        s.push_back(LinearSlot("MidiNote", 0.0f, 127.0f));
        s.push_back(LinearSlot("Tuning", -1.0f, 1.0f));
        s.push_back(SteppedSlot("Play", 2));
        s.push_back(SteppedSlot("StartTrim", 128));
        s.push_back(SteppedSlot("SampleLengthTrim", 128));
        s.push_back(SteppedSlot("LoopStartTrim", 128));
        s.push_back(SteppedSlot("LoopLengthTrim", 128));
        s.push_back(LinearSlot("SampleStart", 0.0f, 1.0f));
        s.push_back(LinearSlot("SampleLength", 0.0f, 1.0f));
        s.push_back(SteppedSlot("LoopActive", 2));
        s.push_back(LinearSlot("LoopStart", 0.0f, 1.0f));
        s.push_back(LinearSlot("LoopLength", 0.0f, 1.0f));
        s.push_back(LinearSlot("PitchBend", -1.0f, 1.0f));
        s.push_back(SteppedSlot("BendWidth", 49));
        s.push_back(SteppedSlot("BFLoop", 2));
        s.push_back(SteppedSlot("LoopSpeed", 8));
        s.push_back(SteppedSlot("RootNote", 128));
        s.push_back(SteppedSlot("KeyboardRoot", 255));
        s.push_back(SteppedSlot("KeyboardBaseInt", 7));
        s.push_back(LinearSlot("KeyboardBaseFrc", 0.0f, 0.99f));
        s.push_back(SteppedSlot("FinishLoop", 2));
        s[SamplePlayer::kPitchBend].value = 0.0f;
        s[SamplePlayer::kSampleStart].value = 1.0f;
        s[SamplePlayer::kLoopStart].value = 1.0f;
        return s;
    }();
    return slots;
}

struct Route {
    uint32_t polyIndex;
    uint32_t playerIndex;
};

// Poly-voice slots that reach the player in every mode, then those that do
// not reach a harmonic-cycle player.
constexpr Route kAlways[] = {
    {3, SamplePlayer::kTuning},          {4, SamplePlayer::kPitchBend},       {5, SamplePlayer::kKeyboardRoot},
    {6, SamplePlayer::kKeyboardBaseInt}, {7, SamplePlayer::kKeyboardBaseFrc}, {29, SamplePlayer::kBendWidth},
    {35, SamplePlayer::kOctave},         {36, SamplePlayer::kSemitone},       {37, SamplePlayer::kFine}};
constexpr Route kNotInCycleMode[] = {
    {2, SamplePlayer::kBitDepth},       {8, SamplePlayer::kStartTrim},       {9, SamplePlayer::kSampleLengthTrim},
    {10, SamplePlayer::kLoopStartTrim}, {11, SamplePlayer::kLoopLengthTrim}, {12, SamplePlayer::kLoopSpeed},
    {15, SamplePlayer::kSampleStart},   {16, SamplePlayer::kLoopStart},      {17, SamplePlayer::kLoopLength},
    {39, SamplePlayer::kSampleLength},  {40, SamplePlayer::kLoopActive},     {41, SamplePlayer::kBFLoop}};

} // namespace

SamplePlayer::SamplePlayer() : PolyVoiceUnit("Palmyre_Sample_Player", 1, 2, PlayerSlots()) {}

void SamplePlayer::OnParameterChanged(uint32_t index, float position)
{
    for (const Route& r : kAlways) {
        if (r.polyIndex == index) {
            SetParameter(r.playerIndex, position);
            return;
        }
    }
    if (mMode != kModeCycle) {
        for (const Route& r : kNotInCycleMode) {
            if (r.polyIndex == index) {
                SetParameter(r.playerIndex, position);
                return;
            }
        }
    }
    if ((index == 0 && mMode == kModeSample) || (index == 1 && mMode == kModeComputed))
        SetParameter(kFs, position);
}

void SamplePlayer::SetSpan(const float* samples, size_t count)
{
    if (count != mSpanLength)
        mRangeChanged = true;
    mSpanData = samples;
    mSpanLength = count;
}

void SamplePlayer::Restart()
{
    mPosition = 0.0;
}

void SamplePlayer::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    mOutputRate = sampleRate;
}

void SamplePlayer::OnReset()
{
    Restart();
}

// Playback comes with the sample player's own work; until then a player
// writes nothing and the engine's cleared buffers stay silent.
bool SamplePlayer::OnProcess(dsp::BlockContext& /*block*/)
{
    return true;
}

bool SamplePlayer::UpdateParameters(dsp::BlockContext& /*block*/)
{
    return true;
}

} // namespace Norvane::PalmyreEngine
