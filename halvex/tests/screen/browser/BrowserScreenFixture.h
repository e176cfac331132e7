/*
 * Supplies the database, files, skin and window that screen tests run on. A test first stores its
 * instruments, each written to disk and then recorded through the browser controller, then builds
 * a skin against the same preset manager, and shows it in a window when it needs real mouse input.
 * The preset manager notes loads and messages in vectors that a test reads back and clears between
 * steps. The builder is given plain pointers to the preset and samples managers, so TearDown
 * destroys the window and the builder while both still exist.
 */
#pragma once
// The workstation's browser screen over a fixture preset database: a preset
// manager that records the loads onto children, instruments written as files
// and recorded by the browser controller, a samples manager over a folder of
// the test, and skins built by the test builder with the workstation's
// elements hooked in.
#include "BrowserFixture.h"

#include "InstrumentDropTarget.h"
#include "InstrumentsBrowser.h"
#include "InstrumentsResultList.h"
#include "PalmyreLoaders.h"

#include "FakeSamplesHost.h"
#include "NamedSignalFixtures.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "Resources.h"
#include "Samples/AudioSample.h"
#include "SoundFileLibrary.h"
#include "actions/SamplesManager.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace HalvexScreenTest {

using namespace DbTest;
using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;
using Norvane::WrapperLib::AudioSample;
using Norvane::WrapperLib::SamplesManager;

// One call of LoadPresetIntoChild, as a value that tests compare whole: {"Bell", 0, 98} is Bell's
// part 0 sent to child 98.
struct ChildLoad {
    std::string name;
    int32_t source;
    int32_t target;
    bool operator==(const ChildLoad& other) const
    {
        return name == other.name && source == other.source && target == other.target;
    }
};

// One value per voice of the workstation: "Voice<k+1>_Level" and its sample
// reference "Voice<k+1>_AudioSampleObject" make child k.
class VoiceWrapper : public IPresetParamWrapper {
  public:
    explicit VoiceWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    // The modulo lets both halves of the id range share the prefixes: ids 2 and 6 both give
    // "Voice3_".
    static std::string Prefix(uint32_t voice) { return "Voice" + std::to_string(voice % 4 + 1) + "_"; }
    void ApplyParameter(const PresetData& preset, uint32_t id) override
    {
        // Looks in the float values only. A name with no float there, as when the preset holds a
        // string under it, leaves -1 in levels, so a test can tell a missing value from a stored
        // 0.
        const auto found = preset.mFloatValues.find(GetParamName(id));
        levels[id] = found == preset.mFloatValues.end() ? -1.0f : found->second;
    }
    void StoreParameter(PresetData& preset, uint32_t id) override
    {
        // Ids 0 to 3 write a level, and one that was never applied goes out as 0 because the map
        // creates it. Ids 4 to 7 write a sample reference, and only for a voice that has one, so
        // no empty string reaches the preset.
        if (id < 4) {
            preset.mFloatValues[GetParamName(id)] = levels[id];
        } else if (samples.count(id % 4)) {
            preset.mStringValues[Prefix(id) + "AudioSampleObject"] = samples[id % 4];
        }
    }
    // Id 1 is "Voice2_Level" and id 5 is "Voice2_AudioSampleObject"; GetParameterChild puts both
    // on child 1.
    std::string GetParamName(uint32_t id) override { return Prefix(id) + (id < 4 ? "Level" : "AudioSampleObject"); }
    int32_t GetParameterChild(uint32_t id) override { return static_cast<int32_t>(id % 4); }
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {0, 1, 2, 3, 4, 5, 6, 7}; }

    std::map<uint32_t, float> levels;
    std::map<uint32_t, std::string> samples; // by voice
};

