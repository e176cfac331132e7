/*
 * Holds the parameters of a voice and of a poly voice as lists of slots addressed by index, and
 * sets up sample players from a voice. A change enters through SetParameter as a position, is
 * stored in the slot, updates the routing masks if it is a map slot, and is then told to the
 * observers. A poly voice told of a voice's change copies it through a table of routed slots.
 * Resetting the additive synthesis is the exception: it writes slot values directly, and observers
 * hear nothing.
 */
#include "VoiceParams.h"

#include "ParameterSlots.h"
#include "SamplePlayer.h"

#include <algorithm>
#include <utility>

namespace Norvane::PalmyreEngine {

namespace {

// The order of the pushes is the slot index, so it has to match the VoiceSlot constants. A slot
// inserted in the middle moves all that follow it, and GetPolyphony and ApplyToSamplePlayer also
// rely on fixed list sizes.
std::vector<dsp::ModuleParameter> BuildVoiceSlots()
{
    std::vector<dsp::ModuleParameter> s;
    s.reserve(VoiceSlot::kCount);
    auto stepped = [&s](const char* name, int n) { s.push_back(SteppedSlot(name, n)); };
    auto linear = [&s](const char* name, float lo, float hi) { s.push_back(LinearSlot(name, lo, hi)); };
    auto exp = [&s](const char* name, float lo, float hi, float k) { s.push_back(ExpSlot(name, lo, hi, k)); };
    auto plain = [&s](const char* name) { s.push_back(PlainSlot(name)); };

    stepped("Mode", 2);
    linear("Fs", 2100.0f, 44100.0f);
    linear("TimeSynthesisFs", 2100.0f, 44100.0f);
    stepped("Autoset", 2);
    stepped("Reverse", 2);
    stepped("Invert", 2);
    linear("Gain", -30.0f, 18.0f);
    stepped("ADLPCutoff", 9);
    stepped("ADHPCutoff", 9);
    stepped("ADLPOnOff", 2);
    stepped("ADHPOnOff", 2);
    stepped("BitDepth", 16);
    linear("Tuning", -1.0f, 1.0f);
    linear("PitchBend", -1.0f, 1.0f);
    stepped("KeyboardRoot", 255);
    stepped("KeyboardBaseInt", 7);
    linear("KeyboardBaseFrc", 0.0f, 0.99f);
    stepped("Trig", 2);
    stepped("NormalizeTimeSynth", 2);
    stepped("Stereo", 2);
    stepped("DurationMode", 3);
    stepped("EditMode", 3);
    stepped("Analyse", 2);
    stepped("AnalyseFilter", 8);
    stepped("AnalyseChannel", 3);
    stepped("RootNote", 128);
    stepped("LowNote", 128);
    stepped("HighNote", 128);
    stepped("MidiChannel", 17);
    linear("CurrentSegment", 0.0f, 1.0f);
    stepped("IsPlaying", 2);
    stepped("Poly", 4);
    stepped("StartTrim", 128);
    stepped("SampleLengthTrim", 128);
    stepped("LoopStartTrim", 128);
    stepped("LoopLengthTrim", 128);
    stepped("LoopSpeed", 8);
    stepped("HarmonicProfileUpdateNeeded", 2);
    linear("StartSeg", 0.0f, 1.0f);
    linear("LoopStart", 0.0f, 1.0f);
    linear("LoopLength", 0.0f, 1.0f);
    linear("FilterCutoff", 0.0f, 1.0f);
    exp("AttackTime", 0.0f, 16383.0f, kEnvelopeExp);
    exp("Damping1", 0.0f, 65535.0f, kEnvelopeExp);
    exp("Damping2", 0.0f, 65535.0f, kEnvelopeExp);
    stepped("VibratoDepth", 128);
    exp("VibratoSpeed", 1.0f / 12.0f, 40.0f / 3.0f, kVibratoExp);
    exp("VibratoDelay", 0.0f, 3.0f, kEnvelopeExp);
    exp("VibratoAttack", 0.0f, 12.0f, kEnvelopeExp);
    stepped("VibratoToFilter", 128);
    stepped("VibratoToLevel", 128);
    linear("Speed", 0.0f, 1.0f);
    stepped("BendWidth", 49);
    s.push_back(LevelSlot("Level"));
    s.push_back(LevelSlot("AuxLevel"));
    plain("EvoCenter");
    plain("EvoSpread");
    plain("EvoBias");
    linear("Octave", -3.0f, 3.0f);
    linear("Semitone", -12.0f, 12.0f);
    linear("Fine", -99.0f, 99.0f);
    plain("EvoFundBoost");
    linear("SampleLength", 0.0f, 1.0f);
    for (const char* name :
         {"LoopActive", "BFLoop", "DampMode", "Sustain", "Slur", "Glissando", "Portamento", "ConstantTime", "DeadSpot"})
        stepped(name, 2);
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // holds for the whole call.
    for (int j = 1; j <= 6; ++j)
        stepped(("Function" + std::to_string(j) + "_Poly").c_str(), 2);
    // Sources run fastest: with both counted from 0, the amount of source s for destination d is
    // slot kMapAmount + d * kNumSources + s. SetParameter takes the index apart on that basis, so
    // the nesting of these loops must stay as it is.
    for (uint32_t d = 1; d <= kNumDestinations; ++d) {
        for (uint32_t src = 1; src <= kNumSources; ++src) {
            s.push_back(
                LinearSlot("Dst" + std::to_string(d) + "_Src" + std::to_string(src) + "_MapAmount", -1.0f, 1.0f));
            // SetParameter treats any amount other than 0 as an active route, so each amount
            // starts at 0.
            s.back().value = 0.0f;
        }
    }
    for (uint32_t d = 1; d <= kNumSwitchDestinations; ++d)
        for (uint32_t src = 1; src <= kNumSources; ++src)
            stepped(("OnOffDst" + std::to_string(d) + "_Src" + std::to_string(src) + "_MapOverride").c_str(), 2);
    // Each harmonic's slot gets 128 steps, as many as the harmonic has (time, level) pairs. The
    // plain slot pushed first is replaced at once and only supplies the name.
    for (uint32_t n = 1; n <= kNumHarmonics; ++n) {
        plain(("AddSynthLastActivePoint_Harmonic" + std::to_string(n)).c_str());
        s.back() = SteppedSlot(s.back().Name(), 128);
    }
    for (uint32_t d = 1; d <= kNumDestinations; ++d)
        linear(("Dst" + std::to_string(d) + "_MapFeedback").c_str(), 0.0f, 1.0f);
    // The switch destinations have a feedback of 4 steps, where the others above have a continuous
    // one from 0 to 1.
    for (uint32_t d = 1; d <= kNumSwitchDestinations; ++d)
        stepped(("OnOffDst" + std::to_string(d) + "_MapFeedback").c_str(), 4);
    return s;
}

const std::vector<dsp::ModuleParameter>& VoiceSlots()
{
    // Built on the first call and then copied into each voice, which changes only its own copy.
    static const std::vector<dsp::ModuleParameter> slots = BuildVoiceSlots();
    return slots;
}

// The push order has to match the PolySlot constants, which differ from those of the voice. Some
// names shared with the voice list also have another scale here: FilterCutoff has 128 steps, and
// Speed runs from 1/12 to 40/3 instead of 0 to 1. Neither an index nor a value can be carried from
// one list to the other unconverted.
std::vector<dsp::ModuleParameter> BuildPolySlots()
{
    std::vector<dsp::ModuleParameter> s;
    s.reserve(PolySlot::kCount);
    auto stepped = [&s](const char* name, int n) { s.push_back(SteppedSlot(name, n)); };
    auto linear = [&s](const char* name, float lo, float hi) { s.push_back(LinearSlot(name, lo, hi)); };
    auto exp = [&s](const char* name, float lo, float hi, float k) { s.push_back(ExpSlot(name, lo, hi, k)); };
    auto plain = [&s](const char* name) { s.push_back(PlainSlot(name)); };

    linear("Fs", 2100.0f, 44100.0f);
    linear("TimeSynthesisFs", 2100.0f, 44100.0f);
    stepped("BitDepth", 16);
    linear("Tuning", -1.0f, 1.0f);
    linear("PitchBend", -1.0f, 1.0f);
    stepped("KeyboardRoot", 255);
    stepped("KeyboardBaseInt", 7);
    linear("KeyboardBaseFrc", 0.0f, 0.99f);
    stepped("StartTrim", 128);
    stepped("SampleLengthTrim", 128);
    stepped("LoopStartTrim", 128);
    stepped("LoopLengthTrim", 128);
    stepped("LoopSpeed", 8);
    s.push_back(LevelSlot("TargetLevel"));
    stepped("HarmonicProfileUpdateNeeded", 2);
    linear("StartSeg", 0.0f, 1.0f);
    linear("LoopStart", 0.0f, 1.0f);
    linear("LoopLength", 0.0f, 1.0f);
    stepped("FilterCutoff", 128);
    exp("AttackTime", 0.0f, 16383.0f, kEnvelopeExp);
    exp("Damping1", 0.0f, 65535.0f, kEnvelopeExp);
    exp("Damping2", 0.0f, 65535.0f, kEnvelopeExp);
    stepped("VibratoDepth", 128);
    exp("VibratoSpeed", 1.0f / 12.0f, 40.0f / 3.0f, kVibratoExp);
    exp("VibratoDelay", 0.0f, 3.0f, kEnvelopeExp);
    exp("VibratoAttack", 0.0f, 12.0f, kEnvelopeExp);
    stepped("VibratoToFilter", 128);
    stepped("VibratoToLevel", 128);
    exp("Speed", 1.0f / 12.0f, 40.0f / 3.0f, kVibratoExp);
    stepped("BendWidth", 49);
    s.push_back(LevelSlot("Level"));
    s.push_back(LevelSlot("AuxLevel"));
    plain("EvoCenter");
    plain("EvoSpread");
    plain("EvoBias");
    linear("Octave", -3.0f, 3.0f);
    linear("Semitone", -12.0f, 12.0f);
    linear("Fine", -99.0f, 99.0f);
    plain("EvoFundBoost");
    linear("SampleLength", 0.0f, 1.0f);
    for (const char* name :
         {"LoopActive", "BFLoop", "DampMode", "Sustain", "Slur", "Glissando", "Portamento", "ConstantTime", "DeadSpot"})
        stepped(name, 2);
    return s;
}

const std::vector<dsp::ModuleParameter>& PolySlots()
{
    static const std::vector<dsp::ModuleParameter> slots = BuildPolySlots();
    return slots;
}

// Voice slots that reach a poly voice, and where.
struct VoiceToPoly {
    uint32_t voice;
    uint32_t poly;
};
// The position is handed over unchanged, which works because each pair here has the same range and
// number of steps in both lists. A new pair has to keep to that. Voice slots that are not listed,
// such as Octave or Level, do not reach a poly voice this way.
constexpr VoiceToPoly kVoiceToPoly[] = {
    {VoiceSlot::kFs, PolySlot::kFs},
    {VoiceSlot::kTimeSynthesisFs, PolySlot::kTimeSynthesisFs},
    {VoiceSlot::kBitDepth, PolySlot::kBitDepth},
    {VoiceSlot::kTuning, PolySlot::kTuning},
    {VoiceSlot::kPitchBend, PolySlot::kPitchBend},
    {VoiceSlot::kKeyboardRoot, PolySlot::kKeyboardRoot},
    {VoiceSlot::kKeyboardBaseInt, PolySlot::kKeyboardBaseInt},
    {VoiceSlot::kKeyboardBaseFrc, PolySlot::kKeyboardBaseFrc},
    {VoiceSlot::kStartTrim, PolySlot::kStartTrim},
    {VoiceSlot::kSampleLengthTrim, PolySlot::kSampleLengthTrim},
    {VoiceSlot::kLoopStartTrim, PolySlot::kLoopStartTrim},
    {VoiceSlot::kLoopLengthTrim, PolySlot::kLoopLengthTrim},
    {VoiceSlot::kLoopSpeed, PolySlot::kLoopSpeed},
    {VoiceSlot::kHarmonicProfileUpdateNeeded, PolySlot::kHarmonicProfileUpdateNeeded},
};

} // namespace

// ---------------------------------------------------------------------------
// VoiceParams

VoiceParams::VoiceParams() : mSlots(VoiceSlots()), mHarmonicWeights(kWeightFloats, 0.0f), mPoints(kPointFloats, 0.0f)
{
    // The points have just been filled with zeros, so the default times must be written after the
    // initialisers.
    SetDefaultPointTimes();
    // The shared silences are built here, off the audio thread, which reads them.
    Silence(kSampleFloats);
    Silence(kClearedFloats);
}

// Returns one of two shared buffers. Any length other than kClearedFloats gets the one of
// kSampleFloats, so the result has the requested length only for those two sizes.
const std::vector<float>& VoiceParams::Silence(size_t length)
{
    static const std::vector<float> whole(kSampleFloats, 0.0f);
    static const std::vector<float> cleared(kClearedFloats, 0.0f);
    return length == kClearedFloats ? cleared : whole;
}

// A point takes two floats, time then level, so float 2 is the time of point 1 and a step of 32
// floats is 16 points. A harmonic's 128 points take 256 floats, a multiple of 32, so the pattern
// falls on the same points in every harmonic.
void VoiceParams::SetDefaultPointTimes()
{
    // The time of points 1, 17, ..., 113 of every harmonic is 1.
    for (size_t i = 2; i < mPoints.size(); i += 32)
        mPoints[i] = 1.0f;
}

// An index outside the list or a position that IsPosition rejects changes nothing and tells
// nobody.
bool VoiceParams::SetParameter(uint32_t index, float position)
{
    if (index >= mSlots.size() || !IsPosition(position))
        return false;
    // Under the preview lock any request for Poly becomes position 0, which GetPolyphony reads as
    // 2 voices. The observers are told 0 as well, not the position asked for.
    if (index == VoiceSlot::kPoly && mPreviewLock)
        position = 0.0f;
    dsp::ModuleParameter& slot = mSlots[index];
    slot.SetPosition(position);
    // mRouting holds a 64-bit mask for each source, with one bit for each destination it feeds.
    // For slot kMapAmount + 2 * kNumSources, d is 2 and s is 0, so bit 2 of mRouting[0] is set
    // when the amount is not 0 and cleared when it is.
    if (index >= VoiceSlot::kMapAmount && index < VoiceSlot::kMapOverride) {
        const uint32_t d = (index - VoiceSlot::kMapAmount) / kNumSources;
        const uint32_t s = (index - VoiceSlot::kMapAmount) % kNumSources;
        if (slot.value != 0.0f)
            mRouting[s] |= uint64_t{1} << d;
        else
            mRouting[s] &= ~(uint64_t{1} << d);
    } else if (index >= VoiceSlot::kMapOverride && index < VoiceSlot::kLastActivePoint) {
        // The switch destinations take the bits above those of the amounts. The two destination
        // counts together must therefore not exceed 64, or the shift would go past the mask.
        const uint32_t d = (index - VoiceSlot::kMapOverride) / kNumSources + kNumDestinations;
        const uint32_t s = (index - VoiceSlot::kMapOverride) % kNumSources;
        if (slot.value != 0.0f)
            mRouting[s] |= uint64_t{1} << d;
        else
            mRouting[s] &= ~(uint64_t{1} << d);
    }
    // Told last, so an observer that reads the voice back finds the new value and the new routing.
    mObservers.Notify(index, position);
    return true;
}

float VoiceParams::GetParameter(uint32_t index) const
{
    if (index >= mSlots.size())
        return -1.0f;
    return mSlots[index].GetPosition();
}

// Converts the value to a position and goes through SetParameter, so the routing masks and the
// observers follow as for any other change.
bool VoiceParams::SetParameterValue(uint32_t index, float value)
{
    return SetParameter(index, mSlots[index].PositionOf(value));
}

// The -1 for an index outside the list can also be a real value here, for instance of Tuning, so
// it does not prove a bad index.
float VoiceParams::GetParameterValue(uint32_t index) const
{
    if (index >= mSlots.size())
        return -1.0f;
    return mSlots[index].value;
}

// The FunctionN_Poly slots keep their bare names; the others get the prefix, as in
// "Palmyre_Voice_Gain".
std::string VoiceParams::GetParameterFullName(uint32_t index) const
{
    if (index >= mSlots.size())
        return {};
    if (index >= VoiceSlot::kFunctionPoly && index < VoiceSlot::kMapAmount)
        return mSlots[index].Name();
    return "Palmyre_Voice_" + mSlots[index].Name();
}

uint32_t VoiceParams::GetPolyphony() const
{
    // Poly is slot 31, so the list needs at least 32 entries before its step can be read.
    if (mSlots.size() < 32)
        return 2;
    switch (GetStep(VoiceSlot::kPoly)) {
    case 1:
        return 8;
    case 2:
        return 16;
    case 3:
        return 32;
    default:
        return 2;
    }
}

// Rounds up to whole segments: 128 samples give 1 and 129 give 2. An empty sample still counts as
// one segment, so callers never get 0.
uint32_t VoiceParams::SegmentCount() const
{
    const size_t n = (GetComputedSample().size() + 127) / 128;
    return n < 1 ? 1u : static_cast<uint32_t>(n);
}

const std::vector<float>& VoiceParams::SampleInUse() const
{
    return GetStep(VoiceSlot::kEditMode) != 0 ? GetComputedSample() : GetLeftSample();
}

// The left and right samples are silenced in place and keep their length, while the harmonic
// cycles are emptied. An empty basis makes a later analysis resynthesise from the built-in sines.
void VoiceParams::ClearSample()
{
    std::fill(mLeftSample.begin(), mLeftSample.end(), 0.0f);
    std::fill(mRightSample.begin(), mRightSample.end(), 0.0f);
    ResetAdditiveSynthesis();
    mHarmonicCycles.clear();
}

void VoiceParams::ResetAdditiveSynthesis()
{
    std::fill(mComputedSample.begin(), mComputedSample.end(), 0.0f);
    std::fill(mHarmonicWeights.begin(), mHarmonicWeights.end(), 0.0f);
    std::fill(mPoints.begin(), mPoints.end(), 0.0f);
    SetDefaultPointTimes();
    // Point 1 becomes the last active point, in line with the default times: point 0 at time 0 and
    // point 1 at time 1, both at level 0, make a silent envelope over the whole length. These
    // values, and the rate below, are written without a call to SetParameter, so no poly voice
    // hears of them through OnParameterChanged.
    for (uint32_t h = 0; h < kNumHarmonics; ++h)
        mSlots[VoiceSlot::kLastActivePoint + h].value = 1.0f;
    mSlots[VoiceSlot::kTimeSynthesisFs].value = kResetTimeSynthesisFs;
}

// Source, rate and bit depth depend on the edit mode; the pitch, loop and trim settings after that
// are common to both branches. Settings are passed as positions, not values, from the voice's
// GetParameter to the player's SetParameter.
void VoiceParams::ApplyToSamplePlayer(SamplePlayer& player, uint8_t note, bool rightChannel)
{
    // EditMode is slot 21, hence the test for 22 entries before its step is read.
    if (mSlots.size() >= 22 && GetStep(VoiceSlot::kEditMode) == 1) {
        player.SetMode(SamplePlayer::kModeComputed);
        player.SetDurationMode(GetStep(VoiceSlot::kDurationMode));
        // as_const makes the call choose the const accessor even where a non-const overload
        // exists.
        const std::vector<float>& computed = std::as_const(*this).GetComputedSample();
        player.SetSpan(computed.data(), computed.size());
        player.SetParameter(SamplePlayer::kFs, GetParameter(VoiceSlot::kTimeSynthesisFs));
        // The computed sample plays at the top position of BitDepth; the voice's own BitDepth
        // setting is used only for the left or right sample below.
        player.SetParameter(SamplePlayer::kBitDepth, 1.0f);
    } else {
        player.SetMode(SamplePlayer::kModeSample);
        const std::vector<float>& sample =
            rightChannel ? std::as_const(*this).GetRightSample() : std::as_const(*this).GetLeftSample();
        player.SetSpan(sample.data(), sample.size());
        player.SetParameter(SamplePlayer::kFs, GetParameter(VoiceSlot::kFs));
        player.SetParameter(SamplePlayer::kBitDepth, GetParameter(VoiceSlot::kBitDepth));
    }
    ApplyPitchToSamplePlayer(player, note);
    constexpr std::pair<uint32_t, uint32_t> kCopies[] = {
        {VoiceSlot::kRootNote, SamplePlayer::kRootNote},
        {VoiceSlot::kLoopActive, SamplePlayer::kLoopActive},
        {VoiceSlot::kLoopStart, SamplePlayer::kLoopStart},
        {VoiceSlot::kLoopStartTrim, SamplePlayer::kLoopStartTrim},
        {VoiceSlot::kLoopLength, SamplePlayer::kLoopLength},
        {VoiceSlot::kLoopLengthTrim, SamplePlayer::kLoopLengthTrim},
        {VoiceSlot::kLoopSpeed, SamplePlayer::kLoopSpeed},
        {VoiceSlot::kStartSeg, SamplePlayer::kSampleStart},
        {VoiceSlot::kStartTrim, SamplePlayer::kStartTrim},
        {VoiceSlot::kSampleLength, SamplePlayer::kSampleLength},
        {VoiceSlot::kSampleLengthTrim, SamplePlayer::kSampleLengthTrim},
        {VoiceSlot::kBFLoop, SamplePlayer::kBFLoop},
    };
    for (const auto& [from, to] : kCopies)
        player.SetParameter(to, GetParameter(from));
}

void VoiceParams::ApplyPitchToSamplePlayer(SamplePlayer& player, uint8_t note)
{
    // A player that is already playing is reset before it gets the new note and pitch.
    if (player.GetValue(SamplePlayer::kPlay) > 0.0f)
        player.Reset();
    // MIDI notes run from 0 to 127, so note 127 is position 1 and note 69 about 0.543.
    player.SetParameter(SamplePlayer::kMidiNote, static_cast<float>(note) / 127.0f);
    constexpr std::pair<uint32_t, uint32_t> kCopies[] = {
        {VoiceSlot::kOctave, SamplePlayer::kOctave},
        {VoiceSlot::kSemitone, SamplePlayer::kSemitone},
        {VoiceSlot::kFine, SamplePlayer::kFine},
        {VoiceSlot::kTuning, SamplePlayer::kTuning},
        {VoiceSlot::kKeyboardRoot, SamplePlayer::kKeyboardRoot},
        {VoiceSlot::kKeyboardBaseInt, SamplePlayer::kKeyboardBaseInt},
        {VoiceSlot::kKeyboardBaseFrc, SamplePlayer::kKeyboardBaseFrc},
        {VoiceSlot::kBendWidth, SamplePlayer::kBendWidth},
        {VoiceSlot::kPitchBend, SamplePlayer::kPitchBend},
    };
    for (const auto& [from, to] : kCopies)
        player.SetParameter(to, GetParameter(from));
    // Play is set after the note and the pitch settings, so they are in place when it goes on.
    player.SetParameter(SamplePlayer::kPlay, 1.0f);
    player.SetParameter(SamplePlayer::kFinishLoop, 0.0f);
}

// Plays one harmonic cycle as an endless tone at the voice's pitch settings. The voice's own rate,
// root note, bit depth, loop and trims are not used; fixed ones take their place.
void VoiceParams::SetupHarmonicCyclePlayer(SamplePlayer& player, const float* cycle, size_t count, uint8_t note)
{
    player.SetMode(SamplePlayer::kModeCycle);
    player.SetSpan(cycle, count);
    ApplyPitchToSamplePlayer(player, note);
    // A cycle of 128 samples at 14080 Hz sounds at 110 Hz, which is MIDI note 45, so the root note
    // below matches the rate. These two are given as plain values, the table that follows as
    // positions.
    player.SetValue(SamplePlayer::kFs, 14080.0f);
    player.SetValue(SamplePlayer::kRootNote, 45.0f);
    // Start 0, length 1 and no trims make the loop cover the whole span.
    constexpr std::pair<uint32_t, float> kPositions[] = {
        {SamplePlayer::kBitDepth, 1.0f},         {SamplePlayer::kLoopActive, 1.0f},
        {SamplePlayer::kLoopStart, 0.0f},        {SamplePlayer::kLoopStartTrim, 0.0f},
        {SamplePlayer::kLoopLength, 1.0f},       {SamplePlayer::kLoopLengthTrim, 0.0f},
        {SamplePlayer::kLoopSpeed, 0.375f},      {SamplePlayer::kSampleStart, 0.0f},
        {SamplePlayer::kSampleLength, 1.0f},     {SamplePlayer::kStartTrim, 0.0f},
        {SamplePlayer::kSampleLengthTrim, 0.0f}, {SamplePlayer::kBFLoop, 0.0f},
    };
    for (const auto& [index, position] : kPositions)
        player.SetParameter(index, position);
}

// ---------------------------------------------------------------------------
// PolyVoiceParams

PolyVoiceParams::PolyVoiceParams() : mSlots(PolySlots())
{
    // mPositions mirrors mSlots entry by entry, so a bounds check against mSlots also covers it.
    // SetParameter has to update both.
    mPositions.reserve(mSlots.size());
    for (const dsp::ModuleParameter& slot : mSlots)
        mPositions.push_back(slot.GetPosition());
}

bool PolyVoiceParams::SetParameter(uint32_t index, float position)
{
    if (index >= mSlots.size() || !IsPosition(position))
        return false;
    mSlots[index].SetPosition(position);
    // The position read back from the stored value, as the engine reads it
    // several times per block.
    mPositions[index] = mSlots[index].GetPosition();
    // Observers get the position as it was passed in, which can differ from the one stored for a
    // slot with steps.
    mObservers.Notify(index, position);
    return true;
}

float PolyVoiceParams::GetParameter(uint32_t index) const
{
    if (index >= mSlots.size())
        return -1.0f;
    return mPositions[index];
}

float PolyVoiceParams::GetParameterValue(uint32_t index) const
{
    if (index >= mSlots.size())
        return -1.0f;
    return mSlots[index].value;
}

// Looks the voice slot up in the routing table, where each voice slot appears at most once, so the
// search ends at the first match. An index without a route leaves the poly voice alone. Going
// through SetParameter refreshes the stored position and passes the change on to the poly voice's
// own observers.
void PolyVoiceParams::OnParameterChanged(uint32_t voiceIndex, float position)
{
    for (const VoiceToPoly& route : kVoiceToPoly) {
        if (route.voice == voiceIndex) {
            SetParameter(route.poly, position);
            return;
        }
    }
}

// 0xFF lies outside the MIDI range of 0 to 127, so it cannot be mistaken for a played note or
// velocity. The parameter slots keep their values.
void PolyVoiceParams::Free()
{
    note = 0xFF;
    velocity = 0xFF;
    active = 0;
    generatorsRunning = 0;
}

} // namespace Norvane::PalmyreEngine
