// The built bundle loaded the way a DAW loads it, through JUCE's VST3 hosting.
#include "PluginTestSupport.h"

#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>
#include <pluginterfaces/fst/aeffectx.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

using namespace pvtest;

namespace {

// JUCE's message machinery for the whole program: the host calls it needs
// run on this (the main) thread.
class JuceEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { mJuce.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};
const auto* const gJuce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

bool SameBytes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && std::memcmp(a.getData(), b.getData(), a.getSize()) == 0;
}

} // namespace

TEST(PluginBundle, PublishesOneInstrumentWithTheProductIdentity)
{
    PvHost::PluginHost host;
    juce::String error;
    const auto descriptions = host.Scan(PV_BUNDLE_PATH, error);
    ASSERT_EQ(descriptions.size(), 1u) << error;
    const juce::PluginDescription& d = descriptions.front();
    EXPECT_EQ(d.name, "Polyvault 3");
    EXPECT_EQ(d.manufacturerName, "Norvane");
    EXPECT_EQ(d.version, "3.2.0.1509");
    EXPECT_EQ(d.category, "Instrument|Synth");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numOutputChannels, 2);
}

// A host that scans every library in the bundle's architecture folder finds
// one module there, under the bundle's name (a link to the library beside
// the resources), and no processor library or engine.
TEST(PluginBundle, TheArchitectureFolderHoldsTheModuleAlone)
{
    namespace fs = std::filesystem;
    const fs::path modules = fs::path(PV_BUNDLE_PATH) / "Contents" / "x86_64-linux";
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(modules))
        found.push_back(entry.path().lexically_relative(modules).string());
    EXPECT_EQ(found, std::vector<std::string>{"Polyvault.so"});
    const fs::path library = fs::canonical(modules / "Polyvault.so");
    EXPECT_EQ(library, fs::canonical(fs::path(PV_BUNDLE_PATH) / "Contents" / "Resources" / "polyvault2_vst3.so"));
    // The processor libraries and engines sit beside the library's resources.
    for (const char* part : {"polyvault2Processor.so", "Strumek Zorv/strumekProcessor.so", "x64/vlengine.so"})
        EXPECT_TRUE(fs::is_regular_file(library.parent_path() / part)) << part;
}

TEST(PluginBundle, FactoryClassesCarryTheirIdsCategoriesAndFlags)
{
    const std::string library = std::string(PV_BUNDLE_PATH) + "/Contents/x86_64-linux/Polyvault.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* entry : {"GetPluginFactory", "InitDll", "ExitDll", "ModuleEntry", "ModuleExit", "VSTPluginMain"})
        EXPECT_NE(dlsym(handle, entry), nullptr) << entry;
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    Steinberg::IPluginFactory* factory = getFactory();
    Steinberg::IPluginFactory* again = getFactory();
    EXPECT_EQ(factory, again);
    again->release();

    Steinberg::PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, "Norvane");
    EXPECT_EQ(info.flags, Steinberg::PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 2);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)),
              Steinberg::kResultOk);
    struct Expected {
        const char* mCid;
        const char* mCategory;
        const char* mSubCategories;
    };
    const Expected expected[] = {{"rvoNVASIPlv2Proc", "Audio Module Class", "Instrument|Synth"},
                                 {"rvoNVASIPlv2Ctrl", "Component Controller Class", ""}};
    for (int i = 0; i < 2; ++i) {
        Steinberg::PClassInfo2 cls;
        ASSERT_EQ(factory2->getClassInfo2(i, &cls), Steinberg::kResultOk);
        EXPECT_EQ(std::memcmp(cls.cid, expected[i].mCid, 16), 0) << i;
        EXPECT_STREQ(cls.category, expected[i].mCategory);
        EXPECT_STREQ(cls.subCategories, expected[i].mSubCategories);
        EXPECT_STREQ(cls.name, "Polyvault 3");
        EXPECT_STREQ(cls.version, "3.2.0.1509");
        EXPECT_STREQ(cls.sdkVersion, "VST 3.5.2");
        EXPECT_EQ(cls.cardinality, 0x7FFFFFFF);
        // Controller and processor exchange in-process addresses: neither is distributable.
        EXPECT_EQ(cls.classFlags, 0u);
    }
    factory2->release();
    factory->release();

    // VST2: a host that answers 0 to the version query gets no effect.
    using Vst2Main = AEffect* (*)(audioMasterCallback);
    auto vst2 = reinterpret_cast<Vst2Main>(dlsym(handle, "VSTPluginMain"));
    static std::atomic<int> versionQueries{0};
    const audioMasterCallback tooOld = [](AEffect*, int opcode, int, VstIntPtr, void*, float) -> VstIntPtr {
        if (opcode == 1)
            ++versionQueries;
        return 0;
    };
    EXPECT_EQ(vst2(tooOld), nullptr);
    EXPECT_EQ(versionQueries.load(), 1);
    dlclose(handle);
}

