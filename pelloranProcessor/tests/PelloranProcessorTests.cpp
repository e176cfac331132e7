// The modular synthesizer's processor: its library and interface, the state
// chunk, the setting of parameters as the engine receives them (a recording
// processor keeps every command with the message it was sent with), the
// values reported back, the refusal of broken input, and the default patch
// that is silent until a cable reaches VCA1.
#include "PelloranProcessor.h"

#include "CLog.h"
#include "PatchPlayer.h"
#include "RealTimeGuard.h"
#include "ToneMeasure.h"
#include "engine/EngineMemory.h"
#include "engine/PatchRouting.h"
#include "params/ParameterCurves.h"
#include "params/ParameterText.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Pelloran;
using Norvane::Processor::ParamInfo;

// The host value of a cable from a source.
float Source(int32_t s)
{
    // A cable value counts in steps of 1/159, with 0 kept for no cable, so source 0 is 1/159 and
    // not 0. Source(77) is 78/159, about 0.49, and the highest source, 158, lands exactly on 1.0.
    return static_cast<float>(s + 1) / 159.0f;
}

// Keeps a copy of what passes through the processor's two virtual exits and then calls the base,
// so the engine still acts on every command. A test can therefore check the messages and the
// engine's resulting state in the same run.
class Recording : public PelloranProcessor {
  public:
    struct Sent {
        uint32_t code;
        EngineMessage message;
    };
    // The room is taken once here, and SendCommand stops recording when it is used up, so the
    // vector never grows while commands are being sent.
    Recording() { mSent.reserve(4096); }
    void SendCommand(uint32_t code) override
    {
        // The copy has to be taken at the moment of sending. All commands share the one message
        // object, and the next command of the same group overwrites its fields.
        if (mRecord && mSent.size() < mSent.capacity())
            mSent.push_back({code, Message()});
        PelloranProcessor::SendCommand(code);
    }
    void StopEngine() override
    {
        ++mStops;
        PelloranProcessor::StopEngine();
    }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const Sent& s : mSent)
            codes.push_back(s.code);
        return codes;
    }
    // Only the record and the stop count are emptied. The reserved room stays, and recording goes
    // on if it was on.
    void Clear()
    {
        mSent.clear();
        mStops = 0;
    }
    // Off until Ready has finished, so the commands sent by set-up and the state load do not
    // appear in a test's expected list.
    bool mRecord = false;
    std::vector<Sent> mSent;
    int mStops = 0;
};

// A processor as the plug-in leaves it, its engine holding the default patch.
std::unique_ptr<Recording> Ready(float rate = 44100.0f)
{
    // The order follows a host's: initialise, set the rate, then load a state. The chunk is the
    // processor's own fresh state, saved and loaded straight back, which sends the default values
    // to the engine without needing a preset file. Recording is switched on last, so a test begins
    // with an empty record.
    auto p = std::make_unique<Recording>();
    EXPECT_TRUE(p->Initialize(nullptr, false));
    EXPECT_TRUE(p->Setup(&rate));
    std::vector<uint8_t> chunk(kStateBlockBytes);
    uint64_t size = kStateBlockBytes;
    EXPECT_TRUE(p->GetState(chunk.data(), &size));
    EXPECT_TRUE(p->SetState(chunk.data(), size));
    p->mRecord = true;
    return p;
}

// Renders blocks, the first one after a note on when velocity > 0.
std::vector<float> Render(PelloranProcessor& p, int blocks, int note = -1, int velocity = 0, float tempo = 120.0f,
                          bool playing = false)
{
    // The same two buffers serve each block and the left one is copied out after it, so the result
    // holds the left channel alone, 44 samples per block. With the default note of -1 no key is
    // touched and the blocks simply continue whatever is sounding.
    float left[44], right[44];
    float* outputs[2] = {left, right};
    Norvane::Processor::ProcessData_V3 data{};
    data.mOutputs = outputs;
    data.mNumSamples = 44;
    data.mHeaderV3.mTempo = tempo;
    data.mHeaderV3.mPlaying = playing;
    if (note >= 0)
        p.PlayNote(note, velocity, 0);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(blocks) * 44);
    for (int b = 0; b < blocks; ++b) {
        p.ProcessBlock(&data);
        out.insert(out.end(), left, left + 44);
    }
    return out;
}

// Renders blocks into a fixed buffer (nothing allocated on the way).
void RenderInto(PelloranProcessor& p, int blocks, float tempo, bool playing)
{
    // The samples are overwritten block after block and never read. This serves the allocation
    // test, where the vector that Render fills would itself be counted.
    static float left[44], right[44];
    float* outputs[2] = {left, right};
    Norvane::Processor::ProcessData_V3 data{};
    data.mOutputs = outputs;
    data.mNumSamples = 44;
    data.mHeaderV3.mTempo = tempo;
    data.mHeaderV3.mPlaying = playing;
    for (int b = 0; b < blocks; ++b)
        p.ProcessBlock(&data);
}

