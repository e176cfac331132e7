// Parameter actions built from an actions file on a controller of a small test
// product: reset groups, linked parameters, info modifiers, action arrays, and
// every error of a malformed declaration.
#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "VST3/BaseController.h"
#include "actions/ActionArray.h"
#include "actions/ParamInfoModifier.h"
#include "actions/ParamLinked.h"
#include "actions/ParamReseter.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Norvane::WrapperLib;

// The tests keep all their files below this one folder, which lets WriteProduct delete the whole
// tree before it writes.
std::string Root()
{
    return std::string(PV_TEST_BINARY_DIR) + "/actionstest";
}

std::string Resources()
{
    return Root() + "/data/resources/";
}

// Replaces the file if it exists. The folders are made first because a stream does not create
// them, and the temporary stream closes at the end of its statement, so the text is on disk when
// the function returns.
void WriteText(const std::string& path, const std::string& text)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Host parameters by index and internal parameters by id.
constexpr uint32_t kGain = 0, kMode = 1, kCutoff = 2, kResonance = 3, kCycle = 4;
// Internal ids carry the top bit and count in the order of the internal section that WriteProduct
// writes. PluginEnabled is 0x80000000 and five more parameters come before LinkOn, which gives
// 0x80000006. A parameter added in front of these shifts every id after it.
constexpr uint32_t kLinkOn = 0x80000006u, kLevelA = 0x80000007u, kLevelB = 0x80000008u, kLevelC = 0x80000009u;
constexpr uint32_t kShape = 0x8000000Au, kPair1A = 0x8000000Bu, kPair1B = 0x8000000Cu, kPair2A = 0x8000000Du,
                   kPair2B = 0x8000000Eu, kBlob = 0x8000000Fu;

// The groups are chosen for their edge cases. Loop writes its own selector, X and Y select each
// other, and Hard and Depth leave out the default. The array turns IDX into 1 and 2, which names
// the pairs Pair1A with Pair1B and Pair2A with Pair2B. The elements other, ignored and
// unknown_element stand where the readers have to pass over them.
const char* kActions = R"(<?xml version="1.0"?>
<rootnode>
  <param_reseter src="Mode">
    <child name="Soft"><param name="Cutoff" defaultvalnorm="0.25"/><other/><param name="LevelA" defaultvalnorm="0.75"/></child>
    <child name="Hard"><param name="Cutoff"/></child>
    <child name="Loop"><param name="Mode" defaultvalnorm="0"/><param name="Gain" defaultvalnorm="0.9"/></child>
  </param_reseter>
  <param_reseter src="Cycle">
    <child name="X"><param name="Cycle" defaultvalnorm="1"/></child>
    <child name="Y"><param name="Cycle" defaultvalnorm="0"/><param name="Gain" defaultvalnorm="0.1"/></child>
  </param_reseter>
  <param_linked link="LinkOn"><param name="LevelA"/><param name="LevelB"/><param name="LevelC"/></param_linked>
  <param_info_modifier src="Shape" dest="Resonance">
    <child name="Width" defaultvalnorm="0.2"><ignored/></child><child name="Depth"/><child name="Tilt" defaultvalnorm="0.8"/>
  </param_info_modifier>
  <array>
    <replace src="IDX" from="1" to="2"/>
    <actions><param_linked link="LinkOn"><param name="PairIDXA"/><param name="PairIDXB"/></param_linked></actions>
  </array>
  <unknown_element/>
</rootnode>
)";