// The host lists each parameter under the name the main page gives it, and
// shows its value with its unit in the value's text (no label beside it,
// which hosts that add one would show twice); the internal names stay what
// the content file and the tests use.
TEST_F(PluginTest, HostTitlesAreThePagesNamesAndValuesCarryTheirUnits)
{
    const struct {
        const char* mInternal;
        const char* mTitle;
        const char* mUnit;
    } cases[] = {
        {"SLOT1_GAIN", "Slot 1 Volume", "dB"},
        {"SLOT2_PAN", "Slot 2 Pan", ""},
        {"SLOT1_SEND2_PREPOST", "Slot 1 Send 2 Tap", ""},
        {"Send1_FXTYPE", "Send 1 Type", ""},
        {"Send2_GAIN", "Send 2 Return", "dB"},
        {"Send1_teague-modular-chorus_type", "Send 1 Chorus Type", ""},
        {"Send2_dattoro-reverb_dry/wet", "Send 2 Reverb Mix", ""},
        {"MasterVolume", "Master Volume", "dB"},
        {"Macro3", "Macro 3", ""},
    };
    for (const auto& c : cases) {
        const auto* parameter = mHost.FindParameter(c.mInternal);
        ASSERT_NE(parameter, nullptr) << c.mInternal;
        EXPECT_EQ(parameter->getName(128), c.mTitle) << c.mInternal;
        EXPECT_EQ(parameter->getLabel(), "") << c.mInternal;
        if (*c.mUnit)
            EXPECT_TRUE(parameter->getCurrentValueAsText().endsWith(juce::String(" ") + c.mUnit))
                << c.mInternal << ": " << parameter->getCurrentValueAsText();
        EXPECT_EQ(mHost.InternalName(*parameter), c.mInternal);
    }
    // Every parameter the host offers for automation has a title of words,
    // none an internal name (the hidden MIDI controller parameters keep theirs).
    for (const auto* parameter : mHost.Instance()->getParameters()) {
        const std::string internal = mHost.InternalName(*parameter);
        if (!internal.empty() && parameter->isAutomatable())
            EXPECT_NE(parameter->getName(128).toStdString(), internal);
    }
}

TEST_F(PluginTest, RendersEveryBlockSizeUpToTheLimit)
{
    auto* instance = mHost.Instance();
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail));
    const auto notes = PvHost::MakePhrase(kRate);
    juce::AudioBuffer<float> block;
    int64_t position = 0;
    for (int frames = 1; frames <= kMaxBlock; ++frames) {
        mHost.RenderBlock(block, position, frames, notes);
        ASSERT_EQ(block.getNumSamples(), frames);
        ASSERT_TRUE(AllFinite(block, frames)) << frames;
        position += frames;
    }
    // A block of no frames returns at once.
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    instance->processBlock(empty, midi);
    SUCCEED();
}

TEST_F(PluginTest, SavedStateRestoresByteForByte)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail));
    mHost.Render(PvHost::MakePhrase(kRate), 4096, 512);
    const juce::MemoryBlock saved = mHost.GetState();
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(saved);
    ASSERT_GT(component.getSize(), 0u);
    EXPECT_NE(component.toString().indexOf(" 2 7 0  0  27 "), -1) << "slot 1 holds the instrument";

    // Another instance, back to an empty slot 1, then the saved state.
    PvHost::PluginHost other;
    juce::String error;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    const juce::MemoryBlock fresh = PvHost::PluginHost::ComponentState(other.GetState());
    EXPECT_FALSE(SameBytes(fresh, component));
    other.SetState(saved);
    EXPECT_TRUE(SameBytes(PvHost::PluginHost::ComponentState(other.GetState()), component));
}

