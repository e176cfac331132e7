// A phrase rendered through the plug-in into a WAV file, and the sampling
// workstation played from MIDI on slot 1.
#include "PluginTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include "ToneMeasure.h"

#include <chrono>
#include <thread>

using namespace pvtest;

TEST_F(PluginTest, PhraseRendersIntoAWavFileThatReadsBack)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail));
    const auto phrase = PvHost::MakePhrase(kRate);
    const int end = phrase.back().mStartFrame + phrase.back().mLengthFrames;
    const int frames = end + static_cast<int>(kRate * 0.5);
    const juce::AudioBuffer<float> rendered = mHost.Render(phrase, frames, 512);

    const juce::File folder = TestFolder();
    ASSERT_TRUE(folder.isDirectory());
    const juce::File wav = folder.getChildFile("phrase.wav");
    ASSERT_TRUE(PvHost::PluginHost::WriteWav(wav, rendered, kRate));

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(wav.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, kRate);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    ASSERT_EQ(reader->lengthInSamples, frames);
    juce::AudioBuffer<float> back(2, frames);
    ASSERT_TRUE(reader->read(&back, 0, frames, 0, true, true));
    ASSERT_TRUE(AllFinite(back, frames));

    // Every note of the phrase sounds, and the file holds what was rendered
    // (to 24-bit precision; the plug-in's output stays within full scale).
    for (const PvHost::Note& note : phrase)
        EXPECT_GT(back.getMagnitude(0, note.mStartFrame + note.mLengthFrames / 2, note.mLengthFrames / 2), 1e-3f)
            << note.mPitch;
    ASSERT_LT(PvHost::PluginHost::Peak(rendered), 1.0f);
    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            worst = std::max(worst, std::fabs(back.getSample(channel, i) - rendered.getSample(channel, i)));
    EXPECT_LT(worst, 1e-6f);
    wav.deleteFile();
}