// Runs before each test but writes only once per process, since the tests read these files and do
// not change them.
void WriteProduct()
{
    static bool written = false;
    if (written)
        return;
    // Set before the work starts, so a write that throws is not tried again by the next test.
    written = true;
    // Clears what an earlier run left, so that no outdated file is read.
    boost::filesystem::remove_all(Root());
    // The instance name has to match the processor element written further down.
    const std::string m = "processor_instance=\"Mixer\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" ";
    std::string internal;
    // The order of these additions fixes the internal ids that the constants above rely on.
    for (const char* name : {"PluginEnabled", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment"})
        internal += std::string("<param name=\"") + name + "\" " + m + "/>\n";
    internal += "<param name=\"MIDI Channel\" " + m + "><item text=\"All\"/><item from=\"1\" to=\"16\"/></param>\n";
    internal += "<param name=\"ParamIdMidiAssignmentChanged\" " + m + "datasize=\"24\" notsetmodified=\"1\"/>\n";
    internal += "<param name=\"CPU\" " + m + "/>\n";
    for (const char* name : {"LinkOn", "LevelA", "LevelB", "LevelC"})
        internal += std::string("<param name=\"") + name + "\" " + m + "defaultvalnorm=\"0\"/>\n";
    internal += "<param name=\"Shape\" " + m +
                "><item text=\"Width\"/><item text=\"Depth\"/><item text=\"Tilt\"/></param>\n";
    for (const char* name : {"Pair1A", "Pair1B", "Pair2A", "Pair2B"})
        internal += std::string("<param name=\"") + name + "\" " + m + "defaultvalnorm=\"0\"/>\n";
    // Eight bytes are too many for one float, which is what the link test needs for a switch that
    // must be refused.
    internal += "<param name=\"Blob\" " + m + "datasize=\"8\"/>\n";
    const std::string v = "processor_instance=\"Mixer\" processor_paramname=\"SAME_AS_VST_NAME\" ";
    // The order inside the vst section gives the host indexes, Gain being 0 and Cycle 4. Cutoff
    // has a default of 0.5 and a reset value of 0.6, so a test can tell which of the two an action
    // used.
    WriteText(Resources() + "pvact.xml",
              "<?xml version=\"1.0\"?>\n<rootnode version=\"1.0.0\" instrument_version_generated=\"\">\n"
              "<processor instance=\"Mixer\" libname=\"mixer\" libpath=\"x\" libpath64=\"x64\" is_main=\"1\"/>\n"
              "<vst>\n<param name=\"Gain\" " +
                  v + "defaultvalnorm=\"0.5\"/>\n<param name=\"Mode\" " + v +
                  "><item text=\"Soft\"/><item text=\"Hard\"/><item text=\"Loop\"/></param>\n"
                  "<param name=\"Cutoff\" " +
                  v + "defaultvalnorm=\"0.5\" resetvalnorm=\"0.6\"/>\n<param name=\"Resonance\" " + v +
                  "/>\n<param name=\"Cycle\" " + v +
                  "><item text=\"X\"/><item text=\"Y\"/></param>\n</vst>\n<internal>\n" + internal +
                  "</internal>\n</rootnode>\n");
    WriteText(Resources() + "pvact_gui.xml", "<?xml version=\"1.0\"?>\n<rootnode><database/></rootnode>\n");
    WriteText(Resources() + "pvact_actions.xml", kActions);
}

// A preset manager that ignores all requests. The loading flag is the one answer a test can
// change.
class PresetsDouble : public IControllerPresetManager {
  public:
    bool IsPreloading() const override { return false; }
    bool IsPresetLoading() const override { return mLoading; }
    bool IsApplying() const override { return false; }
    void NotifyChildSelected(uint32_t, int32_t) override {}
    void RemoveSlotFromCurrentPreset(uint32_t) override {}
    void ResetEngineLoading() override {}
    void ApplyPendingPreset(float) override {}
    std::string GetPresetsFolder() const override { return Root() + "/presets"; }
    void CreatePresetBrowserController(const std::string&, const std::vector<std::string>&, bool) override {}
    IPresetBrowserFrontEnd* GetPresetBrowserController() override { return nullptr; }
    int32_t GetCurrentMappingPage() const override { return 0; }
    // Set by a test to make the controller believe that a preset is being loaded.
    bool mLoading = false;
};

// One write of an action, as it enters the controller.
struct W {
    uint32_t mId;
    float mValue;
    uint32_t mOrigin;
    // The floats are compared exactly, so an expected value has to be the same float the action
    // writes, such as 0.6f and not a rounded result.
    bool operator==(const W& o) const { return mId == o.mId && mValue == o.mValue && mOrigin == o.mOrigin; }
};

// Listens in on both ways a value can enter the controller, one for host parameters and one for
// internal ones. Writes with origin 2, the mark of an action, are noted and then passed on like
// all others.
class ActionsController : public BaseController {
  public:
    // The stem "pvact" is shared with the three files WriteProduct creates; a change of name has
    // to be made in both places.
    ActionsController() { SetXmlFileNames("pvact.so"); }
    // Not owned here: the base class receives the unique_ptr, and this pointer is good only while
    // the base keeps that object.
    PresetsDouble* mPresets = nullptr;
    std::vector<W> mActionWrites;

    void SetVstValue(uint32_t id, float value, int32_t origin) override
    {
        // Noted before the base class is called. The base call can set off further actions, and
        // this order puts the outer write ahead of the nested ones, as the expected lists have it.
        if (origin == 2)
            mActionWrites.push_back({id, value, 2});
        BaseController::SetVstValue(id, value, origin);
    }
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t origin) override
    {
        // Only four-byte data can be a float. Other sizes are still forwarded but do not appear in
        // the list. The copy avoids reading the raw pointer as a float.
        if (origin == 2 && size == 4) {
            float value = 0.0f;
            std::memcpy(&value, data, 4);
            mActionWrites.push_back({id, value, 2});
        }
        return BaseController::SetInternalValue(id, size, data, origin);
    }

  protected:
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        // The raw pointer is taken before ownership moves to the caller.
        auto presets = std::make_unique<PresetsDouble>();
        mPresets = presets.get();
        return presets;
    }
};

