// The sampling workstation's UI builder: each of its element names builds its
// class (exact names, case included), other names give nothing, a node
// without title fails with the stated text, the GUI-loaded notifier speaks
// once after every component exists, and the shipped skin builds with the
// engine's parameter names (unknown names refused), shows a sample published
// by a fake engine, and its markers write the parameters they bind. The
// screen's picture is written to the test's snapshots (HALVEX_SCREEN_PNG
// names another file for it).
#include "BrowserScreenFixture.h"

#include "BeatGrid.h"
#include "DezideKeyboard.h"
#include "GLTestKit.h"
#include "GUILoadedNotifier.h"
#include "LogCapture.h"
#include "MarkersEditor.h"
#include "PalmyreLoaders.h"
#include "PalmyreUIBuilder.h"
#include "PresetBrowser/PresetLoaderComponent.h"
#include "SampleViews.h"
#include "SequencerChainer.h"
#include "TimeSynthEditor.h"
#include "widgets/BeatSubdivision.h"

#include "CException.h"
#include "DeclarativeUI/BaseView.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/Button.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDesc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace HalvexScreenTest;
using Norvane::GUILoadedNotifier;
using Norvane::PalmyreUIBuilder;
using Norvane::PalmyreScreen::WaveformRecord;

// The file is read in binary mode so that its bytes reach the caller with line ends untouched. A
// path that cannot be opened raises nothing: the stream stays empty and so does the returned text,
// and the failure shows only when the caller uses it.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parameters of the workstation's content file as the plug-in's content
// loader reads them, by name: their kind (number, list of items, data block
// and its size) and their default.
std::map<std::string, Norvane::WrapperLib::ParamDescriptor> ContentParameters(std::set<std::string>* internal = nullptr)
{
    using namespace Norvane::WrapperLib;
    // PV_SOURCE_DIR is a string literal given at build time, so the content files are read
    // straight from the source tree and the test does not depend on the folder it is started from.
    const std::string resources = std::string(PV_SOURCE_DIR) + "/data/resources/";
    ContentLoader product(0, {});
    // EXPECT is used here and not ASSERT because gtest's ASSERT returns without a value, which a
    // function that returns a map cannot do. A failed load is therefore reported while the
    // function runs on.
    EXPECT_EQ(product.Load(resources + "polyvault2_vst3.xml", ""), 0);
    ContentLoader loader(26, {});
    EXPECT_EQ(loader.Load(resources + "Halvex Zorv.xml", ""), 0);
    std::map<std::string, ParamDescriptor> found;
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(26);
    // With no table for instrument 26 the map comes back empty. The caller has to check for that,
    // because FixtureBuilder takes an empty mKnown to mean that any name is allowed.
    if (!table)
        return found;
    // The public descriptors go in first, and emplace leaves an entry that is already there. A
    // name present in both lists therefore keeps its public descriptor, and the internal one is
    // dropped from the map.
    for (const ParamDescriptor& d : table->GetVstDescriptors())
        found.emplace(d.mName, d);
    for (const ParamDescriptor& d : table->GetInternalDescriptors()) {
        found.emplace(d.mName, d);
        if (internal)
            internal->insert(d.mName);
    }
    return found;
}

// The workstation's builder over the fake parameter layer: every name of
// the content file has an id, any other name is refused as strict names
// refuse it.
class FixtureBuilder : public PalmyreUIBuilder {
  public:
    // The builder gets the address of the preset manager and of the root view, so both must live
    // longer than it. PalmyreBuilderTest::TearDown resets the builder before the screen fixture it
    // borrows from is taken down.
    FixtureBuilder(Norvane::JuceNorvaneLib::IPresetManager* presets, UI::ViewComp* root)
        : PalmyreUIBuilder(presets, nullptr, root, 1)
    {
    }
    // Controllers come from the fake generator, which works on mTable. A value that a test sets in
    // the table thus reaches the built component, and what the component writes can be read back
    // from the same table.
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent* owner,
                                                                            UI::IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    // Gives a name its id and, at the first request, declares its entry in mTable. A name already
    // in mIds is returned at once, so a test can choose the kind and id of a parameter by filling
    // both mTable and mIds before it builds. With mKnown filled, the kind, size and default come
    // from the content file and an unlisted name throws. With mKnown empty, the kind is guessed
    // from the name: two data cases, otherwise a continuous value.
    uint32_t GetParamIdFromName(const std::string& component, const std::string& name, bool& internal) override
    {
        // No name is reported as internal through this output, not even one from mInternal. For
        // those the top bit of the id is the only sign.
        internal = false;
        const auto found = mIds.find(name);
        if (found != mIds.end())
            return static_cast<uint32_t>(found->second);
        // An internal parameter's id has the top bit set, as the plug-in's
        // controller numbers it: negative as a signed id.
        const int32_t id = static_cast<int32_t>((mInternal.count(name) ? 0x80000000u : 0u) | (1000u + mIds.size()));
        if (!mKnown.empty()) {
            const auto declared = mKnown.find(name);
            // The throw comes before anything is stored, so a refused name leaves neither an entry
            // in mTable nor an id in mIds.
            if (declared == mKnown.end())
                throw Norvane::CException(component + ": unknown parameter " + name, __FILE__, __LINE__);
            const Norvane::WrapperLib::ParamDescriptor& d = declared->second;
            if (d.mData.IsData()) {
                // The engine's record address travels in a block of a pointer's size.
                const size_t size = name == "SampleUpdate" ? sizeof(void*) : static_cast<size_t>(d.mData.GetDataSize());
                mTable.AddData(id, name, size);
                // "SampleUpdate" gets no default: its block is sized for a pointer here, whatever
                // size the content file declares, so the declared bytes would not fit its meaning.
                // Empty blocks are left out as well.
                if (size > 0 && d.mData.Bytes() && name != "SampleUpdate")
                    mTable.SetData(0, id, d.mData.Bytes(), size);
            } else if (d.mDiscrete) {
                // The list of value names fixes how many steps the parameter has. Its value is
                // stored between 0 and 1 as index / (count - 1), so the third of five items is 2 /
                // 4 = 0.5.
                mTable.AddDiscrete(id, name, d.mValueNames, d.mData.GetFloat());
            } else {
                mTable.AddContinuous(id, name, d.mData.GetFloat());
            }
        } else if (name == "SampleUpdate") {
            mTable.AddData(id, name, sizeof(void*));
        } else if (name.find("AudioSamplePath") != std::string::npos) {
            // These entries hold a file path as a fixed block of 260 bytes, and the keyboard tests
            // use a folder longer than that to reach the refusal of a path that does not fit.
            mTable.AddData(id, name, 260);
        } else {
            mTable.AddContinuous(id, name);
        }
        // The id is recorded only after the table entry exists, so an id found in mIds by this
        // function's later calls has its entry in mTable.
        mIds[name] = id;
        return static_cast<uint32_t>(id);
    }
    // Uses at(), which throws std::out_of_range for a name that no component has asked for and no
    // test has entered. A misspelt name in a test thus ends that test and does not create a new
    // parameter, as operator[] would.
    int32_t Id(const std::string& name) const { return mIds.at(name); }

    // "probe": a component whose slot "Heard" counts and checks that the
    // last component of the skin exists.
    UI::SmartComponent* BuildProductComponent(UI::XmlNode* element, const std::string& title) override
    {
        // The test's own element is caught before the product builder sees it; everything else
        // goes on unchanged. The probe's name is fixed to "Probe" in its constructor, so the skin
        // must use that title for its connection to find it.
        if (element && UI::ElementName(element) == "probe")
            return new Probe(*this);
        return PalmyreUIBuilder::BuildProductComponent(element, title);
    }
    // Turns a signal of the skin into numbers a test can read. The slot writes to the builder and
    // not to the probe, so the counts stay readable whatever becomes of the component. It holds
    // the builder by reference, so the builder must outlive the probe.
    class Probe : public UI::SmartComponent {
      public:
        explicit Probe(FixtureBuilder& owner) : SmartComponent("Probe")
        {
            RegisterSlot<void()>("Heard", [&owner] {
                ++owner.mHeard;
                // The lookup happens at the moment of the signal and not after the build. A
                // notifier that spoke too early would find no "Late Label" and leave the flag
                // false, even though the label exists by the time the test looks.
                owner.mLateExisted = owner.FindComponent("Late Label") != nullptr;
            });
        }
        ~Probe() override { EndLife(); }
    };
    int mHeard = 0;
    bool mLateExisted = false;

    std::map<std::string, Norvane::WrapperLib::ParamDescriptor> mKnown;
    std::set<std::string> mInternal;
    std::map<std::string, int32_t> mIds;
    // Must stay above mGenerator: members are initialised in the order they are declared, and the
    // generator is constructed from this table. It is also destroyed after the generator for the
    // same reason.
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
};