// Gives 0 for an empty buffer. A sample that is not a number is passed over, because std::max
// keeps its first argument when the comparison fails, so a test that cares about such samples must
// look for them separately.
float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// One sawtooth of oscillator 1 through VCA1, its envelope opened by the key
// gate, oscillator 1 on keyboard follower 1 set to play in tune (pivot note
// 60, one semitone per key, no lower limit), no glide and no voice drift.
void PatchTone(PelloranProcessor& p, bool trigger = true)
{
    // The values are host positions from 0 to 1, which is why the pivot note is written as 60/127.
    // With the follower's pivot at 60 and one semitone per key, key 69 lies nine semitones above
    // the pivot and should sound at 440 Hz.
    const std::pair<uint32_t, float> values[] = {
        {660, Source(0)},   // INPUT_VCA1 <- OSC1 sawtooth
        {6, 0.75f},         // VOLUME_VCA1 0 dB
        {468, 0.0f},        // SEUIL_SUIVIT1
        {469, 0.25f},       // PENTE_SUIVIT1: one semitone per key
        {470, 60.0f / 127}, // PIVOT_SUIVIT1
        {496, 0.4f},        // CHOIX_KEYB_OSC1: follower 1
        {357, 0.0f},        // PORTAMENTO_ON
        {315, 0.0f},        // DETUNE_VOIES
    };
    for (const auto& [index, value] : values)
        p.SetParameter(index, value);
    // Without this cable the oscillator still reaches VCA1 but nothing opens its envelope. The
    // tone test uses that half-finished patch to show that the key alone makes no sound.
    if (trigger)
        p.SetParameter(698, Source(77)); // IN_TRIGG_ADSR_VCA1 <- key gate
}

// Skips the first 4400 samples, the attack, and measures the 16384 after them, so x must hold at
// least 20784 samples; nothing here checks that. A transform of this length has bins about 2.7 Hz
// wide at 44100 Hz, so the score is taken at freely chosen frequencies in order to judge a pitch
// to within 1 Hz.
double Pitch(const std::vector<float>& x, double rate, double around)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data() + 4400, 16384, rate, f); };
    return Norvane::Test::StrongestFrequency(score, around, 100.0, 1.001, 40);
}

// The indexes the setting code works with, against the names of the table.
TEST(PelloranParameters, TheIndexesTheGroupsUseNameTheirParameters)
{
    // Parameters are addressed by bare numbers, and some are reached by stepping from the first of
    // a run: the widths of oscillators 1 to 3 are at 61, 72 and 83. An entry inserted into or
    // dropped from the name table would shift everything behind it, and this list shows where the
    // shift begins.
    const std::pair<uint32_t, const char*> names[] = {
        {0, "TEMPS_ATTAQUE_VCA1"},
        {21, "TEMPS_DECAY_AUX2"},
        {40, "FREQ_FILTRE1"},
        {61, "WIDTH_OSC1"},
        {160, "PORTAMENTO"},
        {163, "RES_GAIN_BANDE1"},
        {189, "RES_VOLUME"},
        {190, "GAIN1_SUPERMIXE"},
        {222, "FREQ_NOISE_PASSE_HAUT"},
        {224, "RATE_LFO1"},
        {236, "RATE_LFO_SEQUENCEUR"},
        {243, "PITCH_WHEEL_CONTROL"},
        {249, "SORTIE1_PAS1_SEQUENCEUR"},
        {273, "DELAI_FREQ0"},
        {281, "CHORUS_PROF"},
        {288, "PHASER_SWEEP"},
        {294, "SUIVEUR1_TEMPS"},
        {302, "SAMPLE1_RATE"},
        {306, "RINGMOD_FREQ"},
        {310, "BODSHIFT_FREQ"},
        {315, "DETUNE_VOIES"},
        {316, "FORMANT_VOYELLE"},
        {318, "FORMANT1_FREQ"},
        {330, "FORMANT1_FM_AMOUNT"},
        {342, "VOLUME_GENERAL"},
        {352, "RES_VCA1"},
        {356, "SELECT_A440"},
        {358, "ON_LFO_SEQUENCEUR"},
        {360, "SUIVANT_PAS1_SEQUENCEUR"},
        {368, "SET_LIGNE1_SEQUENCEUR"},
        {371, "SET_PAS1_SEQUENCEUR"},
        {379, "SAMPLE1_TRIGG"},
        {381, "POLYPHONIE"},
        {384, "DELAI_SYNC_TEMPO"},
        {388, "SYNC_TEMPO_SEQUENCEUR"},
        {389, "BODSHIFT_RANGE"},
        {391, "RANGE_OSC1"},
        {400, "SYNC_ON_OSC1"},
        {409, "TYPE_FILTRE1"},
        {424, "CHORUS_PHASER_SELECT"},
        {425, "BOUCLAGE_VCA1"},
        {429, "TEMPS_SLOP_AUX1"},
        {453, "SELECT_FILTRE1"},
        {456, "AMOUNT_GAIN_FILTRE1"},
        {468, "SEUIL_SUIVIT1"},
        {496, "CHOIX_KEYB_OSC1"},
        {523, "NBR_NOTES_RELEASE"},
        {524, "RES_QUAL_BANDE1"},
        {525, "RES_QUAL_BANDE14"},
        {526, "LINK2_SUPERMIXE"},
        {541, "CLIP1_SUPERMIXE"},
        {557, "INV1_SUPERMIXE"},
        {577, "INPUT_FILTRE1"},
        {588, "IN_FM1_OSC1"},
        {593, "IN_PWM1_OSC1"},
        {660, "INPUT_VCA1"},
        {698, "IN_TRIGG_ADSR_VCA1"},
        {706, "TEMPS1_TRIGG_DELAI1"},
        {717, "TYPE_SORTIE4_SEQUENCEUR"},
        {721, "ATTENTE_PAS1_SEQUENCEUR"},
        {757, "SUIVEUR1_MODE"},
        {797, "CHOIX_NBR_POLYPHONIE"},
        {801, "PANIC"},
        {802, "LED_OSC_FREQ"},
        {822, "TEXT_2DPAD1_X"},
        {829, "CHOIX_KEYB_OSC_921A1"},
        {846, "FREQ_OSC_921A2"},
        {866, "INPUT_FM1_OSC_921A3"},
        {873, "AMOUNT_PWM2_OSC_921A3"},
    };
    for (const auto& [index, name] : names)
        EXPECT_STREQ(ParamName(index), name) << index;
}