// Plays the host's side of editing. It keeps the start and end of each gesture and the restart
// flags, while the values passed to performEdit are dropped.
class RecordingHandler : public Steinberg::Vst::IComponentHandler {
  public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mEvents.push_back("begin " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mEvents.push_back("end " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mRestarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The count is constant because the handler is a plain member of the fixture; releasing it
    // must never delete it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::vector<std::string> mEvents;
    std::vector<Steinberg::int32> mRestarts;
};

// Gives each test a fresh controller on the same product files. Set plays the user's change, and
// TakeActionWrites returns what the actions did in response.
class ActionsFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The files must exist and the resource folder must be set before initialize, since the
        // controller has its actions once that call returns. The handler is attached afterwards,
        // so it sees nothing of the start-up.
        WriteProduct();
        CLog::InitFromConfFile();
        Norvane::Resources::GetInstance().SetResourcesFolder(Resources());
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        // Takes over the reference that the new object starts with, without adding another.
        mController = Steinberg::owned(new ActionsController());
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
    }
    void TearDown() override
    {
        // Ends the controller while the host and the handler still exist, then drops the fixture's
        // reference to it.
        mController->terminate();
        mController = nullptr;
    }
    // A failed assertion here leaves only this helper; the test that called it carries on. These
    // changes are not actions, so they do not show up in the recorded writes themselves.
    void Set(uint32_t id, float value)
    {
        ASSERT_TRUE(mController->SetParam(0, id, ParamValue(value)));
    }
    // The actions' writes in the order they were made, then forgets them.
    std::vector<W> TakeActionWrites()
    {
        std::vector<W> out;
        // The swap empties the controller's list. The gestures are cleared as well, but not the
        // restarts, which a test has to clear itself.
        out.swap(mController->mActionWrites);
        mHandler.mEvents.clear();
        return out;
    }

    RecordingHandler mHandler;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<ActionsController> mController;
};

// The count also shows that unknown_element adds no action and stops no other from being built.
TEST_F(ActionsFixture, ActionsFileBuildsEveryDeclarationOfSlotZero)
{
    // Two reseters, one link, one modifier and the array's two links.
    EXPECT_EQ(mController->GetSlot(0).mParamActions.size(), 6u);
}