namespace {

// The component state with one value of slot 1 replaced. The values follow
// their names in the state's text archive: "<length> _Slot1_<name> <value>",
// a data value as its byte count in hex digits and the digits. Empty when the
// name is not there.
std::string WithSlotValue(const std::string& state, const std::string& name, const std::string& value,
                          bool data = false, int slot = 1)
{
    const std::string key = " _Slot" + std::to_string(slot) + "_" + name + " ";
    const size_t at = state.find(key);
    if (at == std::string::npos)
        return {};
    size_t from = at + key.size();
    size_t to = state.find(' ', from);
    if (data) { // skip the digit count
        from = to + 1;
        to = state.find(' ', from);
    }
    if (to == std::string::npos)
        return {};
    return state.substr(0, from) + value + state.substr(to);
}

std::string Hex(const std::string& text, size_t size)
{
    std::string bytes = text;
    bytes.resize(size, '\0');
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

} // namespace

// A fresh sampling workstation is silent: no sample, levels at -70 dB and a
// key range of note 0 alone. What a preset gives voice 1 here: a sine sample
// of 441 Hz with its root on note 60, looped, a twelve-step keyboard, the
// voice, its mixer channel and the master at 0 dB.
// The whole state goes in (more values than the plug-in's rings hold), and
// the master volume near its end must reach the engine.
TEST_F(PluginTest, HalvexOnSlotOnePlaysItsSampleAtTheNotesPitch)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kHalvex));
    const juce::File folder = TestFolder();
    ASSERT_TRUE(folder.isDirectory());
    const juce::File sample = folder.getChildFile("sine441.wav");
    juce::AudioBuffer<float> sine(1, static_cast<int>(kRate));
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample(0, i, 0.5f * std::sin(2.0 * juce::MathConstants<double>::pi * 441.0 * i / kRate));
    ASSERT_TRUE(PvHost::PluginHost::WriteWav(sample, sine, kRate));

    const juce::MemoryBlock saved = mHost.GetState();
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(saved);
    std::string state(static_cast<const char*>(component.getData()), component.getSize());
    const std::pair<std::string, std::string> values[] = {
        {"Voice1_Palmyre_Voice_Fs", "1"},
        {"Voice1_Palmyre_Voice_Gain", "0.625"}, // the sample is read at 0 dB
        {"Voice1_Palmyre_Voice_BitDepth", "1"},
        {"Voice1_Palmyre_Voice_RootNote", "0.47244094"},
        {"Voice1_Palmyre_Voice_HighNote", "1"},
        {"Voice1_Palmyre_Voice_LoopActive", "1"},
        {"Voice1_Palmyre_Voice_SampleLength", "1"},
        {"Voice1_Palmyre_Voice_LoopLength", "1"},
        {"Voice1_Palmyre_Voice_Octave", "0.5"},
        {"Voice1_Palmyre_Voice_Semitone", "0.5"},
        {"Voice1_Palmyre_Voice_Fine", "0.5"},
        {"Voice1_Palmyre_Voice_Damping1", "0.05"},
        {"Voice1_Palmyre_Voice_FilterCutoff", "1"},
        {"Voice1_Palmyre_Voice_Level", "0.92105263"},
        {"Voice1_Mixer_MainLevel", "0.92105263"},
        {"MasterVolume", "0.92105263"},
        // Every voice's keyboard and tuning: 12 steps to the octave, no detune.
        {"KeyboardRoot", "0.045098"},
        {"KeyboardBaseInt", "0.21428571"},
        {"MasterTuning", "0.5"},
    };
    for (const auto& [name, value] : values) {
        state = WithSlotValue(state, name, value);
        ASSERT_FALSE(state.empty()) << name;
    }
    state = WithSlotValue(state, "Voice1_AudioSamplePath", Hex(sample.getFullPathName().toStdString(), 260), true);
    ASSERT_FALSE(state.empty());
    mHost.SetState(PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size())));
    const juce::String reloaded = PvHost::PluginHost::ComponentState(mHost.GetState()).toString();
    EXPECT_TRUE(reloaded.contains("_Slot1_Voice1_Palmyre_Voice_Level 0.92105263 "));
    EXPECT_TRUE(reloaded.contains(Hex(sample.getFullPathName().toStdString(), 8)));

    // The sample loads on the engine's worker thread, and the engine takes no
    // note while work is pending: play short notes until one sounds (the
    // render runs faster than real time, so wait between tries).
    bool sounding = false;
    for (int attempt = 0; attempt < 500 && !sounding; ++attempt) {
        const std::vector<PvHost::Note> probe = {{0, 1024, 60, 0.8f}};
        sounding = PvHost::PluginHost::Peak(mHost.Render(probe, 2048, 256)) > 1e-3f;
        if (!sounding)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(sounding);
    mHost.Render({}, static_cast<int>(kRate * 0.5), 256);
    const int frames = static_cast<int>(kRate * 0.5);
    double periods[2] = {};
    const int pitches[2] = {60, 72};
    for (int k = 0; k < 2; ++k) {
        const std::vector<PvHost::Note> note = {{0, frames * 2, pitches[k], 0.8f}};
        const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
        juce::AudioBuffer<float> tail;
        mHost.RenderBlock(tail, frames * 2 - 1, 256, note);
        mHost.Render({}, static_cast<int>(kRate * 0.5), 256);
        ASSERT_TRUE(AllFinite(out, frames)) << pitches[k];
        EXPECT_GT(PvHost::PluginHost::Peak(out), 0.05f) << pitches[k];
        EXPECT_LT(PvHost::PluginHost::Peak(out), 4.0f) << pitches[k];
        std::vector<float> half(out.getReadPointer(0, frames / 2), out.getReadPointer(0) + frames);
        periods[k] = PeriodFrames(half);
    }
    ASSERT_GT(periods[1], 0.0);
    EXPECT_NEAR(periods[0], kRate / 441.0, 1.0);
    EXPECT_NEAR(periods[0] / periods[1], 2.0, 0.06);
    sample.deleteFile();
}