// Gives the tests two ways to build. Make() builds one element by itself and hands it to the
// caller, while BuildSkin() builds a whole skin file under mRootView, where components are found
// by title. Host() then puts that root view in a real window, which the tests that use the mouse
// need.
class PalmyreBuilderTest : public ScreenFixture {
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        mBuilder = std::make_unique<FixtureBuilder>(&presets, &mRootView);
        // The samples manager is handed over through the context before anything is built, so that
        // components which look for it while they are being built find it there.
        mBuilder->GetContext().mSamplesManager = samples.get();
        // The look of the lists, as the shipped skin's constants give it.
        const std::regex constant(R"re(<(string|double) name="([A-Z_]+)" value="([^"]*)")re");
        // The text needs a named string: the regex iterators and their matches point into it and
        // do not copy it, so a temporary would leave them pointing at freed memory.
        const std::string text = kResultListConstants;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it) {
            // A string entry goes to the text constants and a double entry to the numeric ones.
            // std::stod throws when the value does not start with a number, so a broken constant
            // stops SetUp there.
            if ((*it)[1] == "string")
                mBuilder->GetContext().mConstants[(*it)[2]] = (*it)[3];
            else
                mBuilder->GetContext().mNumericConstants[(*it)[2]] = std::stod((*it)[3]);
        }
    }
    void TearDown() override
    {
        // The order matters from here on. The OpenGL context is detached while the window and the
        // host component still exist, then the window goes before mBase, which it refers to. Left
        // to the member destructors, the builder would go before mRootView and the views in it,
        // since members are destroyed in reverse order of declaration.
        mRootView.DetachOpenGLContext();
        mWindow.reset();
        mBase.reset();
        // The built screen's views unregister from the builder's parameters as
        // they go, so they go first.
        mRootView.ClearChildComponents();
        mXml.reset();
        // The builder goes before the base fixture is torn down because it still holds the
        // addresses of that fixture's preset manager and samples manager.
        mBuilder.reset();
        ScreenFixture::TearDown();
    }
    // Builds one element from its XML text. The parsed document stays in mXml until the next call,
    // so a test can still read the node's attributes after the build. The result is a raw pointer
    // owned by the caller, null for an unknown element; the tests wrap it in a unique_ptr at once,
    // which destroys it before TearDown takes the builder away.
    UI::SmartComponent* Make(const std::string& xml)
    {
        mXml = std::make_unique<XmlFromString>(xml);
        // The second argument is a decoy title: the tests expect the component to carry the title
        // of its own node, so this word showing up as a name would reveal that the wrong one was
        // used.
        return mBuilder->BuildProductComponent(mXml->Root(), "ignored");
    }
    // Writes one child node per role, with the role both as the end of the parameter name and as
    // the title. "LoopStart" gives the parameter "Voice1_Palmyre_Voice_LoopStart" titled
    // "LoopStart". A parameter whose title differs from its role, such as StartSeg with the title
    // "SegStart", has to be written out by hand.
    static std::string Params(std::initializer_list<const char*> roles)
    {
        std::string text;
        for (const char* role : roles)
            text += std::string("<multiple_params param=\"Voice1_Palmyre_Voice_") + role + "\" title=\"" + role +
                    "\"/>";
        return text;
    }
    // Builds a whole skin file under the root view and returns whether that worked; the reason for
    // a failure is in the builder's GetErrorText(). The resources folder is pointed at the test's
    // skin folder first, so that what the skin refers to is looked for there during the build.
    bool BuildSkin(const std::string& path)
    {
        resources = std::make_unique<ScopedResourcesFolder>(skin.Root());
        // The skin brings its own constants.
        mBuilder->GetContext().mConstants.clear();
        mBuilder->GetContext().mNumericConstants.clear();
        return mBuilder->BuildUI(path, "Halvex Zorv", true);
    }
    // Opens a window around the built screen. It has to follow BuildSkin(), and it must come
    // before any PeerMouse, since that one needs *mWindow. The run loop is given 80 ms so that the
    // window's pending messages are handled before a test clicks.
    void Host(int width, int height)
    {
        mBase = std::make_unique<UI::BaseView>(nullptr, &mRootView, true);
        mBase->setBounds(0, 0, width, height);
        mRootView.AttachToHostComponent(mBase.get());
        mWindow = std::make_unique<TestWindow>("halvex screen", *mBase, juce::Point<int>{20, 20});
        RunLoopFor(std::chrono::milliseconds(80));
    }

    // Declared first because SetUp passes its address to the builder. The built components become
    // its children, which is why TearDown empties it by hand.
    UI::ViewComp mRootView{"View Component"};
    std::unique_ptr<FixtureBuilder> mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<UI::BaseView> mBase;
    std::unique_ptr<TestWindow> mWindow;
};