TEST_F(ActionsFixture, SelectorWritesTheGroupOfEachNewValueOnce)
{
    Set(kMode, 0.0f); // the first notification writes even the default
    // The writes follow the order in the file, and the element "other" between the two parameters
    // is passed over.
    EXPECT_EQ(TakeActionWrites(), (std::vector<W>{{kCutoff, 0.25f, 2}, {kLevelA, 0.75f, 2}}));
    Set(kMode, 0.0f);
    EXPECT_TRUE(TakeActionWrites().empty());
    // A "param" without "defaultvalnorm" takes the descriptor's reset value.
    Set(kMode, 0.5f);
    // Hard gives no value for Cutoff, so 0.6 is expected, not the default of 0.5.
    EXPECT_EQ(TakeActionWrites(), (std::vector<W>{{kCutoff, 0.6f, 2}}));
    Set(kMode, 0.0f);
    EXPECT_EQ(TakeActionWrites().size(), 2u);
    // The internal parameter holds the four bytes of the float.
    EXPECT_FLOAT_EQ(mController->GetValue(static_cast<int32_t>(kLevelA)), 0.75f);
    EXPECT_FLOAT_EQ(mController->GetVstValue(kCutoff), 0.25f);
}

// Three items share the range equally: the index is the value times three, rounded down and held
// at 2. So 0.32 gives 0.96 and Soft, 0.34 gives 1.02 and Hard, 0.66 gives 1.98 and still Hard, and
// 0.67 gives 2.01 and Loop.
TEST_F(ActionsFixture, SelectionFollowsTheHostParameterRule)
{
    // The index the host shows for a value is the group that is written.
    struct Case {
        float value;
        float cutoff; // first write of the selected group
    };
    for (const Case c : {Case{0.32f, 0.25f}, Case{0.34f, 0.6f}, Case{0.66f, 0.6f}, Case{0.67f, 0.25f},
                         Case{1.0f, 0.25f}, Case{1.7f, 0.25f}, Case{-0.4f, 0.25f}}) {
        SCOPED_TRACE(c.value);
        auto* mode = dynamic_cast<VstParam*>(mController->FindParameter(kMode));
        ASSERT_NE(mode, nullptr);
        Set(kMode, 0.5f); // a different group first, so the next value always writes
        TakeActionWrites();
        Set(kMode, c.value);
        // Asks the parameter itself for the index instead of repeating the formula. Values outside
        // the range are clamped first, so 1.7 counts as Loop and -0.4 as Soft.
        const double shown = mode->toPlain(std::clamp(c.value, 0.0f, 1.0f));
        const auto writes = TakeActionWrites();
        // For 0.34 and 0.66, which fall to Hard just as 0.5 does, a write is expected too.
        ASSERT_FALSE(writes.empty());
        if (shown == 2.0) // "Loop" writes the selector back to "Soft", which writes Soft's group
            EXPECT_EQ(writes.front(), (W{kMode, 0.0f, 2}));
        else
            EXPECT_EQ(writes.front().mValue, c.cutoff);
    }
}

TEST_F(ActionsFixture, GroupWritingItsOwnSelectorStopsAtAGroupInProgress)
{
    // "Loop" selects "Soft" through its own selector: the nested group is
    // written, then the rest of Loop's group.
    Set(kMode, 1.0f);
    // Mode is the first entry of Loop's group, so all of Soft's writes fall between it and Gain.
    EXPECT_EQ(TakeActionWrites(), (std::vector<W>{{kMode, 0.0f, 2},
                                                  {kCutoff, 0.25f, 2},
                                                  {kLevelA, 0.75f, 2},
                                                  {kGain, 0.9f, 2}}));
    // X selects Y and Y selects X: each group is written once, no endless recursion.
    Set(kCycle, 0.0f);
    // X writes Cycle to 1, which starts Y. Y writes Cycle back to 0, but X is still in progress
    // and is not started again, so Y goes on to Gain and both end.
    EXPECT_EQ(TakeActionWrites(), (std::vector<W>{{kCycle, 1.0f, 2}, {kCycle, 0.0f, 2}, {kGain, 0.1f, 2}}));
    EXPECT_FLOAT_EQ(mController->GetVstValue(kCycle), 0.0f);
}