// The mono synthesizer on slot 1: its content file and processor entry load
// it, the content defaults bring the default patch (oscillator 1 and 2 at
// 8'), so note 69 sounds at 440 Hz; a saved state brings back the same
// component state in a fresh instance, which plays within a second.
TEST_F(PluginTest, TessalyOnSlotOnePlaysInTune)
{
    constexpr int kTessaly = 3;
    ASSERT_TRUE(mHost.ChooseInstrument(kTessaly));
    const int frames = static_cast<int>(kRate);
    const std::vector<PvHost::Note> note = {{0, frames / 2, 69, 1.0f}};
    mHost.Render({}, frames / 4, 256);
    const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
    ASSERT_TRUE(AllFinite(out, frames));
    const float peak = PvHost::PluginHost::Peak(out);
    EXPECT_GT(peak, 1e-2f);
    EXPECT_LT(peak, 1.0f);
    for (int channel = 0; channel < 2; ++channel) {
        const float* x = out.getReadPointer(channel, frames / 10);
        auto score = [&](double f) { return Norvane::Test::HannMagnitude(x, 16384, kRate, f); };
        EXPECT_NEAR(Norvane::Test::StrongestFrequency(score, 440.0, 100.0, 1.002, 40), 440.0, 1.0) << channel;
    }

    PvHost::PluginHost other;
    juce::String error;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_TRUE(SoundsWithinASecondOfItsState(other, mHost.GetState(), 1e-2f, 1.0f))
        << "the restored instance plays within a second";
    EXPECT_EQ(PvHost::PluginHost::ComponentState(other.GetState()).toString(),
              PvHost::PluginHost::ComponentState(mHost.GetState()).toString());
}

namespace {

// Instruments silent with their content's defaults: the two pianos of the
// older processor generation (their velocity curve gives 0) and the modular
// (no cable reaches its output amplifier). With a rising curve, or the patch,
// and what else their level needs, note 69 sounds at 440 Hz on both channels.
struct PianoCase {
    const char* name;
    int instrument;
    std::vector<std::pair<std::string, std::string>> audible;
};

const PianoCase kPianos[] = {
    {"Corvell",
     17,
     {
         {"Corvell_Velocity_Curve_Nb_Points", "0.41666667"}, // two points
         {"Corvell_Velocity_Curve_Point_1_Y", "0"},
         {"Corvell_Velocity_Curve_Point_2_Y", "1"},
         {"Corvell_Velocity_Curve_Point_2_X", "1"},
         {"Corvell_Volume_pedal", "1"},
         {"Corvell_Tone_Circuit_Volume", "1"},
     }},
    {"Brisant",
     9,
     {
         {"Brisant_Velocity_Curve_Nb_Points", "0.41666667"}, // two points
         {"Brisant_Velocity_Curve_Point_1_Y", "0"},
         {"Brisant_Velocity_Curve_Point_2_Y", "1"},
         {"Brisant_Velocity_Curve_Point_2_X", "1"},
         {"Brisant_FX_in_slot_1", "0"}, // no pedal: the rack's gain
     }},
    // The modular: no cable reaches VCA1 until oscillator 1 is patched into
    // it, the key gate drives VCA1's envelope and keyboard follower 1 is in tune.
    {"Pelloran",
     2,
     {
         {"INPUT_VCA1", "0.0062893082"},       // oscillator 1's sawtooth
         {"IN_TRIGG_ADSR_VCA1", "0.49056604"}, // the key gate
         {"VOLUME_VCA1", "0.5"},
         {"SEUIL_SUIVIT1", "0"},
         {"PENTE_SUIVIT1", "0.25"},       // one semitone a key
         {"PIVOT_SUIVIT1", "0.47244096"}, // around note 60
         {"CHOIX_KEYB_OSC1", "0.4"},      // follower 1
         {"PORTAMENTO_ON", "0"},
         {"DETUNE_VOIES", "0"},
     }},
};

// The state with a piano's audible settings in a slot; empty when a name is missing.
std::string Audible(std::string state, const PianoCase& piano, int slot)
{
    for (const auto& [name, value] : piano.audible) {
        state = WithSlotValue(state, name, value, false, slot);
        if (state.empty())
            return {};
    }
    return state;
}

std::string StateText(const juce::MemoryBlock& saved)
{
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(saved);
    return std::string(static_cast<const char*>(component.getData()), component.getSize());
}

juce::MemoryBlock WithStateText(const juce::MemoryBlock& saved, const std::string& state)
{
    return PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size()));
}