TEST_F(PalmyreBuilderTest, EachElementNameBuildsItsClassAndOtherNamesNothing)
{
    const std::string update = "<multiple_params param=\"SampleUpdate\" title=\"SampleUpdate\"/>";
    const std::string zoom = Params({"CurrentSegment", "IsPlaying"});
    struct Case {
        std::string xml;
        std::function<bool(UI::SmartComponent*)> is;
    };
    // Makes a check for one class. The argument is a null pointer whose type alone is used, to
    // deduce T; it is never dereferenced. The returned function tries a dynamic_cast, which also
    // gives false for a null component, so an element that built nothing fails its case.
    const auto kind = [](auto* witness) {
        using T = std::remove_pointer_t<decltype(witness)>;
        return [](UI::SmartComponent* built) { return dynamic_cast<T*>(built) != nullptr; };
    };
    // Each node carries the parameters that its class is given in this test, so a case fails for
    // its element name or class and not for a parameter left out. The parameter names need no
    // content file here, because mKnown is empty and the builder then accepts any name.
    const Case cases[] = {
        {"<instrumentsbrowser title=\"B\" x=\"0\" y=\"0\" w=\"300\" h=\"200\"/>",
         kind(static_cast<Norvane::Palmyre::InstrumentsBrowser*>(nullptr))},
        {"<instrumentsresultlist title=\"L\"/>", kind(static_cast<Norvane::Palmyre::InstrumentsResultList*>(nullptr))},
        {"<instrumentsresultlistheader title=\"H\"/>",
         kind(static_cast<Norvane::Palmyre::InstrumentsResultListHeader*>(nullptr))},
        {"<markers-editor title=\"M\">" + zoom +
             Params({"LoopStart", "LoopLength", "SampleLength", "LoopActive", "StartTrim", "SampleLengthTrim",
                     "LoopStartTrim", "LoopLengthTrim"}) +
             "<multiple_params param=\"Voice1_Palmyre_Voice_StartSeg\" title=\"SegStart\"/></markers-editor>",
         kind(static_cast<Norvane::MarkersEditor*>(nullptr))},
        {"<palmyre-waveform-viewer title=\"W\">" + zoom + update + "</palmyre-waveform-viewer>",
         kind(static_cast<Norvane::PalmyreWaveformViewer*>(nullptr))},
        {"<sample-portion-picker title=\"P\">" + zoom + update + "</sample-portion-picker>",
         kind(static_cast<Norvane::SamplePortionPicker*>(nullptr))},
        {"<sample-3d-viewer title=\"D\">" + zoom + update + Params({"LoopStart", "LoopLength", "LoopActive"}) +
             "<multiple_params param=\"Voice1_Palmyre_Voice_StartSeg\" title=\"SegStart\"/></sample-3d-viewer>",
         kind(static_cast<Norvane::Sample3DViewer*>(nullptr))},
        {"<palmyresampleloader title=\"S\" param=\"Voice1_AudioSamplePath\" text=\"Load\"/>",
         kind(static_cast<Norvane::Palmyre::PalmyreSampleLoader*>(nullptr))},
        {"<instrumentdroptarget title=\"T\" text=\"Drop\"/>",
         kind(static_cast<Norvane::Palmyre::InstrumentDropTarget*>(nullptr))},
        {"<gui-loaded-notifier title=\"G\"/>", kind(static_cast<GUILoadedNotifier*>(nullptr))},
        {"<beatgrid title=\"Grid\" length=\"32\"><multiple_params param=\"Sync\" title=\"ShowSync\"/></beatgrid>", kind(static_cast<Norvane::Palmyre::BeatGrid*>(nullptr))},
        {"<sequencerchainer title=\"C\"><multiple_params param=\"Running\" title=\"IsRunning\"/></sequencerchainer>", kind(static_cast<Norvane::Palmyre::SequencerChainer*>(nullptr))},
        {"<Halvex-keyboard title=\"K\"><multiple_params param=\"Trig\" title=\"TrigPreview\"/></Halvex-keyboard>", kind(static_cast<Norvane::DezideKeyboard*>(nullptr))},
    };
    for (const Case& c : cases) {
        std::unique_ptr<UI::SmartComponent> built;
        // An exception is turned into a failure for this case alone, and the loop goes on, so one
        // element that refuses its node does not hide the results of those after it.
        try {
            built.reset(Make(c.xml));
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.xml << ": " << error.what();
            continue;
        }
        EXPECT_TRUE(c.is(built.get())) << c.xml;
        // The name is compared only when something was built; a null component has already failed
        // the check above. The title is read from the node that Make() keeps in mXml.
        if (built) {
            EXPECT_EQ(built->getName().toStdString(), std::string(mXml->Root()->first_attribute("title")->value()));
        }
    }
    // The names are compared exactly; the framework's elements are not this builder's.
    for (const char* other : {"<InstrumentsBrowser title=\"x\"/>", "<Gui-Loaded-Notifier title=\"x\"/>",
                              "<palmyre_waveform_viewer title=\"x\"/>", "<halvex-keyboard title=\"x\"/>",
                              "<SequencerChainer title=\"x\"/>", "<label title=\"x\"/>",
                              "<param-selector title=\"x\"/>"})
        EXPECT_EQ(std::unique_ptr<UI::SmartComponent>(Make(other)), nullptr) << other;
    // The title is resolved through the skin's constants.
    mBuilder->GetContext().mConstants["NOTIFIER"] = "Loaded Notifier";
    // The attribute holds the key "NOTIFIER", and the component must carry the value stored under
    // it. A title that is no key, like those in the cases above, is used as it stands.
    std::unique_ptr<UI::SmartComponent> named(Make("<gui-loaded-notifier title=\"NOTIFIER\"/>"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getName().toStdString(), "Loaded Notifier");
}

TEST_F(PalmyreBuilderTest, ANodeWithoutTitleFailsWithTheStatedText)
{
    // The unknown element is in the list on purpose. With a title it would quietly give null, so
    // its failure here shows that the title is read before the element's name is looked at.
    for (const char* node : {"<gui-loaded-notifier/>", "<instrumentsbrowser x=\"0\"/>", "<unknown-element/>"}) {
        try {
            std::unique_ptr<UI::SmartComponent>(Make(node));
            ADD_FAILURE() << node << " built without title";
        } catch (const Norvane::CException& error) {
            // Position 0 means that the message starts with this text. Anything that follows it is
            // left open, and the actual message is printed when the check fails.
            EXPECT_EQ(std::string(error.what()).find("Attribute (title) required not defined"), 0u) << error.what();
        }
    }
}

TEST_F(PalmyreBuilderTest, TheNotifierSpeaksOnceAfterEveryComponentIsBuilt)
{
    // The notifier comes first; components after it must exist when it speaks.
    const std::string path = skin.Write("notifier.xml", R"xml(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="200" h="100">
    <gui-loaded-notifier title="Notifier" x="0" y="0" w="1" h="1"/>
    <probe title="Probe" x="0" y="0" w="10" h="10"/>
    <smartcomponent title="Box" x="0" y="20" w="200" h="80">
      <label title="Late Label" x="0" y="0" w="100" h="20" text="late"/>
    </smartcomponent>
  </components>
  <actions>
    <connect title="Loaded" src="Notifier" signal="GUILoaded" dest="Probe" slot="Heard"/>
  </actions>
</rootnode>)xml");
    // No run loop turns between the build and the checks below, so the signal must have been sent
    // inside BuildUI, after the connection listed under "actions" was made. Sent any earlier, it
    // would have reached no slot and the count would be 0.
    ASSERT_TRUE(BuildSkin(path)) << mBuilder->GetErrorText();
    EXPECT_EQ(mBuilder->mHeard, 1);
    EXPECT_TRUE(mBuilder->mLateExisted);
}

TEST(BeatSubdivision, LevelsForEachBarLength)
{
    using Norvane::Palmyre::BeatSubdivisionLevel;
    struct Case {
        int32_t step, bar, level;
    };
    // Level 0 is the start of a bar and level 1 a quarter of it; higher levels are finer steps.
    // With 16 steps a quarter is 4, so step 12 gives 1 and step 5 gives 3. With 24 steps a quarter
    // is 6: step 2 gives 3 and step 1 gives 4. Step 25 counts like step 1 of the next bar. With 6
    // steps the quarter is 6 / 4 = 1 in whole numbers, so steps inside the bar give 1. A bar of 0
    // must give 0 and not divide by zero.
    const Case cases[] = {
        {0, 16, 0},  {16, 16, 0}, {4, 16, 1}, {12, 16, 1}, {2, 16, 3}, {5, 16, 3},  // 16 steps
        {8, 8, 0},   {2, 8, 1},   {1, 8, 2},  {7, 8, 2},                            // 8
        {6, 6, 0},   {1, 6, 1},   {5, 6, 1},                                        // 6: quarters of one step
        {12, 12, 0}, {3, 12, 1},  {1, 12, 3}, {5, 12, 3},                           // 12
        {20, 20, 0}, {5, 20, 1},  {1, 20, 3}, {7, 20, 3},                           // 20
        {24, 24, 0}, {6, 24, 1},  {2, 24, 3}, {4, 24, 3}, {1, 24, 4}, {3, 24, 4}, {25, 24, 4}, // 24
        {3, 3, 0},   {1, 3, 1},   {5, 0, 0},                                        // no quarters
    };
    for (const Case& c : cases)
        EXPECT_EQ(BeatSubdivisionLevel(c.step, c.bar), c.level) << c.step << " of " << c.bar;
}

TEST_F(PalmyreBuilderTest, TheBeatGridsLinesFollowTheBarAndItsResolutionIsChecked)
{
    const std::string params = "<multiple_params param=\"Res\" title=\"Resolution\"/>"
                               "<multiple_params param=\"On\" title=\"Active\"/>"
                               "<multiple_params param=\"Sync\" title=\"ShowSync\"/>";
    std::unique_ptr<UI::SmartComponent> built(
        Make("<beatgrid title=\"Grid\" length=\"32\" grid-color=\"ffffffff\">" + params + "</beatgrid>"));
    auto* grid = dynamic_cast<Norvane::Palmyre::BeatGrid*>(built.get());
    ASSERT_NE(grid, nullptr);
    // "Res" was not declared beforehand, so the builder made it a continuous parameter without a
    // list of values. The grid accepts that and stays at 16 steps a bar.
    EXPECT_EQ(grid->resolution, 16);
    for (int32_t i = 1; i < 32; ++i) {
        // With 32 steps and 16 a bar, the only bar line between the edges is step 16, at 0.5.
        // Quarter lines such as 4, 8 and 20 get 0.4, and the others, such as 5, get 0.25. Steps 0
        // and 32 are the edges and are not looked at.
        const float expected = i == 16 ? 0.5f : i % 4 == 0 ? 0.4f : 0.25f;
        EXPECT_FLOAT_EQ(grid->LineAlpha(i), expected) << i;
    }
    mBuilder->mTable.SetValue(0, mBuilder->Id("Sync"), 1.0f);
    EXPECT_TRUE(grid->showSync);
    // The setting runs the opposite way to what its title suggests: 0 means the grid is on and 1
    // means it is off. That is why it is on here before "On" has been written.
    EXPECT_TRUE(grid->gridOn);
    mBuilder->mTable.SetValue(0, mBuilder->Id("On"), 1.0f);
    EXPECT_FALSE(grid->gridOn);

    // A resolution of five values picks the table by index; six are refused.
    mBuilder->mTable.AddDiscrete(7000, "Res5", {"16", "12", "8", "6", "4"});
    mBuilder->mIds["Res5"] = 7000;
    std::unique_ptr<UI::SmartComponent> five(Make(
        "<beatgrid title=\"G5\" length=\"8\"><multiple_params param=\"Res5\" title=\"Resolution\"/></beatgrid>"));
    ASSERT_NE(five, nullptr);
    // 0.75 stands for index 0.75 * 4 = 3, the fourth of the five values, which is 6.
    mBuilder->mTable.SetValue(0, 7000, 0.75f);
    EXPECT_EQ(dynamic_cast<Norvane::Palmyre::BeatGrid*>(five.get())->resolution, 6);
    mBuilder->mTable.AddDiscrete(7001, "Res6", {"a", "b", "c", "d", "e", "f"});
    mBuilder->mIds["Res6"] = 7001;
    try {
        // The unnamed unique_ptr frees the grid if one is built after all, so a failure of this
        // check does not also leak the component.
        std::unique_ptr<UI::SmartComponent>(Make(
            "<beatgrid title=\"G6\" length=\"8\"><multiple_params param=\"Res6\" title=\"Resolution\"/></beatgrid>"));
        ADD_FAILURE() << "six resolutions built a grid";
    } catch (const Norvane::CException& error) {
        EXPECT_EQ(std::string(error.what()).find("Inaccurate parameter for beat grid Resolution."), 0u) << error.what();
    }
    // The length is required.
    EXPECT_THROW(std::unique_ptr<UI::SmartComponent>(Make("<beatgrid title=\"G\"/>")), Norvane::CException);
}

// The time-synthesis editor: four points, three tensions, the count and
// "Current Edit Voice".
std::string TimeSynthNode(bool withVoice)
{
    std::string params;
    for (int k = 1; k <= 4; ++k)
        params += "<multiple_params param=\"TX" + std::to_string(k) + "\"/><multiple_params param=\"TY" +
                  std::to_string(k) + "\"/>";
    for (int k = 1; k <= 3; ++k)
        params += "<multiple_params param=\"TT" + std::to_string(k) + "\"/>";
    params += "<multiple_params param=\"EnvelopLastActivePointIndex\"/>";
    if (withVoice)
        params += "<multiple_params param=\"EditVoice\" title=\"Current Edit Voice\"/>";
    return "<timesyntheditor title=\"TS\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" max-points=\"4\" segment-color=\"ff3fc1c9\">" + params +
           "</timesyntheditor>";
}

class TimeSynthEditorTest : public PalmyreBuilderTest {
  protected:
    // Four points stored at x 0, 0.25, 0.5 and 0.75 (all four active), their
    // tensions and the edited voice (the third of four).
    void SetUp() override
    {
        PalmyreBuilderTest::SetUp();
        const std::vector<std::string> four = {"1", "2", "3", "4"};
        for (int k = 1; k <= 4; ++k) {
            // X and Y of a point get neighbouring ids: point 1 has 8002 and 8003, point 4 has 8008
            // and 8009. The tensions start at 8051, well clear of them. The parameters are entered
            // before a test calls Make(), which then finds them by name.
            mBuilder->mTable.AddContinuous(8000 + 2 * k, "TX" + std::to_string(k), 0.25f * static_cast<float>(k - 1));
            mBuilder->mTable.AddContinuous(8001 + 2 * k, "TY" + std::to_string(k), 0.5f);
            mBuilder->mIds["TX" + std::to_string(k)] = 8000 + 2 * k;
            mBuilder->mIds["TY" + std::to_string(k)] = 8001 + 2 * k;
        }
        for (int k = 1; k <= 3; ++k) {
            mBuilder->mTable.AddContinuous(8050 + k, "TT" + std::to_string(k), 0.5f);
            mBuilder->mIds["TT" + std::to_string(k)] = 8050 + k;
        }
        // The value is the index of the last active point, not a count. 1.0 is the last of the
        // four items, index 3, which makes four points active.
        mBuilder->mTable.AddDiscrete(8100, "EnvelopLastActivePointIndex", four, 1.0f);
        mBuilder->mIds["EnvelopLastActivePointIndex"] = 8100;
        mBuilder->mTable.AddDiscrete(8101, "EditVoice", four, 1.0f);
        mBuilder->mIds["EditVoice"] = 8101;
        mBuilder->mTable.SetValue(0, 8101, 2.0f / 3.0f); // the third of four values: index 2
    }
    // Reads the stored x of a point counted from 1, as in the parameter names. The editor's own
    // calls count from 0, so its point k is X(k + 1). Only 1 to 4 have an entry in the table.
    float X(int point) { return mBuilder->mTable.Find(8000 + 2 * point)->mValue; }
};

TEST_F(TimeSynthEditorTest, TellsTheEditedVoiceOnPointRelease)
{
    std::unique_ptr<UI::SmartComponent> built(Make(TimeSynthNode(true)));
    auto* editor = dynamic_cast<Norvane::Palmyre::TimeSynthEditor*>(built.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editVoiceParamIndex, 12);
    // The bounds are set before the children-loaded step, so that the editor has its real size
    // when it places its points.
    editor->setBounds(0, 0, 400, 200);
    editor->UpdateAfterChildrenLoading();
    ASSERT_GE(editor->GetPointCount(), 2);
    std::vector<int> heard;
    // The connection is scoped and declared after both the editor and the list. It is therefore
    // cut first at the end of the test, and its lambda never sees a list that is gone.
    boost::signals2::scoped_connection watch = WatchSignal<void(int)>(*editor, "EditedEnvelop", [&](int k) { heard.push_back(k); });
    Norvane::JuceNorvaneLib::DraggablePoint* point = editor->GetPoint(1);
    ASSERT_NE(point, nullptr);
    // A drag alone tells nothing; the release tells the voice once.
    editor->PointDragged(point, 1, 150, 80, MakeMouseEvent(*point, {0, 0}));
    EXPECT_TRUE(heard.empty());
    editor->PointReleased(point, 1, 150, 80);
    // The edited voice was stored as 2/3, which is index 2 of four values. A single entry shows
    // that the release told it once.
    EXPECT_EQ(heard, std::vector<int>{2});

    // Without "Current Edit Voice" the node is refused with the stated text.
    try {
        std::unique_ptr<UI::SmartComponent>(Make(TimeSynthNode(false)));
        ADD_FAILURE() << "built without its edit voice";
    } catch (const std::runtime_error& error) {
        // STREQ compares the whole message, unlike the checks elsewhere that only look at its
        // beginning.
        EXPECT_STREQ(error.what(), "Parameter Current Edit Voice is mandatory for TimeSynthEditor");
    }
}

// The points span the width less half a handle at each side: every handle
// draws whole, and the values written still run from 0 at the first
// handle's place to 1 at the right end.
TEST_F(TimeSynthEditorTest, KeepsItsEndHandlesWholeInsideAndWritesTheFullRange)
{
    std::unique_ptr<UI::SmartComponent> built(Make(TimeSynthNode(true)));
    auto* editor = dynamic_cast<Norvane::Palmyre::TimeSynthEditor*>(built.get());
    ASSERT_NE(editor, nullptr);
    editor->setBounds(0, 0, 400, 200);
    editor->UpdateAfterChildrenLoading();
    ASSERT_EQ(editor->GetPointCount(), 4);
    const int inset = editor->HorizontalInset();
    ASSERT_EQ(inset, editor->PointSize() / 2);
    ASSERT_GT(inset, 0);
    // With a handle of 12 pixels, for example, the inset is 6 and the usable width 400 - 12 = 388.
    // The centres below are then 6, 103, 200 and 394, although the last point has 0.75 stored.
    const int usable = 400 - 2 * inset;
    // The last point stays at the right end whatever its stored x.
    const std::array<int, 4> centres{inset, inset + usable / 4, inset + usable / 2, inset + usable};
    for (int k = 0; k < 4; ++k) {
        Norvane::JuceNorvaneLib::DraggablePoint* handle = editor->GetPoint(k);
        ASSERT_NE(handle, nullptr);
        // Checks the handle's whole rectangle and not just its centre, since a centre exactly on
        // the edge would still leave half of the handle outside.
        EXPECT_TRUE(editor->getLocalBounds().contains(handle->getBounds())) << "handle " << k << " is cut";
        EXPECT_EQ(editor->GetPointCentre(k).x, centres[static_cast<size_t>(k)]) << "handle " << k;
    }

    // Drags to editor positions, and the x each point writes.
    struct Drag {
        int point, x;
        float written;
    };
    // The drags run one after the other on the same editor, so each starts from what the last one
    // left. Point 0 is pinned: dragged to 150 it still writes 0. Point 1 dragged to the inset
    // reaches 0, the lower end of the range. Point 3 writes 1 both inside the right margin at 399
    // and beyond the editor at 500.
    for (const Drag& drag : {Drag{0, 150, 0.0f}, Drag{1, inset + usable / 4, 0.25f}, Drag{1, inset, 0.0f},
                             Drag{3, 399, 1.0f}, Drag{3, 500, 1.0f}, Drag{2, inset + usable / 2, 0.5f}}) {
        Norvane::JuceNorvaneLib::DraggablePoint* handle = editor->GetPoint(drag.point);
        editor->PointDragged(handle, drag.point, drag.x, 100, MakeMouseEvent(*handle, {0, 0}));
        editor->PointReleased(handle, drag.point, drag.x, 100);
        EXPECT_NEAR(X(drag.point + 1), drag.written, 1e-3f) << "point " << drag.point << " dragged to " << drag.x;
        EXPECT_TRUE(editor->getLocalBounds().contains(handle->getBounds())) << "point " << drag.point;
    }
}

// A decaying tone of 64 segments (128 frames each at rate 1), published as
// the engine publishes voice 1's record.
struct SineRecord {
    std::vector<float> samples;
    WaveformRecord record;
    SineRecord()
    {
        samples.resize(64 * 128);
        for (size_t i = 0; i < samples.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(samples.size());
            samples[i] = 0.8f * (1.0f - t) * std::sin(2.0f * 3.14159265f * static_cast<float>(i) / 1024.0f);
        }
        record.self = &record;
        record.ready = 1;
        record.index = 0;
        record.lengthInSegments = 64;
        record.count = static_cast<int64_t>(samples.size());
        record.samples = samples.data();
        record.newContent = 1;
        record.rate = 1.0f;
    }
};

TEST_F(PalmyreBuilderTest, TheShippedSkinBuildsShowsASampleAndItsMarkersWriteTheirParameters)
{
    // Filled before the build, which turns on the strict check of names and the real kinds and
    // defaults. The same call collects the internal names, whose ids then carry the top bit.
    mBuilder->mKnown = ContentParameters(&mBuilder->mInternal);
    // These checks stop the test if the content file was not read. With an empty mKnown the
    // builder would accept any name, and the build below would prove nothing about the skin's
    // parameters.
    ASSERT_TRUE(mBuilder->mKnown.count("Voice1_Palmyre_Voice_StartSeg"));
    ASSERT_TRUE(mBuilder->mKnown.count("SampleUpdate"));
    ASSERT_TRUE(mBuilder->mInternal.count("SampleUpdate") && mBuilder->mInternal.count("Chain_State"));
    const std::string shipped = std::string(PV_SOURCE_DIR) + "/data/resources/Halvex Zorv_gui.xml";
    // The skin is copied under its own file name into the test's skin folder, because BuildSkin()
    // makes that folder the resources folder.
    const std::string path = skin.Write("Halvex Zorv_gui.xml", ReadText(shipped));
    // Voice 1's sample record is the samples manager's sample parameter.
    mBuilder->mIds["Voice1_AudioSampleObject"] = 200;
    mBuilder->mTable.AddData(200, "Voice1_AudioSampleObject", 512);
    // The pictures' size folder, as the plug-in's own skin sets it at 100 %.
    Norvane::JuceNorvaneLib::NorvaneImageManager::GetInstance().SetSizeFolder("100%");
    ASSERT_TRUE(BuildSkin(path)) << mBuilder->GetErrorText();
    EXPECT_EQ(mBuilder->GetErrorText(), "");

    // Every element of the workstation the skin places, by its name.
    for (const char* name : {"Halvex Browser", "Halvex Browser Body", "Halvex Browser Header", "Halvex Waveform",
                             "Halvex Markers", "Halvex Portion", "Halvex 3D", "Halvex Drop", "Halvex GUI Loaded",
                             "Halvex Keyboard", "Halvex Chainer", "Halvex Beat Grid", "Halvex Time Synth",
                             "Halvex Load Sample", "Halvex Voices", "PresetSavePopup", "MessagePopup"})
        EXPECT_NE(mBuilder->FindComponent(name), nullptr) << name;

    // Once built, the screen tells the engine, which then publishes its samples.
    EXPECT_FLOAT_EQ(mBuilder->mTable.Find(mBuilder->Id("GUILoaded"))->mValue, 1.0f);

    Host(1000, 532);
    SineRecord sine;
    // The parameter carries the address of the record and not its contents. SetData is therefore
    // given the address of this pointer and the size of a pointer, which is the size the builder
    // reserved for "SampleUpdate".
    const WaveformRecord* address = &sine.record;
    mBuilder->mTable.SetData(0, mBuilder->Id("SampleUpdate"), &address, sizeof(address));
    mBuilder->mTable.SetValue(0, mBuilder->Id("Voice1_Palmyre_Voice_SampleLength"), 1.0f);
    mBuilder->mTable.SetValue(0, mBuilder->Id("Voice1_Palmyre_Voice_LoopActive"), 1.0f);
    mBuilder->mTable.SetValue(0, mBuilder->Id("Voice1_Palmyre_Voice_LoopStart"), 0.5f);
    mBuilder->mTable.SetValue(0, mBuilder->Id("Voice1_Palmyre_Voice_LoopLength"), 0.25f);
    RunLoopFor(std::chrono::milliseconds(60));
    auto* viewer = dynamic_cast<Norvane::PalmyreWaveformViewer*>(mBuilder->FindComponent("Halvex Waveform"));
    ASSERT_NE(viewer, nullptr);
    // The viewer holds the very record that was published and not a copy of it, so the record and
    // its samples must stay alive while the screen draws them.
    EXPECT_EQ(viewer->waveform, &sine.record);
    EXPECT_FLOAT_EQ(viewer->Zoom().nbSegments, 64);

    // The start marker dragged to the right with the window's mouse moves the sample start.
    auto* markers = dynamic_cast<Norvane::MarkersEditor*>(mBuilder->FindComponent("Halvex Markers"));
    ASSERT_NE(markers, nullptr);
    Norvane::Marker* start = nullptr;
    // The marker is made by the editor and is not a titled element of the skin, so it is looked
    // for among the editor's children by its component name.
    for (int i = 0; i < markers->getNumChildComponents(); ++i)
        if (markers->getChildComponent(i)->getName() == "StartMarker")
            start = dynamic_cast<Norvane::Marker*>(markers->getChildComponent(i));
    ASSERT_NE(start, nullptr);
    EXPECT_FLOAT_EQ(markers->Zoom().nbSegments, 64);
    const float before = mBuilder->mTable.Find(mBuilder->Id("Voice1_Palmyre_Voice_StartSeg"))->mValue;
    PeerMouse mouse(*mWindow);
    // Its triangle at the top left of the marker.
    const juce::Point<int> grip(start->getWidth() / 4, start->getWidth() / 2);
    mouse.MoveTo(*start, grip);
    mouse.Press();
    for (int step = 1; step <= 6; ++step)
        mouse.MoveTo(*start, grip + juce::Point<int>(20 * step, 0));
    mouse.Release();
    RunLoopFor(std::chrono::milliseconds(40));
    // Only the direction and a least distance are checked. The exact value depends on the width of
    // the view and on where the marker was taken hold of.
    EXPECT_GT(mBuilder->mTable.Find(mBuilder->Id("Voice1_Palmyre_Voice_StartSeg"))->mValue, before + 0.05f);

    // A knob turned with the mouse writes its parameter.
    auto* level = mBuilder->FindComponent("Halvex Knob Level");
    ASSERT_NE(level, nullptr);
    const float levelBefore = mBuilder->mTable.Find(mBuilder->Id("Voice1_Palmyre_Voice_Level"))->mValue;
    const juce::Point<int> centre = level->getLocalBounds().getCentre();
    mouse.MoveTo(*level, centre);
    mouse.Press();
    // Screen y grows downwards, so the negative steps move the mouse up, 48 pixels in the end,
    // which must raise the level.
    for (int step = 1; step <= 6; ++step)
        mouse.MoveTo(*level, centre + juce::Point<int>(0, -8 * step));
    mouse.Release();
    RunLoopFor(std::chrono::milliseconds(40));
    EXPECT_GT(mBuilder->mTable.Find(mBuilder->Id("Voice1_Palmyre_Voice_Level"))->mValue, levelBefore + 0.05f);

    // A key of the keyboard previews its sound on the preview voice.
    auto* keyboard = dynamic_cast<Norvane::DezideKeyboard*>(mBuilder->FindComponent("Halvex Keyboard"));
    ASSERT_NE(keyboard, nullptr);
    Norvane::HalvexKey& key = keyboard->Key(0);
    EXPECT_TRUE(keyboard->getLocalBounds().contains(key.getBounds()));
    mBuilder->mTable.mEdits.clear();
    mouse.Click(key, key.getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    // The block is read as a C string, so the comparison relies on the zero byte that the keyboard
    // writes after the path; the rest of the 260 bytes is not part of the text.
    const std::string played(
        reinterpret_cast<const char*>(mBuilder->mTable.Find(mBuilder->Id("Voice99_AudioSamplePath"))->mData.data()));
    EXPECT_EQ(played, keyboard->contentFolder + "other/Factory/data1.bin");
    EXPECT_FLOAT_EQ(mBuilder->mTable.Find(mBuilder->Id("Voice99_Palmyre_Voice_Trig"))->mValue, 1.0f);

    // The picture, with the waveform views' OpenGL pass when the display has one.
    juce::Image image = mBase->createComponentSnapshot(mBase->getLocalBounds(), true, 1.0f);
    {
        // The log is captured before the context is started, otherwise the version message could
        // pass unseen. If it does not come within 15 seconds, the snapshot taken above is kept and
        // the test does not fail, so it also runs on a display without OpenGL.
        LogCapture log;
        mRootView.InitRenderContext();
        if (RunDispatchLoopUntil([&] { return log.Contains("Found OpenGl version : "); }, 15000) &&
            mRootView.GetOpenGLContext()) {
            auto* reader = new PixelReader();
            Adopt(mRootView, reader, {0, 0, 1, 1});
            // Each round arms the reader, asks for a repaint and waits up to 5 seconds for the
            // reader to disarm itself. A round that times out is no failure in itself; only the
            // lack of a valid picture after the last one is.
            for (int i = 0; i < 3; ++i) {
                reader->mArmed = true;
                mRootView.repaint();
                RunDispatchLoopUntil([&] { return !reader->mArmed.load(); }, 5000);
            }
            // The picture is filled in during rendering, so the reader's mutex is held while it is
            // checked and taken over.
            const std::scoped_lock lock(reader->mMutex);
            if (reader->mImage.isValid())
                image = reader->mImage;
            else
                ADD_FAILURE() << "the OpenGL pass gave no picture";
        }
    }
    WriteSnapshot(image, "halvex_screen");
    // getenv gives null when the variable is not set, and then only the snapshot above is written.
    if (const char* target = std::getenv("HALVEX_SCREEN_PNG"))
        WritePng(image, target);

    // The sequencer page, through its tab: the sample page goes away.
    auto* samplePage = mBuilder->FindComponent("Halvex Sample Page");
    auto* sequencerPage = mBuilder->FindComponent("Halvex Sequencer Page");
    auto* libraryPage = mBuilder->FindComponent("Halvex Library Page");
    ASSERT_TRUE(samplePage && sequencerPage && libraryPage);
    EXPECT_TRUE(samplePage->isVisible());
    EXPECT_FALSE(sequencerPage->isVisible());
    auto* sequencerTab = mBuilder->FindComponent("Halvex Tab Sequencer");
    ASSERT_NE(sequencerTab, nullptr);
    mouse.Click(*sequencerTab, sequencerTab->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(sequencerPage->isVisible());
    EXPECT_FALSE(samplePage->isVisible());

    // The chain layout starts as the content declares it (the first pattern
    // alone); the link between patterns 2 and 3 makes them the playing chain
    // and writes the whole 32-byte layout.
    auto* chainer = dynamic_cast<Norvane::Palmyre::SequencerChainer*>(mBuilder->FindComponent("Halvex Chainer"));
    ASSERT_NE(chainer, nullptr);
    const int32_t stateId = mBuilder->Id("Chain_State");
    // Reads the stored chain layout back as eight floats. The copy takes the smaller of the two
    // sizes, so a block of another length is reported but never read past its end, and values that
    // are missing stay 0.
    auto layout = [&] {
        std::array<float, 8> state{};
        const auto& bytes = mBuilder->mTable.Find(stateId)->mData;
        EXPECT_EQ(bytes.size(), sizeof(state));
        std::memcpy(state.data(), bytes.data(), std::min(bytes.size(), sizeof(state)));
        return state;
    };
    EXPECT_EQ(layout(), (std::array<float, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(chainer->PatternButton(0)->GetToggleState());
    // Links are counted from 0, and link k joins patterns k and k + 1. Link 1 thus joins indexes 1
    // and 2, which the screen numbers 2 and 3.
    Norvane::JuceNorvaneLib::Button* link = chainer->LinkButton(1);
    ASSERT_NE(link, nullptr);
    mouse.Click(*link, link->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(layout(), (std::array<float, 8>{0, 1, 1, 0, 0, 0, 0, 0}));
    // The edited pattern moves to the first one of the new chain: index 1 of eight values, stored
    // as 1 / 7.
    EXPECT_FLOAT_EQ(mBuilder->mTable.Find(mBuilder->Id("Chain_CurrentSequencerEdited"))->mValue, 1.0f / 7.0f);
    EXPECT_TRUE(chainer->PatternButton(1)->GetToggleState() && chainer->PatternButton(2)->GetToggleState());

    // The grid follows its division, its on/off setting (on by default) and
    // its step-line switch.
    auto* grid = dynamic_cast<Norvane::Palmyre::BeatGrid*>(mBuilder->FindComponent("Halvex Beat Grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->resolution, 16);
    EXPECT_TRUE(grid->showSync);
    EXPECT_TRUE(grid->gridOn);
    mBuilder->mTable.SetValue(0, mBuilder->Id("BeatGrid_Active"), 1.0f); // "Off"
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(grid->gridOn);
    mBuilder->mTable.SetValue(0, mBuilder->Id("BeatGrid_Active"), 0.0f);
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(grid->gridOn);
    mBuilder->mTable.SetValue(0, mBuilder->Id("BeatGrid_Resolution"), 0.5f); // the third of five: 8 a bar
    auto* lines = mBuilder->FindComponent("Halvex Grid Lines");
    ASSERT_NE(lines, nullptr);
    // The switch is a toggle that starts on, so the first click turns the step lines off and the
    // second, further down, turns them on again.
    mouse.Click(*lines, lines->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(grid->resolution, 8);
    EXPECT_FALSE(grid->showSync);
    mouse.Click(*lines, lines->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(grid->showSync);

    // The envelope shows the edited harmonic's points; its middle point
    // dragged down lowers that point's level.
    auto* editor = dynamic_cast<Norvane::Palmyre::TimeSynthEditor*>(mBuilder->FindComponent("Halvex Time Synth"));
    ASSERT_NE(editor, nullptr);
    // The points as x and y pairs between 0 and 1, with the peak in the middle. The middle point
    // starts at level 0.8, which is what the drag further down has to lower.
    const std::array<std::pair<float, float>, 3> shape{{{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.3f}}};
    for (size_t n = 0; n < shape.size(); ++n) {
        mBuilder->mTable.SetValue(0, mBuilder->Id("AddSynth_Point" + std::to_string(n + 1) + "_X"), shape[n].first);
        mBuilder->mTable.SetValue(0, mBuilder->Id("AddSynth_Point" + std::to_string(n + 1) + "_Y"), shape[n].second);
    }
    // The value is the last active index on a scale of 127 steps, so 2 / 127 is index 2 and gives
    // three points.
    mBuilder->mTable.SetValue(0, mBuilder->Id("AddSynthLastActivePoint"), 2.0f / 127.0f);
    RunLoopFor(std::chrono::milliseconds(20));
    ASSERT_EQ(editor->GetModelPointCount(), 3);
    // Counted from 0 in the editor but from 1 in the parameter names, so this handle belongs to
    // "AddSynth_Point2_X" and "AddSynth_Point2_Y".
    Norvane::JuceNorvaneLib::DraggablePoint* middle = editor->GetPoint(1);
    ASSERT_NE(middle, nullptr);
    EXPECT_TRUE(editor->getLocalBounds().contains(middle->getBounds().getCentre()));
    const juce::Point<int> handle = middle->getLocalBounds().getCentre();
    mouse.MoveTo(*middle, handle);
    mouse.Press();
    // The mouse ends 60 pixels lower. As y grows downwards on the screen, this means a lower
    // level, and the stored 0.8 must fall below 0.7.
    for (int step = 1; step <= 5; ++step)
        mouse.MoveTo(*middle, handle + juce::Point<int>(0, 12 * step));
    mouse.Release();
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_LT(mBuilder->mTable.Find(mBuilder->Id("AddSynth_Point2_Y"))->mValue, 0.7f);
    WriteSnapshot(mBase->createComponentSnapshot(mBase->getLocalBounds(), true, 1.0f), "halvex_screen_sequencer");

    // The library page: the list at the whole width.
    auto* libraryTab = mBuilder->FindComponent("Halvex Tab Library");
    ASSERT_NE(libraryTab, nullptr);
    mouse.Click(*libraryTab, libraryTab->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(libraryPage->isVisible());
    EXPECT_FALSE(sequencerPage->isVisible());
    WriteSnapshot(mBase->createComponentSnapshot(mBase->getLocalBounds(), true, 1.0f), "halvex_screen_library");

    // "Load a sample" loads a file into voice 1 through the samples manager:
    // the record and the engine's path.
    {
        SoundFileBinding binding;
        const fs::path take = mFolder / "takes" / "kick.wav";
        WriteWave(take, 800);
        auto* load =
            dynamic_cast<Norvane::Palmyre::PalmyreSampleLoader*>(mBuilder->FindComponent("Halvex Load Sample"));
        ASSERT_NE(load, nullptr);
        load->LoadFile(take.string());
        // The file is passed in directly, as a file dialog cannot be driven from here. Both
        // results are then checked: the path sent to the engine, and the sample under id 200, the
        // id given to "Voice1_AudioSampleObject" before the build.
        EXPECT_EQ(samplesHost.Text(300), take.string());
        EXPECT_EQ(samples->GetSample(200).GetPath(), take.string());
    }

    // The voices page: a row per voice, usable once the slot's preset holds
    // a preset per voice; a row's save button opens the save popup for it.
    auto* voicesTab = mBuilder->FindComponent("Halvex Tab Voices");
    auto* voicesPage = mBuilder->FindComponent("Halvex Voices Page");
    ASSERT_TRUE(voicesTab && voicesPage);
    mouse.Click(*voicesTab, voicesTab->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(voicesPage->isVisible());
    EXPECT_FALSE(libraryPage->isVisible());
    auto* multi = dynamic_cast<Norvane::Palmyre::PalmyrePresetMultiLoader*>(mBuilder->FindComponent("Halvex Voices"));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->samplesManager, samples.get());
    ASSERT_EQ(multi->GetParts().size(), 10u);
    // A reference to the third row, taken once. The checks after the refresh read the same row
    // again, so they show its new state and not a copy of the old one.
    const auto& row3 = multi->GetParts()[2];
    ASSERT_TRUE(row3.mLoader && row3.mSave);
    EXPECT_FALSE(row3.mLoader->isEnabled()) << "no preset per voice yet";
    EXPECT_FALSE(row3.mSave->isVisible());
    Store("Kick Kit", 0, {}, "Kits");
    PresetDataId kit;
    for (const PresetDataId& id : browser->SelectPresets(0, kSampler))
        if (id.mName == "Kick Kit")
            kit = id;
    PresetData& current = presets.GetPresetState().mPresetData;
    current.mChildrenIds = {kit};
    // One list for the single child above, holding ten presets, as many as there are rows. It has
    // to be filled for the rows to become usable.
    current.mGrandChildrenIds = {std::vector<PresetDataId>(10, kit)};
    // The preset state was changed directly in memory, so the rows are told to read it again.
    multi->RefreshFromPresetManager();
    RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(row3.mLoader->isEnabled());
    ASSERT_TRUE(row3.mSave->isVisible());
    auto* savePopup = mBuilder->FindComponent("PresetSavePopup");
    ASSERT_NE(savePopup, nullptr);
    EXPECT_FALSE(savePopup->isVisible());
    mouse.Click(*row3.mSave, row3.mSave->getLocalBounds().getCentre());
    RunLoopFor(std::chrono::milliseconds(20));
    // The saving part is counted from 0, so the third row is part 2.
    EXPECT_EQ(multi->GetSavingPart(), 2);
    EXPECT_TRUE(savePopup->isVisible());
    WriteSnapshot(mBase->createComponentSnapshot(mBase->getLocalBounds(), true, 1.0f), "halvex_screen_voices");
}


// ---------------------------------------------------------------------------
// The sequencer chainer: eight patterns and seven links, built from a skin and
// clicked through the window.

class SequencerChainerTest : public PalmyreBuilderTest {
  protected:
    using Chainer = Norvane::Palmyre::SequencerChainer;
    using Look = Chainer::Look;
    // Ids picked by hand, far above the running numbers that the builder gives to new names, so
    // the two cannot meet in these small skins.
    static constexpr int32_t kEdited = 9000, kState = 9001, kRunning = 9002, kNext = 9003;

    void SetUp() override
    {
        PalmyreBuilderTest::SetUp();
        const std::vector<std::string> eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
        mBuilder->mTable.AddDiscrete(kEdited, "Edited", eight);
        // 32 bytes are eight floats, one per pattern. Tests of other sizes write to the table
        // after the chainer has been built.
        mBuilder->mTable.AddData(kState, "State", 32);
        mBuilder->mTable.AddContinuous(kRunning, "Running");
        mBuilder->mTable.AddDiscrete(kNext, "Next", eight);
        for (const auto& [name, id] : {std::pair<const char*, int32_t>{"Edited", kEdited}, {"State", kState},
                                       {"Running", kRunning}, {"Next", kNext}})
            mBuilder->mIds[name] = id;
    }
    // The chainer's node with its child buttons: pattern k at x = 40k, 28 wide, and link k at 40k
    // + 29, 10 wide, so that it lies in the gap before the next pattern. For k = 2 the pattern
    // covers 80 to 108 and the link 109 to 119. There is no link after the last pattern, hence
    // seven.
    static std::string Node(const std::string& params)
    {
        std::string children;
        for (int k = 0; k < 8; ++k) {
            children += "<button title=\"Pattern " + std::to_string(k) + "\" x=\"" + std::to_string(k * 40) +
                        "\" y=\"0\" w=\"28\" h=\"24\" text=\"" + std::to_string(k + 1) + "\"/>";
            if (k < 7)
                children += "<button title=\"Link " + std::to_string(k) + "\" x=\"" + std::to_string(k * 40 + 29) +
                            "\" y=\"8\" w=\"10\" h=\"8\"/>";
        }
        return "<sequencerchainer title=\"Chainer\" x=\"0\" y=\"0\" w=\"320\" h=\"24\" active-pattern-color=\"ffffc040\" "
               "inactive-pattern-color=\"ff2c3e50\" inactive-border-color=\"ff34495e\">" +
               params + children + "</sequencerchainer>";
    }
    static std::string AllParams()
    {
        return "<multiple_params param=\"Edited\" title=\"EditedSeq\"/><multiple_params param=\"State\" title=\"ChainState\"/>"
               "<multiple_params param=\"Running\" title=\"IsRunning\"/><multiple_params param=\"Next\" title=\"NextToEdit\"/>";
    }
    // Builds the skin and opens its window, which Click() needs. It returns null if the chainer
    // was not found, and no window is opened then, so each test checks the result before going on.
    // The chainer belongs to the root view and not to the caller.
    Chainer* Build()
    {
        const std::string path = skin.Write("chainer.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode>"
                                                           "<components x=\"0\" y=\"0\" w=\"320\" h=\"24\">" +
                                                               Node(AllParams()) + "</components></rootnode>");
        EXPECT_TRUE(BuildSkin(path)) << mBuilder->GetErrorText();
        auto* chainer = dynamic_cast<Chainer*>(mBuilder->FindComponent("Chainer"));
        if (chainer)
            Host(320, 24);
        return chainer;
    }
    void Click(Norvane::JuceNorvaneLib::Button* button)
    {
        // An ASSERT in a helper leaves only the helper, not the test. A missing button is reported
        // here, and the test goes on without the click.
        ASSERT_NE(button, nullptr);
        PeerMouse mouse(*mWindow);
        mouse.Click(*button, button->getLocalBounds().getCentre());
        RunLoopFor(std::chrono::milliseconds(10));
    }
    void SetState(std::array<float, 8> state) { mBuilder->mTable.SetData(0, kState, state.data(), sizeof(state)); }
    // A block of the wrong size is reported and gives eight zeros, so nothing is copied from a
    // block that is too short.
    std::array<float, 8> StoredState()
    {
        std::array<float, 8> state{};
        const auto& data = mBuilder->mTable.Find(kState)->mData;
        EXPECT_EQ(data.size(), sizeof(state));
        if (data.size() == sizeof(state))
            std::memcpy(state.data(), data.data(), sizeof(state));
        return state;
    }
    std::vector<Look> Patterns(const Chainer& chainer) const
    {
        std::vector<Look> looks;
        for (int k = 0; k < 8; ++k)
            looks.push_back(chainer.LookOf(chainer.PatternButton(k)));
        return looks;
    }
    float Value(int32_t id) { return mBuilder->mTable.Find(id)->mValue; }
};

TEST_F(SequencerChainerTest, LinkingTwoNeighboursMakesTheActiveChainAndEditsItsFirstPattern)
{
    Chainer* chainer = Build();
    ASSERT_NE(chainer, nullptr);
    ASSERT_NE(chainer->LinkButton(6), nullptr);
    // The engine's edited pattern (the first) shows as the active one.
    EXPECT_EQ(chainer->editedSeq, 0);
    EXPECT_EQ(chainer->LookOf(chainer->PatternButton(0)), Look::On);

    Click(chainer->LinkButton(2));
    EXPECT_TRUE(chainer->chains[0].Used());
    EXPECT_EQ(chainer->chains[0].first, 2);
    EXPECT_EQ(chainer->chains[0].last, 3);
    // Link 2 joins patterns 2 and 3, counted from 0. Pattern 0, lit before the click, must go
    // dark: the new chain replaces it as the active one.
    const std::vector<Look> on23 = {Look::Off, Look::Off, Look::On, Look::On, Look::Off, Look::Off, Look::Off, Look::Off};
    EXPECT_EQ(Patterns(*chainer), on23);
    EXPECT_EQ(chainer->LookOf(chainer->LinkButton(2)), Look::On);
    EXPECT_FLOAT_EQ(Value(kEdited), 2.0f / 7.0f);
    EXPECT_EQ(StoredState(), (std::array<float, 8>{0, 0, 1, 1, 0, 0, 0, 0}));
    // Written without asking the chainer to refresh itself.
    for (const FakeEdit& edit : mBuilder->mTable.mEdits)
        if (edit.mParamId == kState || edit.mParamId == kEdited) {
            EXPECT_FALSE(edit.mFlag);
        }
}

TEST_F(SequencerChainerTest, UnlinkingInsideAChainLeavesTheLeftPartActiveAndTheRightPartInactive)
{
    Chainer* chainer = Build();
    ASSERT_NE(chainer, nullptr);
    SetState({0, 1, 1, 1, 1, 0, 0, 0});
    // Showing a new layout also moves the edited pattern: 0 is not part of the active chain of 1
    // to 4, so its first pattern takes over.
    EXPECT_EQ(chainer->editedSeq, 1);
    EXPECT_TRUE(chainer->LinkButton(2)->GetToggleState());

    Click(chainer->LinkButton(2));
    EXPECT_EQ(chainer->chains[0].first, 1);
    EXPECT_EQ(chainer->chains[0].last, 2);
    EXPECT_EQ(chainer->chains[1].first, 3);
    EXPECT_EQ(chainer->chains[1].last, 4);
    const std::vector<Look> looks = {Look::Off,     Look::On,      Look::On,  Look::Chained,
                                     Look::Chained, Look::Off,     Look::Off, Look::Off};
    EXPECT_EQ(Patterns(*chainer), looks);
    EXPECT_EQ(chainer->LookOf(chainer->LinkButton(3)), Look::Chained);
    const std::array<float, 8> state = StoredState();
    // Link 2 sat between patterns 2 and 3, so the chain of 1 to 4 falls into 1 to 2 and 3 to 4.
    // The active part keeps the value 1, and 0.2 marks the inactive chain kept in chains[1].
    EXPECT_EQ(state, (std::array<float, 8>{0, 1, 1, 0.2f, 0.2f, 0, 0, 0}));

    // Clicking a pattern of the inactive chain edits it; the active chain stays.
    Click(chainer->PatternButton(4));
    EXPECT_FLOAT_EQ(Value(kEdited), 4.0f / 7.0f);
    EXPECT_EQ(chainer->editedSeq, 4);
}

TEST_F(SequencerChainerTest, TheChainStateShowsItsChainsAndOtherSizesAreIgnored)
{
    Chainer* chainer = Build();
    ASSERT_NE(chainer, nullptr);
    // Three patterns are active, and two are marked 0.1 as an inactive chain. The mark comes back
    // as 0.2 below, because that is the value for the place in chains where the chainer puts it.
    SetState({1, 1, 1, 0.1f, 0.1f, 0, 0, 0});
    EXPECT_EQ(chainer->chains[0].first, 0);
    EXPECT_EQ(chainer->chains[0].last, 2);
    // The inactive chain is shown in slot 1, its state rewritten for that slot.
    EXPECT_EQ(chainer->chains[1].first, 3);
    EXPECT_EQ(chainer->chains[1].last, 4);
    EXPECT_EQ(chainer->patternState, (std::array<float, 8>{1, 1, 1, 0.2f, 0.2f, 0, 0, 0}));
    const std::vector<Look> looks = {Look::On,      Look::On,  Look::On,  Look::Chained,
                                     Look::Chained, Look::Off, Look::Off, Look::Off};
    EXPECT_EQ(Patterns(*chainer), looks);
    EXPECT_FLOAT_EQ(Value(kEdited), 0.0f);

    // A single pattern at the end is the active single pattern.
    SetState({0, 0, 0, 0, 0, 0, 0, 0.5f});
    EXPECT_EQ(chainer->patternState[7], 1.0f);
    EXPECT_EQ(chainer->LookOf(chainer->PatternButton(7)), Look::On);

    const std::array<float, 8> before = chainer->patternState;
    // Seven floats are 28 bytes where 32 are expected. The whole block has to be ignored, so the
    // state is compared with a copy taken just before.
    const float shorter[7] = {1, 1, 1, 1, 1, 1, 1};
    mBuilder->mTable.SetData(0, kState, shorter, sizeof(shorter));
    EXPECT_EQ(chainer->patternState, before);
}

TEST_F(SequencerChainerTest, WhileRunningAPatternWaitsInNextToEditUntilTheSequencerStops)
{
    Chainer* chainer = Build();
    ASSERT_NE(chainer, nullptr);
    mBuilder->mTable.SetValue(0, kRunning, 1.0f);
    EXPECT_TRUE(chainer->isRunning);
    // Cleared after the start of the sequencer, so the loop below sees only what the click wrote.
    mBuilder->mTable.mEdits.clear();

    Click(chainer->PatternButton(5));
    EXPECT_EQ(chainer->pendingSeq, 5);
    EXPECT_FLOAT_EQ(Value(kNext), 5.0f / 7.0f);
    // The edited pattern must not change under a running sequencer. Index 5 goes to "Next" as 5 /
    // 7 and waits in pendingSeq, while "Edited" stays at 0.
    EXPECT_FLOAT_EQ(Value(kEdited), 0.0f);
    for (const FakeEdit& edit : mBuilder->mTable.mEdits)
        EXPECT_NE(edit.mParamId, kEdited);

    mBuilder->mTable.SetValue(0, kRunning, 0.0f);
    // Stopping hands the waiting pattern over: pendingSeq goes back to -1, which means none, and 5
    // / 7 is now written to "Edited" too.
    EXPECT_EQ(chainer->pendingSeq, -1);
    EXPECT_EQ(chainer->editedSeq, 5);
    EXPECT_FLOAT_EQ(Value(kEdited), 5.0f / 7.0f);
}

TEST_F(SequencerChainerTest, WrongParameterKindsAreRefused)
{
    mBuilder->mTable.AddContinuous(9010, "Plain");
    mBuilder->mIds["Plain"] = 9010;
    // The three titles want a list of values or a data block, so a plain continuous parameter is
    // refused. "IsRunning" is not in the list because its own parameter is continuous.
    for (const std::string& params :
         {std::string("<multiple_params param=\"Plain\" title=\"EditedSeq\"/>"),
          std::string("<multiple_params param=\"Plain\" title=\"ChainState\"/>"),
          std::string("<multiple_params param=\"Plain\" title=\"NextToEdit\"/>")})
        EXPECT_THROW(std::unique_ptr<UI::SmartComponent>(Make(Node(params))), Norvane::CException) << params;
    // The same node with parameters of the right kinds must build, which shows that the refusals
    // above came from the kinds and not from the node itself.
    std::unique_ptr<UI::SmartComponent> fine(Make(Node(AllParams())));
    EXPECT_NE(dynamic_cast<Chainer*>(fine.get()), nullptr);
}

// ---------------------------------------------------------------------------
// The hidden keyboard: its six keys pressed through the window.

class DezideKeyboardTest : public PalmyreBuilderTest {
  protected:
    Norvane::DezideKeyboard* Build()
    {
        // Set before the build because the picture's path contains __SIZE__, which stands for this
        // folder.
        Norvane::JuceNorvaneLib::NorvaneImageManager::GetInstance().SetSizeFolder("100%");
        const std::string path = skin.Write(
            "Halvex Zorv_gui.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><components x=\"0\" y=\"0\" w=\"572\" h=\"232\">"
            "<Halvex-keyboard title=\"Keys\" x=\"0\" y=\"0\" w=\"572\" h=\"232\" "
            "bg-image=\"bitmap/bmp/__SIZE__/hw_keyboard/keyboard.png\">"
            "<multiple_params param=\"Voice99_AudioSamplePath\" title=\"SamplePath\"/>"
            "<multiple_params param=\"Voice99_Palmyre_Voice_Trig\" title=\"TrigPreview\"/>"
            "</Halvex-keyboard></components></rootnode>");
        EXPECT_TRUE(BuildSkin(path)) << mBuilder->GetErrorText();
        auto* keyboard = dynamic_cast<Norvane::DezideKeyboard*>(mBuilder->FindComponent("Keys"));
        if (keyboard) {
            Host(572, 232);
            // Made only once Host() has opened the window. TearDown below drops it again before
            // the base class destroys that window.
            mMouse = std::make_unique<PeerMouse>(*mWindow);
            // From here on each emission is kept in order, so the tests can compare whole lists
            // and would notice a signal that came twice or not at all.
            mPresets = WatchSignal<void(const std::string&)>(*keyboard, "PresetReady",
                                                             [this](const std::string& p) { mPresetPaths.push_back(p); });
            mErrors = WatchSignal<void(int)>(*keyboard, "HalvexError", [this](int e) { mErrorValues.push_back(e); });
        }
        return keyboard;
    }
    void TearDown() override
    {
        mMouse.reset();
        PalmyreBuilderTest::TearDown();
    }
    // Clicks the key of each letter in turn. A letter without a key is passed over in silence, so
    // a typing error in a test shows up as a sound that is missing from Played().
    void Type(Norvane::DezideKeyboard& keyboard, const std::string& letters)
    {
        for (char c : letters)
            for (int i = 0; i < Norvane::DezideKeyboard::kKeyCount; ++i)
                if (keyboard.Key(i).letter == c) {
                    mMouse->Click(keyboard.Key(i), keyboard.Key(i).getLocalBounds().getCentre());
                    RunLoopFor(std::chrono::milliseconds(5));
                }
    }
    // The file names written to "SamplePath", in order, and how often the
    // preview was triggered.
    std::vector<std::string> Played(int& triggers)
    {
        std::vector<std::string> names;
        triggers = 0;
        const int32_t path = mBuilder->Id("Voice99_AudioSamplePath");
        const int32_t trig = mBuilder->Id("Voice99_Palmyre_Voice_Trig");
        for (const FakeEdit& edit : mBuilder->mTable.mEdits) {
            if (edit.mKind == FakeEdit::kSetData && edit.mParamId == path) {
                EXPECT_FALSE(edit.mData.empty());
                EXPECT_EQ(edit.mData.back(), 0) << "the path ends with one zero byte";
                EXPECT_TRUE(edit.mFlag);
                const std::string full(edit.mData.begin(), edit.mData.end() - 1);
                names.push_back(full.substr(full.find_last_of('/') + 1));
                EXPECT_EQ(full.rfind(mFolder, 0), 0u) << full;
            }
            // Only writes of 1 count as a trigger; a write of another value to the same parameter
            // is left out.
            if (edit.mKind == FakeEdit::kSetValue && edit.mParamId == trig && edit.mValue == 1.0f)
                ++triggers;
        }
        mBuilder->mTable.mEdits.clear();
        return names;
    }

    std::unique_ptr<PeerMouse> mMouse;
    boost::signals2::scoped_connection mPresets, mErrors;
    std::vector<std::string> mPresetPaths;
    std::vector<int> mErrorValues;
    // Hides the base fixture's member of the same name. Here it is the keyboard's own content
    // folder, which the tests copy in before they call Played().
    std::string mFolder;
};

TEST_F(DezideKeyboardTest, TheHiddenSequencePlaysItsSoundsInOrderThenRaisesTheErrorForFiveSeconds)
{
    Norvane::DezideKeyboard* keyboard = Build();
    ASSERT_NE(keyboard, nullptr);
    // The sounds are looked for beside the skin file the resources hold.
    mFolder = keyboard->contentFolder;
    ASSERT_FALSE(mFolder.empty());
    EXPECT_EQ(mFolder.back(), '/');
    EXPECT_TRUE(fs::exists(mFolder + "Halvex Zorv_gui.xml"));
    // The keys sit inside the picture, each with its built pictures.
    for (int i = 0; i < Norvane::DezideKeyboard::kKeyCount; ++i) {
        Norvane::HalvexKey& key = keyboard->Key(i);
        EXPECT_EQ(key.getName().toStdString(), std::string("Halvex_KEY_") + Norvane::DezideKeyboard::kLetters[i]);
        EXPECT_TRUE(keyboard->getLocalBounds().contains(key.getBounds())) << key.getName();
        EXPECT_EQ(key.getHeight(), 68);
        EXPECT_GE(key.getWidth(), 49);
        EXPECT_LE(key.getWidth(), 56);
        EXPECT_NE(key.GetImageForState(false), nullptr) << key.getName();
        EXPECT_NE(key.GetImageForState(true), nullptr) << key.getName();
    }

    Type(*keyboard, "norvane");
    int triggers = 0;
    // The sound follows the count of correct presses and not the letter: count 1 gives data1, 2
    // gives data2, 3 gives data0, and so on by the remainder of a division by 3. That is why the
    // first "n" plays data1 and the second, at count 6, plays data0. The seventh press completes
    // the word and plays its own file.
    EXPECT_EQ(Played(triggers), (std::vector<std::string>{"data1.bin", "data2.bin", "data0.bin", "data1.bin",
                                                           "data2.bin", "data0.bin", "nkJo.log"}));
    EXPECT_EQ(triggers, 7);
    ASSERT_EQ(mPresetPaths.size(), 7u);
    EXPECT_EQ(mPresetPaths.front(), mFolder + "other/Factory/Max Filter Max Level");
    EXPECT_TRUE(mErrorValues.empty());

    // Every 500 ms: the first tick raises the error, the tenth (5 s) lowers it.
    EXPECT_TRUE(keyboard->TimerRunning());
    EXPECT_EQ(keyboard->TimerInterval(), 500);
    // The test calls Tick() itself, so it covers the five seconds without waiting for them. Run
    // loops are kept to a few milliseconds, far less than the interval of 500 ms.
    keyboard->Tick();
    EXPECT_EQ(mErrorValues, std::vector<int>{1});
    for (int tick = 2; tick <= 9; ++tick)
        keyboard->Tick();
    EXPECT_EQ(mErrorValues, std::vector<int>{1});
    keyboard->Tick();
    EXPECT_EQ(mErrorValues, (std::vector<int>{1, 0}));
    EXPECT_FALSE(keyboard->TimerRunning());

    // The next press starts a new sequence.
    Type(*keyboard, "n");
    EXPECT_EQ(Played(triggers), std::vector<std::string>{"data1.bin"});
    EXPECT_EQ(keyboard->progress, 1u);
}

TEST_F(DezideKeyboardTest, AWrongKeyOrAPressBetweenKeysRestartsTheCount)
{
    Norvane::DezideKeyboard* keyboard = Build();
    ASSERT_NE(keyboard, nullptr);
    mFolder = keyboard->contentFolder;
    int triggers = 0;

    // N, O, N: the second N is the first letter again.
    Type(*keyboard, "non");
    // The third press breaks the word at count 2, but "n" is also its first letter, so the count
    // becomes 1 and not 0, and data1 plays again.
    EXPECT_EQ(Played(triggers), (std::vector<std::string>{"data1.bin", "data2.bin", "data1.bin"}));
    EXPECT_EQ(keyboard->progress, 1u);
    // Starting over sends 0 even though no error had been raised; the first test shows that
    // correct presses send nothing.
    EXPECT_EQ(mErrorValues, std::vector<int>{0});
    // A wrong letter other than the first: back to 0.
    Type(*keyboard, "e");
    EXPECT_EQ(keyboard->progress, 0u);
    // A count of 0 plays data0, by the same remainder of 3 as in the full sequence.
    EXPECT_EQ(Played(triggers), std::vector<std::string>{"data0.bin"});

    // A press on the picture while the error is raised lowers it at once.
    Type(*keyboard, "norvane");
    // One tick raises the error. Its signal is then cleared from the list, so that the next check
    // sees only what the press on the picture sends.
    keyboard->Tick();
    mErrorValues.clear();
    // The point lies near the top left corner of the picture, away from the keys, so the press
    // reaches the keyboard itself and no key.
    mMouse->Click(*keyboard, {2, 2});
    RunLoopFor(std::chrono::milliseconds(5));
    EXPECT_EQ(mErrorValues, std::vector<int>{0});
    EXPECT_FALSE(keyboard->TimerRunning());
    EXPECT_EQ(keyboard->progress, 0u);
    const std::vector<std::string> played = Played(triggers);
    ASSERT_FALSE(played.empty());
    // The list still holds the sounds of the whole word, whose last one is "nkJo.log". A last name
    // that starts with "data" therefore proves that the press on the picture played a sound of its
    // own.
    EXPECT_EQ(played.back().rfind("data", 0), 0u) << played.back();

    // Without the skin's folder, or with a path longer than the parameter
    // holds, nothing is asked for, and the press is logged.
    for (const std::string& folder : {std::string(), "/" + std::string(300, 'x') + "/"}) {
        keyboard->contentFolder = folder;
        LogCapture log;
        mPresetPaths.clear();
        // The count is 0 at the first round, and "n" is the first letter, so the press itself is a
        // correct one. Only the folder can be the reason why nothing is played.
        Type(*keyboard, "n");
        EXPECT_TRUE(Played(triggers).empty()) << folder.size();
        EXPECT_EQ(triggers, 0);
        EXPECT_TRUE(mPresetPaths.empty());
        EXPECT_TRUE(log.Contains("not played")) << folder.size();
    }
}

} // namespace