TEST(PelloranInterface, TheLibraryExportsItsFactoryAndTheProcessorAnswersTheInterface)
{
    // RTLD_NOW resolves every function the library needs at once, so a missing one fails here with
    // a message and not at some later call. RTLD_LOCAL keeps its symbols apart from the copy of
    // the processor that the tests use directly.
    void* handle = dlopen(PV_PELLORAN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<Norvane::Processor::GetProcessorFactoryFunction>(
        dlsym(handle, Norvane::Processor::kFactoryExportName));
    ASSERT_NE(entry, nullptr);
    // The entry point hands over a new factory and the caller owns it, as it does the processor
    // the factory creates.
    std::unique_ptr<Norvane::Processor::IProcessorFactory> factory(entry());
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->mVersion, "?.?.?");
    EXPECT_STREQ(factory->mVendor, "Norvane");
    EXPECT_STREQ(factory->mName, "Pelloran");
    EXPECT_EQ(factory->GetVersion(), 3u);

    std::unique_ptr<Norvane::Processor::IProcessor> base(factory->CreateProcessor());
    ASSERT_NE(base, nullptr);
    // The factory returns the base interface. The cast down to the third version relies on the
    // interface version of 3 checked just above.
    auto* p = static_cast<Norvane::Processor::IProcessor_V3*>(base.get());
    ASSERT_TRUE(p->Initialize(nullptr, false));
    EXPECT_EQ(p->GetInfo()->mParameterNumber, 874u);
    EXPECT_EQ(p->GetInfo()->mInterfaceVersion, 3u);
    EXPECT_EQ(p->GetInfo()->mInputNumber, 2u);
    EXPECT_EQ(p->GetInfo()->mOutputNumber, 2u);
    EXPECT_EQ(p->GetVersion(), 3u);
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        EXPECT_EQ(p->GetBlockSize(rate), 44u) << rate;

    ParamInfo info;
    // A value that is no valid index, so the 0 expected after the call can only have been written
    // by it.
    uint32_t id = 12345;
    ASSERT_TRUE(p->GetParameterInfoByIndex(0, &id, &info));
    EXPECT_EQ(id, 0u);
    EXPECT_STREQ(info.mName, "TEMPS_ATTAQUE_VCA1");
    ASSERT_TRUE(p->GetParameterInfo(828, &info));
    EXPECT_STREQ(info.mName, "PresetLoading");
    // The data parameter sets its type and size and leaves what the caller preset.
    ParamInfo data;
    data.mMin = -3.0f;
    data.mMax = 7.0f;
    data.mValuesNb = 5;
    ASSERT_TRUE(p->GetParameterInfo(826, &data));
    EXPECT_STREQ(data.mName, "TOOLTIP_TEXT");
    EXPECT_EQ(data.mType, ParamInfo::kType_Data);
    EXPECT_EQ(data.mDataSize, 256u);
    EXPECT_EQ(data.mMin, -3.0f);
    EXPECT_EQ(data.mMax, 7.0f);
    EXPECT_EQ(data.mValuesNb, 5u);
    ParamInfo past;
    EXPECT_FALSE(p->GetParameterInfo(874, &past));
    EXPECT_STREQ(past.mName, "");
    EXPECT_FALSE(p->GetParameterInfoByIndex(874, &id, &past));
    // The processor is released before the factory that made it. The library is still loaded at
    // this point, which both destructors need because their code lives in it.
    base.reset();
    factory.reset();
}

TEST(PelloranState, TheChunkAnswersItsSizeAndRoundTrips)
{
    auto p = Ready();
    // With no buffer the call only reports the size needed. A buffer one byte short is refused as
    // a whole: the size is corrected to 3400 and the 0xEE filling stays, so a caller never
    // receives part of a state.
    uint64_t size = 0;
    EXPECT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(size, 3400u);
    std::vector<uint8_t> chunk(3400, 0xEE);
    size = 3399;
    EXPECT_FALSE(p->GetState(chunk.data(), &size));
    EXPECT_EQ(size, 3400u);
    EXPECT_EQ(chunk[0], 0xEE) << "nothing copied";

    // The changes cover different kinds of parameter: cables, continuous values, a mode, a stepped
    // value and one that is stored without any command. The save that follows uses the size of
    // 3400 which the refused call left behind.
    PatchTone(*p);
    p->SetParameter(40, 0.33f);  // FREQ_FILTRE1
    p->SetParameter(381, 0.9f);  // POLYPHONIE
    p->SetParameter(412, 0.5f);  // TRANCHE2U_1, stored only
    p->SetParameter(360, 0.45f); // SUIVANT_PAS1_SEQUENCEUR, ten steps
    ASSERT_TRUE(p->GetState(chunk.data(), &size));

    auto other = Ready();
    ASSERT_TRUE(other->SetState(chunk.data(), chunk.size()));
    std::vector<uint8_t> again(3400);
    uint64_t againSize = 3400;
    ASSERT_TRUE(other->GetState(again.data(), &againSize));
    EXPECT_EQ(again, chunk);
    for (uint32_t index = 0; index < kStoredParameterCount; ++index) {
        float a = -5.0f, b = -5.0f;
        p->GetParameter(index, &a);
        other->GetParameter(index, &b);
        EXPECT_EQ(a, b) << ParamName(index);
    }
    // Equal bytes show only that the block was copied. This shows that loading also sent the cable
    // on to the engine, where source 0 now feeds VCA1.
    EXPECT_EQ(other->Engine().sourceOfDestination[kDestinationVca1], 0);
}

// Each case starts on a processor holding the default patch.
struct SettingCase {
    // The name goes into the failure trace, since all the cases share one test body.
    const char* name;
    std::function<void(Recording&)> run;
};