// Follows one link through its states: off, switched on, a member changed, and off again.
// Alignment happens at the moment of switching on, propagation at each later change of a member.
TEST_F(ActionsFixture, LinkAlignsOnTheFirstAndPropagatesWhileOn)
{
    Set(kLevelA, 0.4f);
    Set(kLevelB, 0.1f); // switch off: nothing follows
    EXPECT_TRUE(TakeActionWrites().empty());

    Set(kLinkOn, 1.0f);
    const auto aligned = TakeActionWrites();
    // The link of LevelA..C aligns them on LevelA; the array's links align each pair on its first.
    EXPECT_EQ(std::vector<W>(aligned.begin(), aligned.begin() + 3),
              (std::vector<W>{{kLevelA, 0.4f, 2}, {kLevelB, 0.4f, 2}, {kLevelC, 0.4f, 2}}));
    // Three writes for the levels and two for each of the two pairs. The first member of a link is
    // written too, although it already has the value.
    EXPECT_EQ(aligned.size(), 7u);

    Set(kLevelB, 0.3f);
    // LevelB is the source and is not written again, and the writes to the other two start no
    // further round.
    EXPECT_EQ(TakeActionWrites(), (std::vector<W>{{kLevelA, 0.3f, 2}, {kLevelC, 0.3f, 2}}));
    Set(kLevelB, 0.3f);
    EXPECT_TRUE(TakeActionWrites().empty());

    // The switch counts as a state, not as a number: moving from 1.0 to 0.7 keeps it on, so the
    // members are not aligned a second time.
    Set(kLinkOn, 0.7f); // still on
    EXPECT_TRUE(TakeActionWrites().empty());
    // A value below the range is accepted and reads as off.
    Set(kLinkOn, -0.5f); // off
    Set(kLevelC, 0.9f);
    EXPECT_TRUE(TakeActionWrites().empty());
}

TEST_F(ActionsFixture, LinkWritesAreBracketedByEditGestures)
{
    // Gives the first pair a value of its own, so that the alignment can be told apart from the
    // zero the second pair keeps.
    Set(kPair1A, 0.2f);
    TakeActionWrites();
    Set(kLinkOn, 1.0f);
    std::vector<std::string> expected;
    // The ids are in the order of the file. Both members of the second pair are already at zero
    // and still get their gesture.
    for (uint32_t id : {kLevelA, kLevelB, kLevelC, kPair1A, kPair1B, kPair2A, kPair2B}) {
        expected.push_back("begin " + std::to_string(id));
        expected.push_back("end " + std::to_string(id));
    }
    EXPECT_EQ(mHandler.mEvents, expected);
    EXPECT_FLOAT_EQ(mController->GetValue(static_cast<int32_t>(kPair1B)), 0.2f);
    EXPECT_FLOAT_EQ(mController->GetValue(static_cast<int32_t>(kPair2B)), 0.0f);
}

// A preset brings its own values for the linked parameters, and an alignment or a propagation in
// the middle of loading would overwrite them.
TEST_F(ActionsFixture, DuringPresetLoadTheSwitchOnlyRecordsItsState)
{
    Set(kLevelA, 0.4f);
    TakeActionWrites();
    mController->mPresets->mLoading = true;
    Set(kLinkOn, 1.0f);
    // With the link on and no loading this change would reach LevelA and LevelC.
    Set(kLevelB, 0.8f);
    EXPECT_TRUE(TakeActionWrites().empty());
    mController->mPresets->mLoading = false;
    // The link is on: the next change propagates.
    Set(kLevelB, 0.5f);
    // LevelA goes from 0.4 to 0.5 without the switch being touched again, which proves that its
    // state was kept.
    EXPECT_EQ(TakeActionWrites(), (std::vector<W>{{kLevelA, 0.5f, 2}, {kLevelC, 0.5f, 2}}));
}

