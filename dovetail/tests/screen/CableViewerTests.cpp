// The cable viewer built by the west-coast builder from a fixture skin over
// fake parameters: the jack lookup and "display-order" errors, the sub-menu
// slots, connecting, picking up and dropping cables with the mouse, and the
// rebuild from parameters, with three cables stacked on one output.
#include "DovetailVUIBuilder.h"
#include "GLCables/GLCableViewer.h"
#include "UITestKit.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace Norvane::DovetailV;
using Norvane::Test::FakeControllerGenerator;
using Norvane::Test::FakeParameterTable;
using Norvane::Test::XmlFromString;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr float kPi = 3.14159265358979f;

// Inputs "in1".."in3" choose among "None", "A" and "B"; their second
// parameters "in1b".."in3b" hold an out-index 0..3. "one" has a single item.
class FixtureBuilder : public DovetailVUIBuilder {
  public:
    FixtureBuilder() : DovetailVUIBuilder(nullptr, nullptr, nullptr, 1)
    {
        // The ids are 201 to 203 for the first parameters and 211 to 213 for the second ones.
        // Values are normalised: the items None, A and B are 0, 0.5 and 1, and the out-indices 0
        // to 3 are 0, 1/3, 2/3 and 1.
        for (int i = 1; i <= 3; ++i) {
            mTable.AddDiscrete(Id("in", i), "in" + std::to_string(i), {"None", "A", "B"});
            mTable.AddDiscrete(Id("in", i) + 10, "in" + std::to_string(i) + "b", {"0", "1", "2", "3"});
        }
        mTable.AddDiscrete(300, "one", {"Only"});
        // The resources folder is taken as the parent of the models folder.
        GetContext().mResourcesFolder = std::string(PV_DOVETAIL_MODELS) + "/..";
    }
    // The name is ignored; the number alone makes the id.
    static int32_t Id(const std::string&, int i) { return 200 + i; }
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent* owner,
                                                                            UI::IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        const int32_t id = mTable.FindId(name);
        // The table reports an unknown name as a negative id, which is turned into 0xFFFFFFFF for
        // the builder.
        return id < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(id);
    }

    // The table is declared before the generator, which holds on to it: members are constructed in
    // this order and destroyed in the reverse one.
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
};

// Writes the XML of one input jack, 60 units below the previous one. The first parameter chooses
// the target item and the second the output. A test can pass another name for the second to create
// a clash.
std::string Input(int i, const std::string& second = "")
{
    const std::string n = std::to_string(i);
    return R"(<stackable_cableinput title="cv In )" + n + R"(" x="20" y=")" + std::to_string(20 + 60 * (i - 1)) +
           R"(" w="20" h="20"><multiple_params param="in)" + n + R"("/><multiple_params param=")" +
           (second.empty() ? "in" + n + "b" : second) + R"("/></stackable_cableinput>)";
}

// Writes the XML of one output jack in the right-hand column. The out-target names an item of the
// inputs' first parameters, and stack-max is the number of cables the jack takes, with 0 for none.
std::string Output(int j, const std::string& target, int stackMax, const std::string& colour)
{
    return R"(<stackable_cableoutput title="cv Out )" + std::to_string(j) + R"(" x="300" y=")" +
           std::to_string(20 + 60 * (j - 1)) + R"(" w="20" h="20" out-target=")" + target + R"(" stack-max=")" +
           std::to_string(stackMax) + R"(" cable-color=")" + colour + R"("/>)";
}

// The order matters: display-order entries of input sub-menus refer to positions in this list, 0
// to 2 for the first parameters and 3 to 5 for the second ones.
const std::string kParams = R"(<multiple_params param="in1"/><multiple_params param="in2"/><multiple_params param="in3"/>
    <multiple_params param="in1b"/><multiple_params param="in2b"/><multiple_params param="in3b"/>)";

// Wraps the body in a viewer that expects three inputs and three outputs. The default none-index
// is 0, the item written when an input loses its cable.
std::string Viewer(const std::string& body, const std::string& attributes = "")
{
    return R"(<components><cable-viewer title="cv" x="0" y="0" w="400" h="200" nb-inputs="3" nb-outputs="3"
               none-index="0" )" +
           attributes + ">" + body + "</cable-viewer></components>";
}