double StrongestAround440(const juce::AudioBuffer<float>& out, int channel, int from)
{
    const float* x = out.getReadPointer(channel, from);
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x, 16384, kRate, f); };
    return Norvane::Test::StrongestFrequency(score, 440.0, 100.0, 1.002, 40);
}

class InstrumentOnSlotOne : public PluginTest, public ::testing::WithParamInterface<PianoCase> {};

} // namespace

// A saved state brings back the processor's values in a fresh instance,
// which plays at once.
TEST_P(InstrumentOnSlotOne, PlaysInTune)
{
    const PianoCase& piano = GetParam();
    ASSERT_TRUE(mHost.ChooseInstrument(piano.instrument));
    const int frames = static_cast<int>(kRate);
    const std::vector<PvHost::Note> note = {{0, frames / 2, 69, 1.0f}};
    EXPECT_LT(PvHost::PluginHost::Peak(mHost.Render(note, frames, 256)), 1e-4f);

    const juce::MemoryBlock saved = mHost.GetState();
    const std::string state = Audible(StateText(saved), piano, 1);
    ASSERT_FALSE(state.empty());
    mHost.SetState(WithStateText(saved, state));
    mHost.Render({}, frames / 4, 256);
    const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
    ASSERT_TRUE(AllFinite(out, frames));
    const float peak = PvHost::PluginHost::Peak(out);
    EXPECT_GT(peak, 1e-2f);
    EXPECT_LT(peak, 1.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(StrongestAround440(out, channel, frames / 10), 440.0, 1.0) << channel;

    // A fresh instance takes the state and plays within a second of wall time.
    PvHost::PluginHost other;
    juce::String error;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_TRUE(SoundsWithinASecondOfItsState(other, mHost.GetState(), 1e-2f, 1.0f))
        << "the restored instance plays within a second";
    EXPECT_EQ(PvHost::PluginHost::ComponentState(other.GetState()).toString(),
              PvHost::PluginHost::ComponentState(mHost.GetState()).toString());
}

INSTANTIATE_TEST_SUITE_P(Instruments, InstrumentOnSlotOne, ::testing::ValuesIn(kPianos),
                         [](const ::testing::TestParamInfo<PianoCase>& info) { return std::string(info.param.name); });

// The reed piano on slot 1 and the tine piano on slot 2 load in one process
// (their libraries share class names): each plays on its own, and together
// both are heard (the sum differs from either alone; at one pitch their
// phases decide whether it is louder).
TEST_F(PluginTest, BothPianosPlayInOneProcess)
{
    const PianoCase& reed = kPianos[1];
    const PianoCase& tine = kPianos[0];
    ASSERT_TRUE(mHost.ChooseInstrument(reed.instrument, 1));
    ASSERT_TRUE(mHost.ChooseInstrument(tine.instrument, 2));
    const int frames = static_cast<int>(kRate);
    const std::vector<PvHost::Note> note = {{0, frames / 2, 69, 1.0f}};
    const juce::MemoryBlock saved = mHost.GetState();
    const std::string base = StateText(saved);
    const std::string reedOnly = Audible(base, reed, 1);
    const std::string tineOnly = Audible(base, tine, 2);
    const std::string both = Audible(reedOnly, tine, 2);
    ASSERT_FALSE(reedOnly.empty() || tineOnly.empty() || both.empty());
    std::vector<juce::AudioBuffer<float>> outs;
    for (const std::string* state : {&reedOnly, &tineOnly, &both}) {
        mHost.SetState(WithStateText(saved, *state));
        mHost.Render({}, frames / 4, 256);
        outs.push_back(mHost.Render(note, frames, 256));
        ASSERT_TRUE(AllFinite(outs.back(), frames)) << outs.size();
        EXPECT_GT(PvHost::PluginHost::Peak(outs.back()), 1e-2f) << outs.size();
        EXPECT_NEAR(StrongestAround440(outs.back(), 0, frames / 10), 440.0, 1.0) << outs.size();
    }
    for (int alone = 0; alone < 2; ++alone) {
        float difference = 0.0f;
        for (int i = 0; i < frames; ++i)
            difference = std::max(difference, std::fabs(outs[2].getSample(0, i) - outs[alone].getSample(0, i)));
        EXPECT_GT(difference, 1e-2f) << alone;
    }
}