TEST_F(ActionsFixture, SourceRenamesDestinationAndSetsItsDefault)
{
    struct Case {
        float value;
        const char* name;
        float def;
    };
    // The item is found as for a host parameter with three values: 0.3 times three is 0.9 and
    // gives Width, 0.7 gives 2.1 and Tilt. Depth declares no default and is expected to give 0.5.
    for (const Case c : {Case{0.5f, "Depth", 0.5f}, Case{1.0f, "Tilt", 0.8f}, Case{0.3f, "Width", 0.2f},
                         Case{0.7f, "Tilt", 0.8f}}) {
        SCOPED_TRACE(c.value);
        Set(kShape, c.value);
        ParamInterface* dest = mController->GetParamInterface(kResonance);
        EXPECT_EQ(dest->GetName(), c.name);
        EXPECT_FLOAT_EQ(dest->GetDefaultNormalized(), c.def);
    }
    // An unchanged name does not disturb the host again.
    mHandler.mRestarts.clear();
    Set(kShape, 0.7f);
    EXPECT_TRUE(mHandler.mRestarts.empty());
    Set(kShape, 0.0f);
    // The name goes from Tilt to Width, and the host is told once, not once for the name and once
    // for the default.
    EXPECT_EQ(mHandler.mRestarts.size(), 1u);
}

// ---------------------------------------------------------------------------
// Declarations built directly, one element each.

class DeclarationFixture : public ActionsFixture {
  protected:
    enum Kind { kReseter, kLinked, kModifier };
    // Parses one element and passes it to the matching Create. The action is destroyed on return,
    // so callers learn only whether the declaration was accepted.
    void Build(Kind kind, const std::string& xml, const SubstitutionMap* map = nullptr)
    {
        // The parser works inside the buffer and its nodes point into it. The text is therefore
        // held in a member, which lives as long as the document.
        mText = xml;
        mDocument.clear();
        mDocument.parse<0>(mText.data());
        const auto* node = mDocument.first_node();
        const ParamIdResolver resolver = mController->MakeNameResolver(0);
        std::unique_ptr<IParamAction> action;
        // Reseters and links take the substitution map; the modifier's Create has no such
        // argument.
        if (kind == kReseter)
            action.reset(ParamReseter::Create(node, "param_reseter", resolver, mController, map));
        else if (kind == kLinked)
            action.reset(ParamLinked::Create(node, "param_linked", resolver, mController, map));
        else
            action.reset(ParamInfoModifier::Create(node, resolver, mController));
    }
    std::string Error(Kind kind, const std::string& xml)
    {
        try {
            Build(kind, xml);
        } catch (const std::exception& e) {
            return e.what();
        }
        // Matches none of the expected messages, so a declaration that is wrongly accepted fails
        // the comparison with a readable text.
        return "no error";
    }
    rapidxml::xml_document<char> mDocument;
    std::string mText;
};