TEST(PelloranSetting, ParametersReachTheEngineAsTheirGroupsCommands)
{
    using Sent = Recording::Sent;
    // The expected lists hold the command codes in sending order. The order is part of what is
    // checked, because the engine takes the commands one by one.
    const SettingCase cases[] = {
        {"an index past the table changes nothing",
         [](Recording& p) {
             // The index is accepted with true although it names nothing, so the proof that it is
             // ignored lies in the empty record and the unchanged bytes of the whole state block.
             const PelloranStateBlock before = p.State();
             EXPECT_TRUE(p.SetParameter(1000, 0.3f));
             EXPECT_TRUE(p.mSent.empty());
             EXPECT_EQ(std::memcmp(&before, &p.State(), sizeof before), 0);
         }},
        {"an auxiliary envelope has no slope",
         [](Recording& p) {
             // The slope is first given a value of its own, so that the decay change has something
             // to overwrite. The decay then sends a slope time of 0 with slope and sustain levels
             // of 1, and the stored slope reads back as 0 as well.
             p.SetParameter(437, 0.7f); // TEMPS_SLOP_AUX2
             p.Clear();
             p.SetParameter(21, 0.5f); // TEMPS_DECAY_AUX2
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{5}));
             const EngineMessage& m = p.mSent[0].message;
             EXPECT_EQ(m.slopeTime, 0.0f);
             EXPECT_EQ(m.slopeLevel, 1.0f);
             EXPECT_EQ(m.decayTime, PowerTimeCurve(0.5f));
             EXPECT_EQ(m.sustainLevel, 1.0f);
             float slope = -1.0f;
             p.GetParameter(437, &slope);
             EXPECT_EQ(slope, 0.0f);
         }},
        {"the release at its end marks VCA1's envelope",
         [](Recording& p) {
             // Only the exact end of the travel sets the mark: 1.0 sends kind 1 and 0.999 sends
             // kind 0, both under command 2.
             p.SetParameter(3, 1.0f);
             p.SetParameter(3, 0.999f);
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{2, 2}));
             EXPECT_EQ(p.mSent[0].message.kind, 1);
             EXPECT_EQ(p.mSent[1].message.kind, 0);
         }},
        {"all notes off sends at 0 too",
         [](Recording& p) {
             // Note -1 stands for all keys at once, with kind 4. The value does not matter for
             // this parameter, unlike panic, which needs 1.0.
             p.SetParameter(800, 0.0f);
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{1}));
             EXPECT_EQ(p.mSent[0].message.kind, 4);
             EXPECT_EQ(p.mSent[0].message.note, -1);
         }},
        {"panic acts only at the end of its travel",
         [](Recording& p) {
             p.SetParameter(801, 0.99f);
             EXPECT_EQ(p.mStops, 0);
             p.SetParameter(801, 1.0f);
             EXPECT_EQ(p.mStops, 1);
         }},
        {"preset loading stops the engine once, when it ends",
         [](Recording& p) {
             // Only the fall from loading to not loading stops the engine. The 0 at the start
             // finds no load running, and the second 1 changes nothing, so four settings give a
             // single stop.
             for (float v : {0.0f, 1.0f, 1.0f})
                 p.SetParameter(828, v);
             EXPECT_TRUE(p.IsPresetLoading());
             EXPECT_EQ(p.mStops, 0);
             p.SetParameter(828, 0.0f);
             EXPECT_FALSE(p.IsPresetLoading());
             EXPECT_EQ(p.mStops, 1);
             EXPECT_EQ(Peak(Render(p, 4, 69, 100)), 0.0f);
         }},
        {"a set-step button sends on its press and its release",
         [](Recording& p) {
             // The repeated 1 is absorbed because the button is already down, so three settings
             // give two commands. The step counts from 0: parameter 373 less the first of the run,
             // 371, is step 2. The release sends its command but leaves the stored value at 1.
             for (float v : {1.0f, 1.0f, 0.0f})
                 p.SetParameter(373, v); // SET_PAS3_SEQUENCEUR
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{89, 89}));
             for (const Sent& s : p.mSent)
                 EXPECT_EQ(s.message.step, 2);
             float slot = 0.0f;
             p.GetParameter(373, &slot);
             EXPECT_EQ(slot, 1.0f);
             p.Clear();
             p.SetParameter(358, 0.5f); // ON_LFO_SEQUENCEUR exactly at the crossing
             EXPECT_TRUE(p.mSent.empty());
         }},
        {"the voice count follows its note-offs",
         [](Recording& p) {
             // The selector has 14 positions, so a value is a position divided by 13. Position 0
             // gives 1 voice and position 11 gives 12, after which the count jumps to 16 and 32.
             // Every key from 0 to 127 gets its note-off before the new count is sent, which makes
             // 129 commands.
             const std::pair<float, int32_t> counts[] = {{0.0f, 1}, {11.0f / 13, 12}, {12.0f / 13, 16}, {1.0f, 32}};
             for (const auto& [value, voices] : counts) {
                 p.Clear();
                 p.SetParameter(797, value);
                 ASSERT_EQ(p.mSent.size(), 129u) << value;
                 for (int note = 0; note < 128; ++note) {
                     EXPECT_EQ(p.mSent[size_t(note)].code, 1u);
                     EXPECT_EQ(p.mSent[size_t(note)].message.note, note);
                     EXPECT_EQ(p.mSent[size_t(note)].message.kind, 4);
                 }
                 EXPECT_EQ(p.mSent[128].code, 101u);
                 EXPECT_EQ(p.mSent[128].message.voiceCount, voices) << value;
             }
         }},
        {"the voice mode orders drift and spread",
         [](Recording& p) {
             // The 0.3 moves between two commands with the mode. In mode 0 command 128 carries it
             // and 121 gets 0.1; in mode 1 command 121 carries it and 128 gets 0.1. Whichever
             // takes the 0.3 is sent first, and the mode itself follows both.
             p.SetParameter(315, 0.3f); // DETUNE_VOIES
             p.Clear();
             p.SetParameter(381, 0.0f);
             p.SetParameter(381, 0.5f);
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{128, 121, 24, 121, 128, 24}));
             EXPECT_EQ(p.mSent[0].message.tune, 0.3f);
             EXPECT_EQ(p.mSent[1].message.tune, 0.1f);
             EXPECT_EQ(p.mSent[2].message.polyMode, 0);
             EXPECT_EQ(p.mSent[3].message.tune, 0.3f);
             EXPECT_EQ(p.mSent[4].message.tune, 0.1f);
             EXPECT_EQ(p.mSent[5].message.polyMode, 1);
         }},
        {"a driver sets its three oscillators",
         [](Recording& p) {
             // The driver has no stored value of its own. Its setting is written to the widths of
             // oscillators 1 to 3, and reading the driver back leaves the caller's variable alone,
             // hence the 0.77 that must survive.
             p.SetParameter(833, 0.3f); // WIDTH_OSC_921A1
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{16, 16, 16}));
             for (int32_t k = 0; k < 3; ++k) {
                 EXPECT_EQ(p.mSent[size_t(k)].message.instance, k);
                 float width = 0.0f;
                 p.GetParameter(61 + 11 * static_cast<uint32_t>(k), &width);
                 EXPECT_EQ(width, 0.3f);
             }
             float untouched = 0.77f;
             p.GetParameter(833, &untouched);
             EXPECT_EQ(untouched, 0.77f);
             // The three cables are plugged in first, because an input that was never connected
             // would read -1 anyway. Parameter 593 lies five after 588, the first oscillator
             // input, so with eight inputs per oscillator the destinations are 5, 13 and 21.
             for (uint32_t k = 0; k < 3; ++k)
                 p.SetParameter(593 + 8 * k, Source(94)); // IN_PWM1_OSCn <- LFO1
             p.SetParameter(834, 0.0f);                   // INPUT_PWM1_OSC_921A1: none
             for (uint32_t k = 0; k < 3; ++k)
                 EXPECT_EQ(p.Engine().sourceOfDestination[8 * k + 5], -1) << k;
         }},
        {"the filter bank re-sends all its bands and both volumes",
         [](Recording& p) {
             // Moving one band sends all 14 gains, then 14 commands of the second kind, then the
             // two volumes: 30 in all. Parameter 169 is six after the first gain at 163, so its
             // value travels in message 6.
             p.SetParameter(169, 0.7f); // RES_GAIN_BANDE7
             std::vector<uint32_t> expected(14, 64);
             expected.insert(expected.end(), 14, 65);
             expected.push_back(66);
             expected.push_back(67);
             ASSERT_EQ(p.Codes(), expected);
             EXPECT_EQ(p.mSent[6].message.bandGain, GainDbCurve(0.7f));
             EXPECT_EQ(p.mSent[13].message.instance, 13);
         }},
        {"selector positions next to their thresholds",
         [](Recording& p) {
             // The step from range 4 to 5 lies between 0.8333333 and 0.84. The two filter
             // parameters share command 18 and combine into one type: the first at its end gives
             // 15, and moving the second to its end as well gives 14.
             p.SetParameter(392, 0.8333333f); // RANGE_OSC2
             p.SetParameter(392, 0.84f);
             p.SetParameter(457, 1.0f); // SELECT_FILTRE2
             p.SetParameter(410, 1.0f); // TYPE_FILTRE2
             ASSERT_EQ(p.Codes(), (std::vector<uint32_t>{16, 16, 18, 18}));
             EXPECT_EQ(p.mSent[0].message.range, 4);
             EXPECT_EQ(p.mSent[1].message.range, 5);
             EXPECT_EQ(p.mSent[2].message.filterType, 15);
             EXPECT_EQ(p.mSent[3].message.filterType, 14);
         }},
        {"broken and out-of-range values",
         [](Recording& p) {
             // NaN is refused outright and the default of 0.3 stays, while a finite value outside
             // 0 to 1 is held at the nearer end. For a cable that means 2.0 becomes 1.0, source
             // 158, and -3 becomes 0, no cable.
             EXPECT_FALSE(p.SetParameter(6, std::numeric_limits<float>::quiet_NaN()));
             EXPECT_TRUE(p.mSent.empty());
             float volume = 0.0f;
             p.GetParameter(6, &volume);
             EXPECT_EQ(volume, 0.3f);
             p.SetParameter(6, 1.5f);
             p.GetParameter(6, &volume);
             EXPECT_EQ(volume, 1.0f);
             p.SetParameter(660, 2.0f); // a cable value above the table
             EXPECT_EQ(p.Engine().sourceOfDestination[kDestinationVca1], 158);
             p.SetParameter(660, -3.0f);
             EXPECT_EQ(p.Engine().sourceOfDestination[kDestinationVca1], -1);
         }},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Ready();
        p->Clear();
        // An ASSERT that fails inside a case leaves only that case's function, so the remaining
        // cases still run, each on its own fresh processor.
        c.run(*p);
    }
}