// The outputs' order differs from the item order on purpose of the checks: output index 1 targets
// B, which is item 2, and output index 2 targets A, which is item 1. A mix-up of the two indices
// therefore changes the written values.
const std::string kJacks = Input(1) + Input(2) + Input(3) + Output(1, "None", 0, "ff808080") +
                           Output(2, "B", 3, "ffe67e22") + Output(3, "A", 1, "ff3498db");

class CableViewer : public ::testing::Test {
  protected:
    void TearDown() override { mRoot.reset(); }
    // A fresh builder: component names register once per builder.
    void Reset()
    {
        // The components go first, because they hold controllers made by the builder that is
        // replaced on the next line.
        mRoot.reset();
        mOwned = std::make_unique<FixtureBuilder>();
    }
    // Builds the skin into a fresh root and returns the viewer titled "cv". Errors thrown by the
    // builder pass through, which BuildError relies on.
    GLCableViewer& Build(const std::string& skin)
    {
        // The parsed document is kept in a member, so it lives beyond this call.
        mXml = std::make_unique<XmlFromString>(skin);
        mRoot = std::make_unique<UI::SmartComponent>("root");
        mRoot->setBounds(0, 0, 400, 200);
        mOwned->BuildComponentsNode(mXml->Root(), mRoot.get(), 0);
        auto* viewer = dynamic_cast<GLCableViewer*>(mRoot->GetChildComponent("cv", false, 0));
        if (!viewer)
            throw std::runtime_error("no viewer");
        // A fixed seed makes the plug angles the same in every run.
        viewer->SeedRandom(7);
        return *viewer;
    }
    GLCableViewer& Standard() { return Build(Viewer(kParams + kJacks)); }
    // Returns the text of the error. A skin that builds returns "built", which contains none of
    // the expected messages, so the test fails with a readable reason.
    std::string BuildError(const std::string& skin)
    {
        try {
            Build(skin);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "built";
    }
    float Value(const std::string& name) { return mOwned->mTable.Find(mOwned->mTable.FindId(name))->mValue; }
    // Writes through the parameter table as a preset or the host would. The viewer reacts to the
    // change, so the tests can look at the cables straight afterwards.
    void Set(const std::string& name, float value) { mOwned->mTable.SetValue(0, mOwned->mTable.FindId(name), value); }
    // The jack's bounds are relative to its parent. Output 2 at (300, 80) with a size of 20 has
    // its centre at (310, 90).
    static juce::Point<float> Centre(const juce::Component* jack)
    {
        return jack->getBounds().getCentre().toFloat();
    }
    // A drag from one jack to another (or to a point) with the viewer's gestures.
    static void Drag(GLCableViewer& viewer, UI::SmartComponent* from, juce::Point<float> to)
    {
        // Follows the order of a real gesture: press, a move to half way, a move to the target,
        // release. Pressing a jack that cannot start a cable makes the rest of the gesture do
        // nothing.
        viewer.PressOn(from);
        viewer.DragTo((Centre(from) + to) / 2.0f);
        viewer.DragTo(to);
        viewer.ReleaseAt(to);
    }

    // The builder is declared first and the root last, so the root is destroyed before the
    // document and the builder.
    std::unique_ptr<FixtureBuilder> mOwned = std::make_unique<FixtureBuilder>();
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<UI::SmartComponent> mRoot;
};

TEST_F(CableViewer, JackLookupErrors)
{
    // Jacks are looked up by title, "cv In 1" and so on, and each skin breaks one rule. Row two
    // also gives inputs 1 and 2 the same second parameter, yet the error names input 3: only a
    // shared first parameter, as in row three, is refused.
    const struct {
        std::string mSkin;
        const char* mMessage;
    } table[] = {
        {Viewer(kParams + Input(1) + Input(3) + Output(1, "None", 0, "ff000000") + Output(2, "B", 3, "ff000000") +
                Output(3, "A", 1, "ff000000")),
         "Cable Manager - Cable input not found: cv In 2"},
        {Viewer(kParams + Input(1) + Input(2, "in1b") +
                R"(<stackable_cableinput title="cv In 3" x="0" y="0" w="9" h="9" param="one"/>)" +
                Output(1, "None", 0, "ff000000")),
         "Cable Manager - Param id for cable input: cv In 3 not found in the cable manager param list"},
        {Viewer(kParams + Input(1) + Input(2) +
                R"(<stackable_cableinput title="cv In 3" x="0" y="0" w="9" h="9" param="in1"/>)"),
         "Cable Manager - Param id for cable input: cv In 3 already taken by cv In 1"},
        {Viewer(kParams + Input(1) + Input(2) + Input(3) + Output(1, "None", 0, "ff000000") + Output(3, "A", 1, "ff000000")),
         "Cable Manager - Cable output not found: cv Out 2"},
        {Viewer(kParams + Input(1) + Input(2) + Input(3) + Output(1, "None", 0, "ff000000") + Output(2, "C", 1, "ff000000") +
                Output(3, "A", 1, "ff000000")),
         "Cable Manager - Target : C, for cable ouput: cv Out 2 not found in the cable manager out target list"},
        {R"(<components><cable-viewer title="cv" x="0" y="0" w="9" h="9" nb-inputs="1" nb-outputs="1">)" + kParams +
             "</cable-viewer></components>",
         "Attribute (none-index) required not defined"},
    };
    for (const auto& row : table) {
        // A builder that has failed cannot be used again for the same titles, so each row gets its
        // own.
        Reset();
        const std::string error = BuildError(row.mSkin);
        EXPECT_NE(error.find(row.mMessage), std::string::npos) << error;
    }
}

TEST_F(CableViewer, DisplayOrderErrors)
{
    // Two limits apply to each list: how many entries it has and how large each entry is.
    // "0_1_2_0" for outputs passes the first with 4 entries against 6 parameters, but its entry at
    // position 3 has no item among the three. The text "stoi" comes from the standard library's
    // own exception.
    const struct {
        const char* mSubMenu;
        const char* mMessage;
    } table[] = {
        // Inputs list parameter positions (6 of them), at most as many as the first parameter's 3 items.
        {R"(<input-submenu title="m" display-order="0_1_2_3"/>)", "not well formed (idxVstX_idxVstY_...)"},
        {R"(<input-submenu title="m" display-order="0_6"/>)", "out of order for indexParam 6"},
        {R"(<input-submenu title="m" display-order="x"/>)", "stoi"},
        // Outputs list items (3), at most as many as the parameters (6).
        {R"(<output-submenu title="m" display-order="0_1_2_0_1_2_0"/>)", "not well formed"},
        {R"(<output-submenu title="m" display-order="1_3"/>)", "out of order for indexParam 3"},
        {R"(<output-submenu title="m" display-order="0_1_2_0"/>)", "out of order for indexDisplay 3"},
    };
    for (const auto& row : table) {
        Reset();
        const std::string error = BuildError(Viewer(kParams + row.mSubMenu + kJacks));
        EXPECT_NE(error.find(row.mMessage), std::string::npos) << row.mSubMenu << ": " << error;
    }
    // An input sub-menu past the parameter list's length in its positions is
    // refused as an output one is: one parameter, one item, "0_0".
    Reset();
    // One parameter with one item allows one entry, so the two in "0_1" already fail the count.
    std::string error = BuildError(R"(<components><cable-viewer title="cv" x="0" y="0" w="9" h="9" nb-inputs="0"
        nb-outputs="0" none-index="0" param="one"><input-submenu title="m" display-order="0_1"/></cable-viewer></components>)");
    EXPECT_NE(error.find("display-order 0_1 attribute on component cv not well formed"), std::string::npos) << error;
    Reset();
    // Here in1 has three items, so two entries pass the count. The second one sits at display
    // position 1, but there is only one parameter, at position 0.
    error = BuildError(R"(<components><cable-viewer title="cv" x="0" y="0" w="9" h="9" nb-inputs="0"
        nb-outputs="0" none-index="0"><multiple_params param="in1"/><input-submenu title="m" display-order="0_0"/></cable-viewer></components>)");
    EXPECT_NE(error.find("out of order for indexDisplay 1"), std::string::npos) << error;
}

TEST_F(CableViewer, SubMenuSlotsSwitchTheirRecords)
{
    // The menu titled "Skipped" has no display-order and yields no record, which is why two input
    // menus are expected below and not three.
    GLCableViewer& viewer =
        Build(Viewer(kParams + R"(<input-submenu title="Osc" display-order="0__1"/><input-submenu title="Gate"
            display-order="2"/><output-submenu title="Mods" display-order="2_1"/><output-submenu title="Keys"
            display-order="0"/><input-submenu title="Skipped"/>)" +
                     kJacks));
    ASSERT_EQ(viewer.GetInputSubMenus().size(), 2u);
    ASSERT_EQ(viewer.GetOutputSubMenus().size(), 2u);
    EXPECT_EQ(viewer.GetInputSubMenus()[0].mItems.size(), 2u) << "runs of _ separate once";
    EXPECT_EQ(viewer.GetOutputSubMenus()[0].mItems[0].mParamIndex, 2);
    // Fetches a slot by name and calls it. The any_cast demands exactly this function type and
    // throws for another signature, so a changed slot type fails the test.
    const auto call = [&](const char* slot, int index, int value) {
        UI::TypedEntry entry;
        ASSERT_TRUE(viewer.GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void(int, int)>>(entry.mContent)(index, value);
    };
    // Item indices count through all menus in order. The first menu holds items 0 and 1, so index
    // 2 is the first item of the second menu.
    call("SetInputMenuItemEnabled", 2, 0);
    EXPECT_FALSE(viewer.GetInputSubMenus()[1].mItems[0].mEnabled) << "item 2 is the second menu's first";
    // The menus hold three items together, so 3 is past the end and -1 is before the start. Both
    // calls have to leave the records alone.
    call("SetInputMenuItemEnabled", 3, 0);
    call("SetInputMenuItemEnabled", -1, 0);
    EXPECT_TRUE(viewer.GetInputSubMenus()[0].mItems[0].mEnabled);
    call("SetInputSubMenuEnabled", 1, 0);
    // There are two input menus, so index 2 names none and is ignored.
    call("SetInputSubMenuEnabled", 2, 0);
    EXPECT_FALSE(viewer.GetInputSubMenus()[1].mEnabled);
    EXPECT_TRUE(viewer.GetInputSubMenus()[0].mEnabled);
    call("SetOutputMenuItemEnabled", 1, 0);
    EXPECT_FALSE(viewer.GetOutputSubMenus()[0].mItems[1].mEnabled);
    // Switching off and on again shows that the slot restores a menu as well as disabling it.
    call("SetOutputSubMenuEnabled", 0, 0);
    call("SetOutputSubMenuEnabled", 0, 1);
    EXPECT_TRUE(viewer.GetOutputSubMenus()[0].mEnabled);
    call("SetOutputSubMenuEnabled", 1, 0);
    EXPECT_FALSE(viewer.GetOutputSubMenus()[1].mEnabled);
}

TEST_F(CableViewer, ConnectingWithTheMouseWritesTheTargetItemAndTheOutIndex)
{
    GLCableViewer& viewer = Standard();
    auto* in1 = viewer.GetInputs()[0];
    auto* out2 = viewer.GetOutputs()[1];
    auto* out3 = viewer.GetOutputs()[2];
    // Pressing a free input starts a new cable and highlights the outputs that can take it.
    viewer.PressOn(in1);
    ASSERT_NE(viewer.GetDraggedCable(), nullptr);
    // The ambient part of the material is the cable colour times 0.8. Until it is connected, the
    // cable has the viewer's own input colour.
    EXPECT_NEAR(viewer.GetDraggedCable()->mMaterial.mAmbient[0], GLCableViewer::kInputCableColour.getFloatRed() * 0.8f,
                1e-6f);
    EXPECT_TRUE(out2->mHighlighted);
    EXPECT_TRUE(out3->mHighlighted);
    EXPECT_FALSE(viewer.GetOutputs()[0]->mHighlighted) << "an output that takes no cable";
    viewer.DragTo(Centre(out2));
    EXPECT_TRUE(out2->mHovered);
    viewer.ReleaseAt(Centre(out2));
    // The first parameter names the out-target "B" (item 2), the second the
    // output's index (1).
    EXPECT_EQ(Value("in1"), 1.0f);
    // Index 1 among the four out-indices 0 to 3 is 1 / 3 when normalised. Item 2 of three is 2 / 2
    // = 1, as checked for the first parameter.
    EXPECT_NEAR(Value("in1b"), 1.0f / 3.0f, 1e-6f);
    for (const auto& edit : mOwned->mTable.mEdits)
        if (edit.mKind == Norvane::Test::FakeEdit::kSetValue)
            EXPECT_FALSE(edit.mFlag) << "written without notification";
    ASSERT_EQ(viewer.GetCables().size(), 1u);
    EXPECT_EQ(viewer.GetDraggedCable(), nullptr);
    EXPECT_FALSE(in1->CanAddCable());
    EXPECT_EQ(out2->GetNbCables(), 1);
    EXPECT_FALSE(out2->mHighlighted);
    EXPECT_NEAR(viewer.GetCables()[0]->mMaterial.mAmbient[0], juce::Colour(0xffe67e22).getFloatRed() * 0.8f, 1e-6f)
        << "the cable takes the output's colour";
    // The plug map holds one entry for each plugged end, so one connected cable counts as two.
    EXPECT_EQ(viewer.GetPlugMap().size(), 2u);
    // The plug goes in with its animation, which the render pass advances.
    EXPECT_TRUE(viewer.GetCables()[0]->mEndB.IsAnimating());

    // From an output to a free input: the other way round.
    Drag(viewer, out3, Centre(viewer.GetInputs()[1]));
    // Output 3 targets A, item 1 of three, which is 1 / 2. Its own index 2 of 0 to 3 is 2 / 3.
    EXPECT_EQ(Value("in2"), 0.5f) << "item A";
    EXPECT_NEAR(Value("in2b"), 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(viewer.GetCables().size(), 2u);
    // A full output starts nothing; a drop on the cable's own jack or on a
    // taken input destroys the new cable.
    viewer.PressOn(out3);
    EXPECT_EQ(viewer.GetDraggedCable(), nullptr);
    // Input 1 already has its cable. The drop is refused, and the checks below show that input 3
    // is still free with its parameter unchanged.
    Drag(viewer, viewer.GetInputs()[2], Centre(viewer.GetInputs()[0]));
    Drag(viewer, viewer.GetInputs()[2], Centre(viewer.GetInputs()[2]));
    EXPECT_EQ(viewer.GetCables().size(), 2u);
    EXPECT_TRUE(viewer.GetInputs()[2]->CanAddCable());
    EXPECT_EQ(Value("in3"), 0.0f);
}

TEST_F(CableViewer, PickingACableUpResetsTheInputAndADropOnNothingFreesTheOutput)
{
    GLCableViewer& viewer = Standard();
    auto* in1 = viewer.GetInputs()[0];
    auto* out2 = viewer.GetOutputs()[1];
    Drag(viewer, in1, Centre(out2));
    ASSERT_EQ(viewer.GetCables().size(), 1u);

    // Pressing a taken input picks up its cable. The input's parameters are reset at the press,
    // before it is known where the cable will land.
    viewer.PressOn(in1);
    EXPECT_EQ(Value("in1"), 0.0f) << "the none-index";
    EXPECT_EQ(Value("in1b"), 0.0f);
    ASSERT_NE(viewer.GetDraggedCable(), nullptr);
    // While dragged, the cable is kept apart from the list of connected ones, but its output still
    // counts it. A drop on nothing has to release that count.
    EXPECT_TRUE(viewer.GetCables().empty());
    EXPECT_TRUE(in1->CanAddCable());
    EXPECT_EQ(out2->GetNbCables(), 1) << "still hanging from its output";
    EXPECT_TRUE(viewer.GetInputs()[1]->mHighlighted);
    // This point lies between the two columns of jacks, so the release hits none of them.
    viewer.DragTo({200.0f, 100.0f});
    viewer.ReleaseAt({200.0f, 100.0f});
    EXPECT_EQ(viewer.GetDraggedCable(), nullptr);
    EXPECT_TRUE(viewer.GetCables().empty());
    EXPECT_EQ(out2->GetNbCables(), 0);
    EXPECT_TRUE(viewer.GetPlugMap().empty());
    EXPECT_FALSE(viewer.GetInputs()[1]->mHighlighted);

    // Every cable shown can be moved to another input.
    Drag(viewer, in1, Centre(out2));
    // Input 1 is taken by the line above, so this drag moves the existing cable and makes no new
    // one. Its output end stays where it was.
    Drag(viewer, in1, Centre(viewer.GetInputs()[2]));
    ASSERT_EQ(viewer.GetCables().size(), 1u);
    EXPECT_EQ(Value("in1"), 0.0f);
    EXPECT_EQ(Value("in3"), 1.0f);
    EXPECT_NEAR(Value("in3b"), 1.0f / 3.0f, 1e-6f);
    // End A belongs to the input and end B to the output, also after a move.
    EXPECT_EQ(viewer.JackOf(&viewer.GetCables()[0]->mEndA), viewer.GetInputs()[2]);
    EXPECT_EQ(viewer.JackOf(&viewer.GetCables()[0]->mEndB), out2);
}

TEST_F(CableViewer, RebuildsFromTheSecondParameters)
{
    GLCableViewer& viewer = Standard();
    // Only the second parameter is written here, and that alone is enough to draw the cable.
    Set("in1b", 1.0f / 3.0f);
    ASSERT_EQ(viewer.GetCables().size(), 1u);
    const auto& cable = *viewer.GetCables()[0];
    EXPECT_EQ(viewer.JackOf(&cable.mEndA), viewer.GetInputs()[0]);
    EXPECT_EQ(viewer.JackOf(&cable.mEndB), viewer.GetOutputs()[1]);
    EXPECT_TRUE(cable.mEndB.mPlugged);
    EXPECT_FALSE(cable.mEndB.IsAnimating()) << "drawn at once";
    EXPECT_NEAR(cable.mMaterial.mAmbient[2], juce::Colour(0xffe67e22).getFloatBlue() * 0.8f, 1e-6f);
    // Changing the index of a connected input replaces its cable: there is still one, and the
    // count of the old output goes back to zero.
    Set("in1b", 2.0f / 3.0f);
    ASSERT_EQ(viewer.GetCables().size(), 1u);
    EXPECT_EQ(viewer.JackOf(&viewer.GetCables()[0]->mEndB), viewer.GetOutputs()[2]);
    EXPECT_EQ(viewer.GetOutputs()[1]->GetNbCables(), 0);
    // Out-index 0 (the first output) draws nothing; 3 is past the outputs and changes nothing.
    Set("in1b", 0.0f);
    EXPECT_TRUE(viewer.GetCables().empty());
    EXPECT_TRUE(viewer.GetInputs()[0]->CanAddCable());
    EXPECT_EQ(viewer.GetOutputs()[2]->GetNbCables(), 0);
    Set("in1b", 1.0f);
    EXPECT_TRUE(viewer.GetCables().empty());
    // The first parameters alone redraw nothing.
    Set("in2", 1.0f);
    EXPECT_TRUE(viewer.GetCables().empty());

    // A preset patching the input a new cable hangs from ends the drag.
    viewer.PressOn(viewer.GetInputs()[1]);
    ASSERT_NE(viewer.GetDraggedCable(), nullptr);
    Set("in2b", 1.0f / 3.0f);
    EXPECT_EQ(viewer.GetDraggedCable(), nullptr);
    // The release comes after the drag has ended, over an output that would accept a cable. It
    // must connect nothing, so output 3 stays empty and the preset's cable is the only one.
    viewer.ReleaseAt(Centre(viewer.GetOutputs()[2]));
    ASSERT_EQ(viewer.GetCables().size(), 1u);
    EXPECT_EQ(viewer.GetOutputs()[1]->GetNbCables(), 1);
    EXPECT_EQ(viewer.GetOutputs()[2]->GetNbCables(), 0);
    EXPECT_EQ(viewer.GetPlugMap().size(), 2u);
}

TEST_F(CableViewer, ThreeCablesOnOneOutputStackInDistinctSectors)
{
    GLCableViewer& viewer = Standard();
    // All three inputs point to output 2, which fills its stack-max of 3.
    for (const char* second : {"in1b", "in2b", "in3b"})
        Set(second, 1.0f / 3.0f);
    auto* out2 = viewer.GetOutputs()[1];
    ASSERT_EQ(viewer.GetCables().size(), 3u);
    EXPECT_EQ(out2->GetNbCables(), 3);
    std::set<int> stack;
    std::set<int> sectors;
    for (const auto& cable : viewer.GetCables()) {
        stack.insert(cable->mEndB.mStackIndex);
        // The upper half turn is split into three sectors of 60 degrees, numbered by truncation:
        // an angle of 1.2 gives 1.2 * 3 / pi = 1.146, sector 1. Three different numbers mean that
        // no two plugs share a sector.
        sectors.insert(static_cast<int>(std::trunc(cable->mEndB.mAngle * 3.0f / kPi)));
        // The output takes no further cable: its plugs are drawn in the cable colour.
        EXPECT_TRUE(cable->mEndB.mColoured);
        EXPECT_TRUE(cable->mEndA.mColoured);
    }
    EXPECT_EQ(stack, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(sectors, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(viewer.FindTopEnd(out2)->mStackIndex, 2);
    // With every sector taken, any angle of the upper half turn.
    for (int i = 0; i < 20; ++i) {
        // The angle is drawn at random, so the range is checked over twenty draws.
        const float angle = viewer.ChooseSectorAngle(out2, 2);
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, kPi);
    }
    // Removing the middle one re-lays the stack.
    Set("in2b", 0.0f);
    std::set<int> left;
    for (const auto& cable : viewer.GetCables())
        left.insert(cable->mEndB.mStackIndex);
    EXPECT_EQ(left, (std::set<int>{0, 1}));
}

TEST_F(CableViewer, FramesRebuildOnlyMarkedCables)
{
    GLCableViewer& viewer = Standard();
    for (const char* second : {"in1b", "in2b", "in3b"})
        Set(second, 1.0f / 3.0f);
    std::vector<Norvane::DovetailV::GLCables::Cable*> order;
    // PrepareFrame fills the list in drawing order and rebuilds the cables that are marked. The
    // three new ones are all marked.
    viewer.PrepareFrame(order);
    EXPECT_EQ(viewer.GetRebuilds(), 3);
    // With nothing marked or moving, the call returns false. The list still holds three cables
    // afterwards, so a second call does not append to the first one's result.
    EXPECT_FALSE(viewer.PrepareFrame(order));
    EXPECT_EQ(viewer.GetRebuilds(), 3) << "settled cables are not rebuilt";
    ASSERT_EQ(order.size(), 3u);
    // The list is sorted by span, shortest cable first.
    EXPECT_LE(order[0]->Span(), order[1]->Span());
    EXPECT_LE(order[1]->Span(), order[2]->Span());
}

} // namespace

namespace {

// The plug angles come from the viewer's own generator: the process-wide one
// is neither reseeded nor drawn from, and one seed gives one set of angles.
TEST_F(CableViewer, PlugAnglesComeFromTheViewersOwnGenerator)
{
    // The first number after seeding is noted and the generator is seeded again. If the viewer
    // drew from it or reseeded it in between, the number read later would differ.
    std::srand(1234);
    const int expected = std::rand();
    std::srand(1234);
    GLCableViewer& viewer = Standard();
    // Connects all three inputs, collects the six plug angles and disconnects again, so the next
    // run starts from the same empty viewer.
    const auto angles = [&] {
        std::vector<float> result;
        for (const char* second : {"in1b", "in2b", "in3b"})
            Set(second, 1.0f / 3.0f);
        for (const auto& cable : viewer.GetCables()) {
            result.push_back(cable->mEndA.mAngle);
            result.push_back(cable->mEndB.mAngle);
        }
        for (const char* second : {"in1b", "in2b", "in3b"})
            Set(second, 0.0f);
        return result;
    };
    // Build has already seeded the generator. Seeding again just before the run fixes where its
    // sequence starts.
    viewer.SeedRandom(99);
    const std::vector<float> first = angles();
    EXPECT_EQ(std::rand(), expected);
    viewer.SeedRandom(99);
    // The angles are compared exactly: the same seed and the same sequence of steps repeat the
    // same calculations.
    EXPECT_EQ(angles(), first);
    viewer.SeedRandom(100);
    EXPECT_NE(angles(), first);
}

} // namespace