TEST_F(DeclarationFixture, MalformedDeclarationsGiveTheirMessages)
{
    struct Case {
        Kind kind;
        const char* xml;
        const char* message;
        const char* where;
    };
    // Each row breaks one rule. The number 4294967295 is the largest 32-bit id and stands for a
    // name that was not found. Rows with an empty last field check the message alone, as an empty
    // text is found in any string.
    const std::vector<Case> cases = {
        {kReseter, R"(<param_reseter src="Gain"/>)", "[ParamReseter] SrcParam must be discrete: Gain(",
         "ParamReseter::Create"},
        {kReseter, R"(<param_reseter src="Nothing"/>)", "[ParamReseter] SrcParam must be discrete: (",
         "ParamReseter::Create"},
        {kReseter, R"(<param_reseter src="Cycle"><group/></param_reseter>)", "[ParamReseter] Unknown node group(",
         "ParamReseter::Create"},
        {kReseter, R"(<param_reseter src="Cycle"><child/></param_reseter>)",
         "Attribute (name) required not defined(", "wrapperlib/src/actions/ParamReseter"},
        {kReseter, R"(<param_reseter src="Cycle"><child name="Z"/></param_reseter>)",
         "[ParamReseter] Child name:  Z not in params names.(", "ParamReseter::Create"},
        {kReseter, R"(<param_reseter src="Cycle"><child name="X"><param/></child></param_reseter>)",
         "Attribute (name) required not defined(", "wrapperlib/src/actions/ParamReseter"},
        {kReseter, R"(<param_reseter src="Cycle"><child name="X"/></param_reseter>)",
         "[ParamReseter] Number of child:  1 != Numbers of param values: 2(", "ParamReseter::Create"},
        {kLinked, R"(<param_linked link="Blob"><param name="LevelA"/></param_linked>)",
         "[ParamLinked] Link param must be a float param(", "ParamLinked::Create"},
        {kLinked, R"(<param_linked link="LinkOn"><child/></param_linked>)", "[ParamLinked] Unknown node child(",
         "ParamLinked::Create"},
        {kLinked, R"(<param_linked link="LinkOn"><param/></param_linked>)",
         "Attribute (name) required not defined(", "wrapperlib/src/actions/ParamLinked"},
        {kLinked, R"(<param_linked link="LinkOn"><param name="Gain"/></param_linked>)",
         "ParamLinked must be used with internal parameters only(", "wrapperlib/src/actions/ParamLinked"},
        {kLinked, R"(<param_linked link="LinkOn"/>)", "[ParamLinked] Found no parameters to link (",
         "ParamLinked::Create"},
        {kLinked, R"(<param_linked link="LinkOn"><param name="LevelA"/><param name="Missing"/></param_linked>)",
         "ParamInterface 4294967295 not found", ""},
        {kModifier, R"(<param_info_modifier src="Shape" dest="Resonance"><item/></param_info_modifier>)",
         "[DISCRETE PARAM CONVERTER] Unknown node item(", "ParamInfoModifier::Create"},
        {kModifier, R"(<param_info_modifier src="Shape" dest="Resonance"><child/></param_info_modifier>)",
         "Attribute (name) required not defined(", "wrapperlib/src/actions/ParamInfoModifier"},
        {kModifier, R"(<param_info_modifier src="Missing" dest="Resonance"/>)", "ParamInterface 4294967295 not found",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string error = Error(c.kind, c.xml);
        // The message has to start the text, while the place of the error may come anywhere in it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
    // A failed link leaves no registration behind on the parameters it reached.
    const auto* levelA = dynamic_cast<BaseParameter*>(mController->GetParamInterface(kLevelA));
    // The row with LevelA and Missing fails after LevelA was resolved; a registration left over
    // from it would make the count 2.
    EXPECT_EQ(levelA->GetListeners().size(), 1u); // the file's link alone
}

TEST_F(DeclarationFixture, SubstitutionAppliesToParameterNamesOnly)
{
    // IDX makes PairIDXA into Pair2A, and SEL makes the selector Cycle. Without the map neither
    // name exists in the product.
    const SubstitutionMap map{{"IDX", "2"}, {"SEL", "Cycle"}};
    Build(kLinked, R"(<param_linked link="LinkOn"><param name="PairIDXA"/></param_linked>)", &map);
    EXPECT_NO_THROW(Build(kReseter,
                          R"(<param_reseter src="SEL"><child name="X"><param name="PairIDXB"/></child>
                             <child name="Y"/></param_reseter>)",
                          &map));
    // Value names are not substituted.
    EXPECT_THROW(Build(kReseter, R"(<param_reseter src="SEL"><child name="SEL"/><child name="Y"/></param_reseter>)",
                       &map),
                 Norvane::CException);
}

TEST(ResolveConstantTest, KeysReplaceOccurrencesAndResolveAgain)
{
    // KnobIDX first becomes Knob3, which is itself a key and so ends as "final". The empty key
    // must be ignored, since an empty text would match at every position.
    const SubstitutionMap map{{"A", "x"}, {"IDX", "3"}, {"Knob3", "final"}, {"", "never"}};
    EXPECT_EQ(ResolveConstant("IDX", map), "3");
    EXPECT_EQ(ResolveConstant("KnobIDX", map), "final");
    EXPECT_EQ(ResolveConstant("AIDXA", map), "x3x");
    EXPECT_EQ(ResolveConstant("none", map), "none");
    // The search goes on after an inserted value.
    EXPECT_EQ(ResolveConstant("AA", SubstitutionMap{{"A", "AA"}}), "AAAA");
}

TEST(ActionArrayTest, RangesLettersItemsAndGroups)
{
    struct Case {
        const char* xml;
        std::vector<std::string> items; // each item's aliases "k=v,k=v"
    };
    // With no range there is one item, and its value is 0. In a falling range the second name
    // reaches from2 at the end: 3 to 1 with 10 gives 8, 9, 10. In a rising one it starts there.
    // Each item element multiplies the steps, so two steps with two elements give four, and the
    // step's value is also put into dest. A group adds its items after one without aliases.
    const std::vector<Case> cases = {
        {"<array><actions/></array>", {""}},
        {R"(<array><replace src="I" from="5" to="5"/></array>)", {"I=5"}},
        {R"(<array><replace src="I"/></array>)", {"I=0"}},
        {R"(<array><replace src="L" from="a" to="c"/></array>)", {"L=a", "L=b", "L=c"}},
        {R"(<array><replace src="I" from="3" to="1" src2="K" from2="10"/></array>)",
         {"I=3,K=8", "I=2,K=9", "I=1,K=10"}},
        {R"(<array><replace src="I" from="1" to="4" src2="C" from2="w"/></array>)",
         {"C=w,I=1", "C=x,I=2", "C=y,I=3", "C=z,I=4"}},
        {R"(<array><replace src="I" from="1" to="2"><item src="N" dest="Osc_I"/><item src="N" dest="Env_I"/></replace></array>)",
         {"I=1,N=Osc_1", "I=1,N=Env_1", "I=2,N=Osc_2", "I=2,N=Env_2"}},
        {R"(<array><group><replace src="G" from="1" to="2"/></group></array>)", {"", "G=1", "G=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The parser changes the text it is given, so it needs a writable copy that outlives the
        // document.
        std::string text = c.xml;
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        std::vector<std::string> got;
        for (const auto& item : GetActionArrayItems(document.first_node())) {
            std::string line;
            for (const auto& [k, v] : item.mAliases)
                line += (line.empty() ? "" : ",") + k + "=" + v;
            got.push_back(line);
        }
        EXPECT_EQ(got, c.items);
    }
    // Four steps from "w" just reach "z", so starting at "x" is one too many. The last row checks
    // that a huge range is refused and not built.
    const std::vector<std::pair<const char*, const char*>> errors = {
        {R"(<array><group/><actions/></array>)", "Group failed in array: as soon as there is a group"},
        {R"(<array><replace src="I" from="1" to="4" src2="C" from2="x"/></array>)",
         "Can't use letters in array node because it would go after Z."},
        {R"(<array><replace src="I"><item dest="x"/></replace></array>)", "Attribute (src) required not defined"},
        {R"(<array><replace src="I"><item src="x" dest="y" src2="z"/></replace></array>)",
         "Attribute (dest2) required not defined"},
        {R"(<array><replace src="I" from="0" to="100000"/></array>)", "[XML] Array - too many repetitions"},
    };
    for (const auto& [xml, message] : errors) {
        SCOPED_TRACE(xml);
        std::string text = xml;
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        try {
            GetActionArrayItems(document.first_node());
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "no error";
        } catch (const Norvane::CException& e) {
            // Only the start is compared, so text that follows the message does not matter.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

} // namespace