TEST_F(PluginTest, BothInstrumentsStateRestoresByteForByteAndPlays)
{
    // The sampling workstation's state alone holds more values than the
    // plug-in's rings: all of them must come back.
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 1));
    ASSERT_TRUE(mHost.ChooseInstrument(kHalvex, 2));
    mHost.Render(PvHost::MakePhrase(kRate), 4096, 512);
    const juce::MemoryBlock saved = mHost.GetState();
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(saved);

    PvHost::PluginHost other;
    juce::String error;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    other.SetState(saved);
    EXPECT_TRUE(SameBytes(PvHost::PluginHost::ComponentState(other.GetState()), component));
    const juce::AudioBuffer<float> out = other.Render(PvHost::MakePhrase(kRate), static_cast<int>(kRate), 512);
    EXPECT_TRUE(AllFinite(out, out.getNumSamples()));
    EXPECT_GT(PvHost::PluginHost::Peak(out), 1e-3f);
}

TEST_F(PluginTest, CorruptStateLeavesTheCurrentStateAlone)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail));
    const juce::MemoryBlock saved = mHost.GetState();
    const juce::MemoryBlock before = PvHost::PluginHost::ComponentState(saved);
    const char* corrupt[] = {"garbage that is no archive", "22 serialization::archive 10 0 7 0 7 0  0  1 0  7 Unk"};
    for (const char* text : corrupt) {
        const juce::MemoryBlock bad(text, std::strlen(text));
        mHost.SetState(PvHost::PluginHost::WithComponentState(saved, bad));
        EXPECT_TRUE(SameBytes(PvHost::PluginHost::ComponentState(mHost.GetState()), before)) << text;
    }
}

TEST_F(PluginTest, InstrumentSwitchWhileRenderingNeverBlocksTheAudioThread)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> switching{false};
    std::atomic<int64_t> blocksDuringSwitch{0};
    std::atomic<int64_t> blocks{0};
    std::atomic<bool> finite{true};
    const auto notes = PvHost::MakePhrase(kRate);
    std::thread audio([&] {
        juce::AudioBuffer<float> block;
        int64_t position = 0;
        while (!stop.load()) {
            mHost.RenderBlock(block, position, 64, notes);
            if (!AllFinite(block, 64))
                finite.store(false);
            position += 64;
            ++blocks;
            if (switching.load())
                ++blocksDuringSwitch;
        }
    });
    while (blocks.load() < 100)
        std::this_thread::yield();
    switching.store(true);
    const bool chosen = mHost.ChooseInstrument(kDovetail);
    switching.store(false);
    const int64_t atSwitchEnd = blocks.load();
    while (blocks.load() < atSwitchEnd + 100)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_TRUE(chosen);
    EXPECT_TRUE(finite.load());
    // Blocks kept completing while the instrument was being loaded.
    EXPECT_GT(blocksDuringSwitch.load(), 0);
    EXPECT_NE(PvHost::PluginHost::ComponentState(mHost.GetState()).toString().indexOf(" 2 7 0  0  27 "), -1);
}

TEST_F(PluginTest, DovetailOnSlotOnePlaysTheNoteItIsGiven)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail));
    // Each note on its own, held for the whole render; the period is measured
    // on its second half, after the fade-in and the attack.
    const int frames = static_cast<int>(kRate * 0.8);
    double periods[2] = {};
    const int pitches[2] = {57, 69};
    for (int k = 0; k < 2; ++k) {
        const std::vector<PvHost::Note> note = {{0, frames * 2, pitches[k], 0.8f}};
        const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
        // The note off of the held note, so the next render starts afresh.
        juce::AudioBuffer<float> tail;
        mHost.RenderBlock(tail, frames * 2 - 1, 256, note);
        ASSERT_TRUE(AllFinite(out, frames)) << pitches[k];
        const float peak = PvHost::PluginHost::Peak(out);
        EXPECT_GT(peak, 1e-3f) << pitches[k];
        EXPECT_LT(peak, 4.0f) << pitches[k];
        std::vector<float> half(out.getReadPointer(0, frames / 2), out.getReadPointer(0) + frames);
        periods[k] = PeriodFrames(half);
        EXPECT_GT(periods[k], 0.0) << pitches[k];
    }
    ASSERT_GT(periods[1], 0.0);
    // An octave up halves the period.
    EXPECT_NEAR(periods[0] / periods[1], 2.0, 0.06);
}