TEST(PelloranSetting, ATempoChangeResendsTheSynchronisedGroups)
{
    // Each pair holds the switch position, then the expected sync flag and tempo. A switch at 0.5
    // still counts as off, and its group then keeps 120 while the host moves to 90. The five
    // commands are sent again either way, and the LFO's is the third.
    const std::pair<float, std::pair<int32_t, float>> cases[] = {{1.0f, {1, 90.0f}}, {0.5f, {0, 120.0f}}};
    for (const auto& [sync, expected] : cases) {
        auto p = Ready();
        p->SetParameter(385, sync); // SYNC_TEMPO_LFO1
        Render(*p, 1, -1, 0, 120.0f);
        p->Clear();
        Render(*p, 1, -1, 0, 90.0f);
        EXPECT_EQ(p->Tempo(), 90.0);
        std::vector<uint32_t> codes = p->Codes();
        ASSERT_EQ(codes, (std::vector<uint32_t>{73, 80, 83, 84, 86})) << sync;
        EXPECT_EQ(p->mSent[2].message.tempoSync, expected.first);
        EXPECT_EQ(p->mSent[2].message.tempo, expected.second);
        // Outside the limits: held at them, and sent once.
        p->Clear();
        // The tempo is compared after being limited. The first block at 400 moves it from 90 to
        // 350 and sends the five commands; the next two arrive at 350 again and send nothing.
        Render(*p, 3, -1, 0, 400.0f);
        EXPECT_EQ(p->Tempo(), 350.0);
        EXPECT_EQ(p->mSent.size(), 5u);
    }
    // Transport start and stop become their gate commands, once each.
    auto p = Ready();
    // Each change sends both gate commands with opposite kinds: starting gives 1 and 0, stopping
    // gives 0 and 1. The blocks after a change send nothing, so five blocks make four commands.
    p->Clear();
    Render(*p, 3, -1, 0, 120.0f, true);
    Render(*p, 2, -1, 0, 120.0f, false);
    ASSERT_EQ(p->Codes(), (std::vector<uint32_t>{103, 104, 103, 104}));
    EXPECT_EQ(p->mSent[0].message.kind, 1);
    EXPECT_EQ(p->mSent[1].message.kind, 0);
    EXPECT_EQ(p->mSent[2].message.kind, 0);
    EXPECT_EQ(p->mSent[3].message.kind, 1);
}