// Records the loads asked of it and passes them on to the real manager, except for the preview
// child.
class InstrumentPresetManager : public IPresetManager {
  public:
    InstrumentPresetManager()
    {
        auto wrapper = std::make_unique<VoiceWrapper>(*this);
        // The plain pointer has to be taken before the move, since the base class owns the wrapper
        // from then on. It stays usable only as long as the base keeps this wrapper.
        voices = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    bool IsSoundDesignMode() const override { return soundDesign; }
    bool LoadPresetIntoChild(const PresetDataId& id, int32_t sourcePart, int32_t targetPart) override
    {
        // Noted before the load is tried, so a load that fails is in the list too.
        loads.push_back({id.mName, sourcePart, targetPart});
        // The preview child reports success without reaching the base class, so a preview changes
        // nothing but the list of loads. Other children go through the real load, which is why a
        // test can check the preset state afterwards.
        return targetPart == kPreviewChildForTests || IPresetManager::LoadPresetIntoChild(id, sourcePart, targetPart);
    }
    void ShowUserMessage(const std::string& text) override { messages.push_back(text); }

    static constexpr int32_t kPreviewChildForTests = 98;
    VoiceWrapper* voices;
    // Read on each call of IsSoundDesignMode, so a test may switch it while the screen is up.
    bool soundDesign = false;
    std::vector<ChildLoad> loads;
    std::vector<std::string> messages;
};

// Chooses the sound-file library the screen's binding loads while it lives.
class SoundFileBinding {
  public:
    explicit SoundFileBinding(const std::string& path = "libsndfile.so.1")
    {
        // The variable is set before the binding is reset, so that a load following the reset
        // finds the new path.
        setenv("POLYVAULT_SNDFILE_LIBRARY", path.c_str(), 1);
        Norvane::PalmyreEngine::SoundFileLibrary::ResetBinding();
    }
    ~SoundFileBinding()
    {
        // Removes the variable instead of putting back an earlier value, so the lives of two
        // bindings must not overlap.
        unsetenv("POLYVAULT_SNDFILE_LIBRARY");
        Norvane::PalmyreEngine::SoundFileLibrary::ResetBinding();
    }
};

// A mono 16-bit WAV of frames frames at rate, written with the real library.
inline void WriteWave(const fs::path& path, int64_t frames, int rate = 1000)
{
    fs::create_directories(path.parent_path());
    auto library = Norvane::PalmyreEngine::SoundFileLibrary::Acquire();
    // ASSERT_TRUE leaves this helper only; the calling test runs on, and has to check for itself
    // if it depends on the file.
    ASSERT_TRUE(library);
    SF_INFO info{};
    // At the default rate of 1000 a frame lasts one millisecond, so 1500 frames make a sound of
    // 1.5 s.
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = library->open(path.string().c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    std::vector<float> samples(static_cast<size_t>(frames), 0.25f);
    // With one channel the number of frames equals the number of floats, so frames fits both the
    // buffer and the call.
    library->writeFloat(file, samples.data(), frames);
    library->close(file);
}

inline std::string Reference(const std::string& path, int32_t indexer = -1, int32_t index = -1)
{
    // Gives the text form of a sample reference, which Store puts into a preset under
    // "Voice1_AudioSampleObject". The path is not checked, so a reference to a missing file can be
    // made on purpose.
    AudioSample sample;
    sample.SetPath(path);
    sample.mIndexerId = indexer;
    sample.mPathIndex = index;
    return Norvane::WrapperLib::SerializeAudioSample(sample);
}

// The look of the lists, as a skin's constants.
inline const char* const kResultListConstants = R"xml(
  <constants>
    <string name="RESULTLIST_BG_COLOR" value="ff12171d"/>
    <string name="RESULTLIST_TITLE_COLOR" value="fff4f7fa"/>
    <string name="RESULTLIST_TEXT_COLOR" value="ffc9d3dc"/>
    <string name="RESULTLIST_BAR_COLOR" value="ff3fc1c9"/>
    <string name="RESULTLIST_FONT" value="RobotoCondensed-Regular.ttf"/>
    <string name="RESULTLIST_BG_HOVER_COLOR" value="ff26313d"/>
    <string name="RESULTLIST_BG_ACTIVE_COLOR" value="a01f6f8b"/>
    <string name="RESULTLIST_TEXT_HOVER_COLOR" value="ffffffff"/>
    <string name="RESULTLIST_TEXT_ACTIVE_COLOR" value="ffffc040"/>
    <double name="RESULTLIST_FONTSIZE_TITLE" value="15"/>
    <double name="RESULTLIST_FONTSIZE_TEXT" value="14"/>
    <double name="RESULTLIST_SCROLLBAR_WIDTH" value="8"/>
    <double name="RESULTLIST_ROW_HEIGHT" value="24"/>
    <double name="RESULTLIST_PADDINGX_REL" value="0.01"/>
  </constants>
)xml";

// Use it in the order Store, Build, Show: the list is filled while the skin is built, so an
// instrument stored later is not shown until the browser queries again.
class ScreenFixture : public BrowserFixture {
  protected:
    void SetUp() override
    {
        // The base class comes first, because the folders and the browser controller used below
        // are its work.
        BrowserFixture::SetUp();
        StartGuiFramework();
        // The shipped fonts, read from the source tree.
        Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_SOURCE_DIR) + "/data/resources/");
        browser = HandControllerTo(presets, false);
        presets.SetPresetsRoot(mRoot.string());
        samplesFolder = mFolder / "Samples" / "Halvex";
        // The folder has to exist before the samples manager is given its path.
        fs::create_directories(samplesFolder);
        // The 200 in the second list is also the id under which Build adds its "Sample" data.
        samples = std::make_unique<SamplesManager>(&samplesHost, std::vector<uint32_t>{100}, std::vector<uint32_t>{200},
                                                   std::vector<uint32_t>{300}, samplesFolder.string());
    }
    void TearDown() override
    {
        // The window shows the host, and the host holds the built view, so they go in that order:
        // window, builder, then the resources folder the skin was read from.
        window.reset();
        builder.reset();
        resources.reset();
        // The presets member lives on until the test object is destroyed, so it lets go of the
        // controller before the base class tears down.
        presets.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    // A single instrument of the workstation, written and recorded; gives its path.
    std::string Store(const std::string& name, int32_t variation, std::map<std::string, std::string> metadata = {},
                      const std::string& pack = "Bank", bool factory = false, const std::string& sample = {},
                      uint64_t saveTime = 0, int32_t mode = 0, int32_t instrument = kSampler)
    {
        // The type is fixed to "Pad", so tests can expect that text in the type column of each
        // stored instrument.
        SPresetSpec spec{.mName = name,
                         .mInstrument = instrument,
                         .mPack = pack,
                         .mFactory = factory,
                         .mType = "Pad",
                         .mMode = mode};
        spec.mMetadata = std::move(metadata);
        // The edit mode stands for the variation: 0 gives 0.0, 1 gives 0.5 and any other number
        // gives 0.9. It is written for the sampler only, so other instruments carry no such value.
        if (instrument == kSampler)
            spec.mValues["Voice1_Palmyre_Voice_EditMode"] = variation == 0 ? 0.0f : variation == 1 ? 0.5f : 0.9f;
        PresetData preset = MakePreset(spec);
        if (!sample.empty())
            preset.mStringValues["Voice1_AudioSampleObject"] = Reference(sample);
        const std::string path = preset.mId.BuildFilePath(GetProductPresetsFolder(mRoot.string(), spec.mInstrument));
        // The file is written before the preset is recorded. These checks are EXPECT because the
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
        EXPECT_GT(browser->AddOrUpdatePreset(preset.mId, path, saveTime, true), 0) << name;
        return path;
    }

    // Builds the skin's components (after the constants) with the
    // workstation's elements; false with the builder's error.
    bool Build(const std::string& components, int width, int height)
    {
        // A second Build drops the earlier components first, so pointers found through Find no
        // longer hold after it.
        builder.reset();
        resources = std::make_unique<ScopedResourcesFolder>(skin.Root());
        // The constants stand ahead of the components that take their look from them. The message
        // popup is added to every skin here, so a test's own components need not declare one.
        const std::string path = skin.Write(
            "screen.xml", std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                      "<rootnode>") +
                              kResultListConstants + "<components x=\"0\" y=\"0\" w=\"" + std::to_string(width) +
                              "\" h=\"" + std::to_string(height) + "\" bg-color=\"ff11161c\">" + components +
                              kMessagePopupElement + "</components></rootnode>");
        builder = std::make_unique<SkinTestBuilder>(0, &presets);
        // The context gets a plain pointer; the fixture keeps the ownership and must outlive the
        // builder's use of it.
        builder->GetContext().mSamplesManager = samples.get();
        for (const auto& [sampleName, id] : std::vector<std::pair<std::string, uint32_t>>{{"Sample", 200}})
            builder->AddData(id, sampleName, 512);
        // The factories below capture this reference. They are stored in the builder itself, so
        // they do not outlive what they refer to.
        UI::UIBuilder& b = *builder;
        builder->mProductComponents["instrumentsbrowser"] = [&b](UI::XmlNode* node, const std::string& name) {
            return static_cast<UI::SmartComponent*>(Norvane::Palmyre::InstrumentsBrowser::Create(node, name, b));
        };
        builder->mProductComponents["instrumentsresultlist"] = [&b](UI::XmlNode* node, const std::string& name) {
            return static_cast<UI::SmartComponent*>(Norvane::Palmyre::InstrumentsResultList::Create(node, name, b));
        };
        builder->mProductComponents["instrumentsresultlistheader"] = [&b](UI::XmlNode* node, const std::string& name) {
            return static_cast<UI::SmartComponent*>(
                Norvane::Palmyre::InstrumentsResultListHeader::Create(node, name, b));
        };
        builder->mProductComponents["instrumentdroptarget"] = [&b](UI::XmlNode* node, const std::string& name) {
            return static_cast<UI::SmartComponent*>(Norvane::Palmyre::InstrumentDropTarget::Create(node, name, b));
        };
        builder->mProductComponents["palmyresampleloader"] = [&b](UI::XmlNode* node, const std::string& name) {
            return static_cast<UI::SmartComponent*>(Norvane::Palmyre::PalmyreSampleLoader::Create(node, name, b));
        };
        builder->mProductComponents["palmyrepresetmultiloader"] = [&b](UI::XmlNode* node, const std::string& name) {
            return Norvane::Palmyre::PalmyrePresetMultiLoader::Create(node, name, b);
        };
        // The factories have to be in place by now, because the skin names their elements. After a
        // false result the builder is kept, so that its error text can be read.
        return builder->BuildUI(path, "", true);
    }

    void Show(int width, int height)
    {
        // Needs a successful Build, since the view comes from the builder. The host gets its size
        // before the window is made around it.
        host.setSize(width, height);
        builder->mView.AttachToHostComponent(&host);
        window = std::make_unique<TestWindow>("halvex browser", host, juce::Point<int>{30, 30});
        // Runs the message loop for a moment so that the window's first events are handled before
        // a test sends mouse input.
        RunLoopFor(std::chrono::milliseconds(60));
    }

    template <typename T> T* Find(const std::string& name) const
    {
        // A component of another type gives null, so callers check the result before using it. The
        // builder owns what is returned.
        return dynamic_cast<T*>(builder->FindComponent(name));
    }

    InstrumentPresetManager presets;
    PresetBrowserController* browser = nullptr;
    fs::path samplesFolder;
    // Declared ahead of the samples manager, which holds its address, so that it is destroyed
    // after it.
    FakeSamplesHost samplesHost;
    std::unique_ptr<SamplesManager> samples;
    SkinFolder skin;
    std::unique_ptr<ScopedResourcesFolder> resources;
    std::unique_ptr<SkinTestBuilder> builder;
    juce::Component host;
    std::unique_ptr<TestWindow> window;
};

} // namespace HalvexScreenTest