// Collecting also marks the values as reported, so a second call without a change comes back
// empty. The packets are copied because the list belongs to the processor and is filled anew by a
// later call.
std::vector<Norvane::Processor::ParameterPacket> Outputs(PelloranProcessor& p)
{
    Norvane::Processor::ParameterPacket* list = nullptr;
    int32_t count = 0;
    if (!p.GetOutputParameters(&list, &count))
        return {};
    return std::vector<Norvane::Processor::ParameterPacket>(list, list + count);
}

// Null means the value was not reported. The pointer leads into the caller's list and is good only
// until that list is replaced.
const Norvane::Processor::ParameterPacket* Find(const std::vector<Norvane::Processor::ParameterPacket>& list,
                                                uint32_t id)
{
    for (const auto& packet : list)
        if (packet.mId == id)
            return &packet;
    return nullptr;
}

TEST(PelloranOutputs, ValuesAreReportedWhenTheyChange)
{
    auto p = Ready();
    const auto first = Outputs(*p);
    // The state load set the vowel, so the formant bands come too.
    EXPECT_EQ(first.size(), 36u) << "every output, zeros included";
    EXPECT_TRUE(Outputs(*p).empty()) << "nothing changed";

    // The lowest source is the telling case: it is number 0 in the engine yet must be reported as
    // connected. Taking 0 for no cable would leave output 813 dark.
    p->SetParameter(577, Source(0)); // INPUT_FILTRE1 <- OSC1, source 0 included
    auto list = Outputs(*p);
    ASSERT_NE(Find(list, 813), nullptr);
    EXPECT_EQ(Find(list, 813)->mValue, 1.0f);
    p->SetParameter(577, 0.0f);
    list = Outputs(*p);
    ASSERT_NE(Find(list, 813), nullptr);
    EXPECT_EQ(Find(list, 813)->mValue, 0.0f);

    // A pad output reports where it is plugged in, as destination number plus one over 207, so
    // that 0 is left to mean not connected.
    p->SetParameter(660, Source(117)); // INPUT_VCA1 <- pad 1 X
    list = Outputs(*p);
    ASSERT_NE(Find(list, 822), nullptr);
    EXPECT_FLOAT_EQ(Find(list, 822)->mValue, (kDestinationVca1 + 1) / 207.0f);

    p->SetParameter(316, 0.5f); // FORMANT_VOYELLE
    list = Outputs(*p);
    int formants = 0;
    for (uint32_t id = 318; id <= 329; ++id)
        formants += Find(list, id) ? 1 : 0;
    EXPECT_EQ(formants, 12);
    float frequency = 0.0f;
    // The band is stored as a host position, so it goes back through the frequency curve before it
    // is compared with the filter's own frequency, with 1 % allowed for the way there and back.
    p->GetParameter(318, &frequency);
    EXPECT_NEAR(FilterFrequencyCurve(frequency), p->Engine().formant.bandFrequency[0],
                0.01f * p->Engine().formant.bandFrequency[0]);

    // A state saved after the report and loaded again reports the same bands
    // and saves the same bytes: the positions do not creep from load to load.
    std::vector<uint8_t> saved(3400), again(3400);
    uint64_t size = 3400;
    ASSERT_TRUE(p->GetState(saved.data(), &size));
    auto reloaded = Ready();
    ASSERT_TRUE(reloaded->SetState(saved.data(), size));
    // The first state was saved after a report, so the reloaded processor must go through one too.
    // A band position rewritten slightly off would then show as a differing byte.
    Outputs(*reloaded);
    ASSERT_TRUE(reloaded->GetState(again.data(), &size));
    EXPECT_EQ(again, saved);

    // The tooltip: the text of the named parameter, handed out once.
    Norvane::Processor::ParamDataPacket* packets = nullptr;
    int32_t count = 0;
    // The fraction is cut off, not rounded: 62.7 asks for the text of parameter 62.
    p->SetParameter(827, 62.7f);
    ASSERT_TRUE(p->GetOutputParamData(&packets, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(packets[0].mId, 826u);
    EXPECT_EQ(packets[0].mSize, 256u);
    char expected[256];
    FormatParameterText(p->State(), 62, expected);
    EXPECT_STREQ(reinterpret_cast<const char*>(packets[0].mData), expected);
    EXPECT_FALSE(p->GetOutputParamData(&packets, &count));
    // Values that are not an index give no text.
    for (float v : {-3.0f, 874.0f, 1e9f, std::numeric_limits<float>::infinity()}) {
        // The value has to be judged while it is still a float, since converting infinity to an
        // integer is undefined in C++. 874 is the first index past the table.
        p->SetParameter(827, v);
        EXPECT_FALSE(p->GetOutputParamData(&packets, &count)) << v;
    }
}

TEST(PelloranInterface, BrokenInputIsRefused)
{
    auto p = Ready();
    // Rates: refused ones change nothing; 0 and NaN fall back to 44100 Hz.
    const std::pair<float, bool> rates[] = {{-48000.0f, false},
                                            {std::numeric_limits<float>::infinity(), false},
                                            {-std::numeric_limits<float>::infinity(), false},
                                            {1.0e6f, false},
                                            {48000.0f, true},
                                            {0.0f, true},
                                            {std::numeric_limits<float>::quiet_NaN(), true}};
    // Holds the rate the engine should be running at. The three last rates are ordered so that
    // 48000 comes before 0: the return to 44100 is then seen to be a real fallback and not a rate
    // left over from the start.
    float last = 44100.0f;
    for (auto [rate, accepted] : rates) {
        float r = rate;
        EXPECT_EQ(p->Setup(&r), accepted) << rate;
        if (accepted)
            last = (rate == 0.0f || std::isnan(rate)) ? 44100.0f : rate;
        EXPECT_EQ(p->Engine().sampleRate, last) << rate;
    }

    // The data parameter.
    uint32_t size = 0;
    // Without a size pointer both directions are refused. With one, a null buffer asks for the
    // size, and a parameter that carries no data answers 0, replacing the 7. A write of 255 bytes
    // is refused because the data is exactly 256 long.
    EXPECT_FALSE(p->GetParameterData(826, nullptr, nullptr));
    EXPECT_FALSE(p->SetParameterData(826, nullptr, nullptr));
    EXPECT_TRUE(p->GetParameterData(826, nullptr, &size));
    EXPECT_EQ(size, 256u);
    size = 7;
    EXPECT_FALSE(p->GetParameterData(825, nullptr, &size));
    EXPECT_EQ(size, 0u);
    size = 255;
    EXPECT_FALSE(p->SetParameterData(826, "x", &size));
    size = 256;
    EXPECT_TRUE(p->SetParameterData(826, "x", &size));
    EXPECT_FALSE(p->SetParameterData(3, "x", &size));
}

TEST(PelloranInterface, AnEngineWithoutItsBuffersFailsInitialisation)
{
    // Failing starts with the first engine allocation and is lifted by -1 directly after
    // construction, so nothing later is affected. The processor object itself is still created,
    // reports the failure through Initialize, and gives silence if blocks are run all the same.
    FailAllocationsFrom(0);
    auto p = std::make_unique<PelloranProcessor>();
    FailAllocationsFrom(-1);
    EXPECT_FALSE(p->IsAllocated());
    EXPECT_FALSE(p->Initialize(nullptr, false));
    EXPECT_EQ(Peak(Render(*p, 4, 69, 100)), 0.0f);
}

TEST(PelloranInterface, TheLoggerGoesWithTheLastProcessor)
{
    // The logger is shared by the processors of the whole program and must outlive all but the
    // last. The test therefore counts on no other processor being alive when it runs.
    auto first = std::make_unique<PelloranProcessor>();
    auto second = std::make_unique<PelloranProcessor>();
    float zero = 0.0f;
    first->Setup(&zero); // logs the fallback warning
    ASSERT_TRUE(CLog::HasInstance());
    first.reset();
    EXPECT_TRUE(CLog::HasInstance()) << "the second processor still logs";
    second.reset();
    EXPECT_FALSE(CLog::HasInstance());
}

// The default patch sends nothing to VCA1; one keyboard-tracked oscillator
// patched in plays in tune once the key gate triggers VCA1's envelope.
TEST(PelloranTone, TheDefaultPatchIsSilentAndAPatchedOscillatorPlaysInTune)
{
    for (float rate : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        auto p = Ready(rate);
        // The default patch must give exact zeros, since no cable reaches VCA1. The untriggered
        // patch further down does feed the amplifier, so there a residue under 1e-6 is allowed.
        EXPECT_EQ(Peak(Render(*p, 200, 69, 100)), 0.0f);
        // Lets the key go before the cables are changed, so that the note measured later is a new
        // press with its own gate.
        p->PlayNote(69, 0, 0);

        auto untriggered = Ready(rate);
        PatchTone(*untriggered, false);
        EXPECT_LT(Peak(Render(*untriggered, 200, 69, 100)), 1e-6f);

        PatchTone(*p);
        Render(*p, 10);
        // 600 blocks are 26400 samples, enough for the 20784 that Pitch reads.
        const std::vector<float> tone = Render(*p, 600, 69, 100);
        EXPECT_GT(Peak(tone), 0.05f);
        EXPECT_LT(Peak(tone), 1.0f);
        EXPECT_NEAR(Pitch(tone, rate, 440.0), 440.0, 1.0);
    }
}

// A note in the very first block sounds as the same note played after half
// a second of silence: the amplifier's volume and velocity level, the output
// path's pan gains and the general volume start where they would have
// settled, instead of gliding in from their construction values.
TEST(PelloranTone, TheFirstNoteAfterALoadSoundsAsTheSameNoteLater)
{
    // Level in decibels from the mean square. The tiny added term turns complete silence into -300
    // dB instead of the logarithm of zero.
    const auto rms = [](const std::vector<float>& x) {
        double sum = 0.0;
        for (float v : x)
            sum += double(v) * v;
        return 10.0 * std::log10(sum / double(x.size()) + 1e-30);
    };
    for (int velocity : {100, 40}) {
        SCOPED_TRACE(velocity);
        auto first = Ready();
        PatchTone(*first);
        first->SetParameter(662, Source(84)); // INPUT_AM_VCA1 <- velocity
        first->SetParameter(7, 0.8f);         // AMOUNT_AM_VCA1
        // Twenty blocks are 880 samples, about 20 ms. The stretch is kept this short so that a
        // volume gliding in at the start would still weigh on the level; over a long note it would
        // be averaged away.
        const std::vector<float> atLoad = Render(*first, 20, 69, velocity);
        auto later = Ready();
        PatchTone(*later);
        later->SetParameter(662, Source(84));
        later->SetParameter(7, 0.8f);
        Render(*later, 500);
        const std::vector<float> afterSilence = Render(*later, 20, 69, velocity);
        // Two silent renders would agree perfectly, so the later note must first be shown to
        // sound.
        ASSERT_GT(rms(afterSilence), -40.0);
        EXPECT_NEAR(rms(atLoad), rms(afterSilence), 0.3);
    }
}

// The starting patch with oscillator 1 at a narrow width in a low range (the
// two values of a random preset that mattered): a step of the slow voice's
// short high segment was placed many samples back, read past the end of the
// step table, and a sample that was not a number reached the amplifier,
// whose filter then held it: the clipper's guard made the chord fall silent
// after 3.7 s. It plays on, finite, through the whole held chord.
TEST(PelloranTone, ANarrowPulseInALowRangeStaysFinite)
{
    auto p = Ready(48000.0f);
    const pvtest::PatchFile init = pvtest::ReadPatchFile(PV_SOURCE_DIR "/data/presets/Pelloran/Init.patch");
    std::vector<std::pair<std::string, std::string>> values = init.values;
    // The two values are added behind the preset's own. The list is applied in order, so they
    // replace whatever the file set for the same names.
    values.emplace_back("WIDTH_OSC1", "0.0476871");
    values.emplace_back("RANGE_OSC1", "0.159088");
    for (const auto& [name, text] : values) {
        uint32_t id = 0;
        while (id < kParameterCount && name != ParamName(id))
            ++id;
        ASSERT_LT(id, kParameterCount) << name;
        // A patch value is either a plain number or a fraction such as 60/127, which is divided
        // out to about 0.472. std::stof alone would stop at the slash and read 60.
        const size_t slash = text.find('/');
        p->SetParameter(id, slash == std::string::npos ? std::stof(text)
                                                       : std::stof(text.substr(0, slash)) / std::stof(text.substr(slash + 1)));
    }
    for (int key : {48, 52, 55})
        p->PlayNote(key, 127, 0);
    // Render adds key 60 to the three already held. Six seconds at 48000 Hz are 6545 whole blocks,
    // which the loop below checks in half-second windows, 11 of them, reaching 5.5 s.
    std::vector<float> held = Render(*p, 6 * 48000 / 44, 60, 127);
    for (size_t from = 0; from + 24000 <= held.size(); from += 24000) {
        const std::vector<float> window(held.begin() + long(from), held.begin() + long(from + 24000));
        // Finiteness is checked sample by sample before the peak, because Peak skips samples that
        // are not numbers.
        for (float v : window)
            ASSERT_TRUE(std::isfinite(v)) << "at " << from / 48000.0 << " s";
        EXPECT_GT(Peak(window), 0.001f) << "silent from " << from / 48000.0 << " s";
    }
}

TEST(PelloranRealTime, SettingBlocksAndCollectorsDoNotAllocate)
{
    auto p = Ready();
    // Recording is switched off so that the counts below are those of the processor alone.
    p->mRecord = false;
    PatchTone(*p);
    p->SetParameter(381, 0.9f);
    p->SetParameter(797, 1.0f);
    Render(*p, 4, 60, 100);
    Norvane::Processor::ParameterPacket* list = nullptr;
    Norvane::Processor::ParamDataPacket* data = nullptr;
    int32_t count = 0;
    EXPECT_EQ(Norvane::Test::AllocationsOf([&] {
                  p->SetParameter(169, 0.6f); // 30 commands
                  p->SetParameter(797, 0.5f); // 129 commands
                  p->SetParameter(660, Source(5));
                  // Leaves a tooltip text waiting, so the data collector measured at the end has
                  // something to hand out.
                  p->SetParameter(827, 40.0f);
              }),
              0);
    EXPECT_EQ(Norvane::Test::AllocationsOf([&] {
                  for (int note = 48; note < 80; ++note)
                      p->PlayNote(note, 90, 0);
              }),
              0);
    // Tempo and transport both differ from the blocks rendered before, so this also covers the
    // commands that such a change sends from within a block.
    EXPECT_EQ(Norvane::Test::AllocationsOf([&] { RenderInto(*p, 20, 100.0f, true); }), 0);
    EXPECT_EQ(Norvane::Test::AllocationsOf([&] {
                  p->GetOutputParameters(&list, &count);
                  p->GetOutputParamData(&data, &count);
              }),
              0);
}

} // namespace
