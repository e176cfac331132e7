// The skin developer's tools: the component mover and its fields, the debug
// toolbar and its buttons, the base view that shows them, and the colour
// selector with its colour file.
#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/ColorSelector.h"
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/SmartComponentMover.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/AColour.h"
#include "widgets/Button.h"
#include "widgets/DebugToolbar.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Norvane;
using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);

// Reads the bytes as they are: binary mode keeps line endings untouched, so two reads of a file
// can be compared exactly. A file that can't be opened gives an empty string rather than an error,
// so a comparison against real content then fails visibly.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A drag event of the main mouse source: pressed at down, now at position.
juce::MouseEvent DragEvent(juce::Component& component, juce::Point<int> down, juce::Point<int> position,
                           juce::ModifierKeys modifiers)
{
    // Both points are local to the component, which serves as event and original component alike.
    // The closing arguments are one click and true for "was dragged", so JUCE treats the event as
    // a real drag and not as a click with a small movement.
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position.toFloat(), modifiers, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, true);
}

// Collects the editors' texts in the mover's own order: title, x, y, w, h. The tests rely on that
// order when they index the result, so [0] is the title and [1] is x.
std::vector<std::string> FieldTexts(const SmartComponentMover& mover)
{
    std::vector<std::string> texts;
    for (const auto& editor : mover.GetEditors())
        texts.push_back(editor->GetTextEditor().getText().toStdString());
    return texts;
}

// A parent of 200 x 100 holding two children of 40 x 20 that the mover follows.
struct MoverFixture {
    // The body runs after the members are initialised, so the mover already exists when the
    // children take it as listener. Each child is added twice on purpose: AddChildComponent takes
    // it as a SmartComponent child, and addAndMakeVisible puts it in JUCE's component tree, where
    // it gets drawn.
    MoverFixture()
    {
        parent.setBounds(0, 0, 200, 100);
        parent.mBgColour = juce::Colour(0xFF1E2A36);
        a->setBounds(10, 10, 40, 20);
        b->setBounds(60, 10, 40, 20);
        for (SmartComponent* child : {a, b}) {
            child->mBgColour = juce::Colour(0xFF5D7A96);
            parent.AddChildComponent(child);
            parent.addAndMakeVisible(child);
            child->AddListener(&mover);
        }
    }
    // Calls the handler directly, so no window or real mouse is needed. The press point (5, 5) is
    // local to the target, and the drag test starts from the same point so that the offset it
    // passes equals the distance moved.
    void Press(SmartComponent& target, juce::ModifierKeys keys)
    {
        target.mouseDown(MakeMouseEvent(target, {5, 5}, keys));
    }

    // Members are destroyed in reverse order, so the mover goes first, while the parent is still
    // there. The fixture itself doesn't delete a and b, which are plain pointers; a test that
    // deletes one must not use that pointer again.
    SmartComponent parent{"Parent"};
    SmartComponent* a = new SmartComponent("A");
    SmartComponent* b = new SmartComponent("B");
    SmartComponentMover mover{"Component Mover"};
};

TEST(SmartComponentMoverTest, FiveFieldsInOneRow)
{
    SmartComponentMover mover("Component Mover");
    EXPECT_EQ(mover.getBounds(), juce::Rectangle<int>(0, 0, 500, 30));
    // The fields fill the row without gaps: 180 for the title plus 4 * 80 for the numbers gives
    // the mover's width of 500.
    const std::vector<std::pair<std::string, juce::Rectangle<int>>> expected = {{"title", {0, 0, 180, 30}},
                                                                                {"x", {180, 0, 80, 30}},
                                                                                {"y", {260, 0, 80, 30}},
                                                                                {"w", {340, 0, 80, 30}},
                                                                                {"h", {420, 0, 80, 30}}};
    ASSERT_EQ(mover.GetEditors().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ComponentAttributeEditor& editor = *mover.GetEditors()[i];
        EXPECT_EQ(editor.getName().toStdString(), expected[i].first);
        EXPECT_EQ(editor.getBounds(), expected[i].second) << expected[i].first;
        EXPECT_EQ(editor.GetLabel().getName().toStdString(), expected[i].first + "_label");
        EXPECT_EQ(editor.GetLabel().GetText(), expected[i].first);
        // The text editor is 30 pixels narrower than its field: 180 - 30 = 150 for the title and
        // 80 - 30 = 50 for the four numbers.
        EXPECT_EQ(editor.GetTextEditor().getWidth(), i == 0 ? 150 : 50);
    }
    // With nothing selected the title reads "Undefined" and the numbers are empty. Clearing the
    // selection later must bring back exactly this state.
    EXPECT_EQ(FieldTexts(mover), (std::vector<std::string>{"Undefined", "", "", "", ""}));
}

TEST(SmartComponentMoverTest, AltClickSelectsAndAPlainClickClears)
{
    MoverFixture f;
    f.Press(*f.a, kAlt);
    EXPECT_EQ(f.mover.GetSelected(), f.a);
    EXPECT_TRUE(f.a->mEditHighlight);
    EXPECT_EQ(FieldTexts(f.mover), (std::vector<std::string>{"A", "10", "10", "40", "20"}));

    f.Press(*f.b, kAlt);
    EXPECT_EQ(f.mover.GetSelected(), f.b);
    EXPECT_FALSE(f.a->mEditHighlight) << "the highlight moves";
    EXPECT_TRUE(f.b->mEditHighlight);
    EXPECT_EQ(FieldTexts(f.mover)[0], "B");

    // A press without Alt clears the selection even though it lands on a component other than the
    // selected one: B is selected here and A is pressed.
    f.Press(*f.a, {});
    EXPECT_EQ(f.mover.GetSelected(), nullptr);
    EXPECT_FALSE(f.a->mEditHighlight);
    EXPECT_FALSE(f.b->mEditHighlight);
    EXPECT_EQ(FieldTexts(f.mover), (std::vector<std::string>{"Undefined", "", "", "", ""}));
}

TEST(SmartComponentMoverTest, AltDragStaysInsideTheParent)
{
    struct Case {
        const char* mName;
        juce::Point<int> mDelta;
        juce::ModifierKeys mKeys;
        juce::Point<int> mAt;
    };
    // The child is 40 x 20 at (10, 10) in a parent of 200 x 100, so its corner can reach x = 200 -
    // 40 = 160 and y = 100 - 20 = 80 at most. A delta of (5, 3) gives (15, 13), and one of (500,
    // 500) is held at (160, 80).
    const Case cases[] = {
        {"inside", {5, 3}, kAlt, {15, 13}},
        {"beyond the right and bottom", {500, 500}, kAlt, {160, 80}},
        {"beyond the left and top", {-500, -500}, kAlt, {0, 0}},
        {"without Alt", {5, 3}, {}, {10, 10}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case puts the child back at (10, 10), so one drag can't shift the
        // start of the next.
        MoverFixture f;
        f.Press(*f.a, kAlt);
        // The child was selected with Alt in each case, including the last. That row therefore
        // shows that the drag itself needs the modifier, and that a selection alone is not enough
        // to move anything.
        f.a->mouseDrag(DragEvent(*f.a, {5, 5}, juce::Point<int>(5, 5) + c.mDelta, c.mKeys));
        EXPECT_EQ(f.a->getPosition(), c.mAt) << c.mName;
        EXPECT_EQ(FieldTexts(f.mover)[1], std::to_string(c.mAt.x)) << c.mName;
        // The parent keeps the new place when it lays its children out again.
        f.parent.ResizeSmartComponent();
        EXPECT_EQ(f.a->getPosition(), c.mAt) << c.mName;
    }
}

TEST(SmartComponentMoverTest, ArrowKeysMoveTheSelectionByOnePixel)
{
    MoverFixture f;
    // Without a selection the key is reported as not consumed, so it stays available to other
    // handlers.
    EXPECT_FALSE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey))) << "no selection";
    f.Press(*f.a, kAlt);
    EXPECT_TRUE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(f.a->getPosition(), juce::Point<int>(11, 11));
    EXPECT_TRUE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_TRUE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(f.a->getPosition(), juce::Point<int>(10, 10));
    f.a->setTopLeftPosition(0, 0);
    // The key still counts as consumed when the edge stops the movement. The result says that the
    // mover handled the key, not that the position changed.
    EXPECT_TRUE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(f.a->getPosition(), juce::Point<int>(0, 0)) << "held at the parent's edge";
    EXPECT_FALSE(f.mover.keyPressed(juce::KeyPress('a')));
}

TEST(SmartComponentMoverTest, ReturnAppliesTheTypedBounds)
{
    MoverFixture f;
    f.Press(*f.a, kAlt);
    // The fields take arithmetic: 10+5 becomes x = 15 and 2*(10+5) becomes w = 30. One return key
    // applies all the fields together, so y = 10 and h = 20 stay as the mover filled them in.
    f.mover.GetEditor("x")->GetTextEditor().setText("10+5");
    f.mover.GetEditor("w")->GetTextEditor().setText("2*(10+5)");
    f.mover.textEditorReturnKeyPressed(f.mover.GetEditor("x")->GetTextEditor());
    EXPECT_EQ(f.a->getBounds(), juce::Rectangle<int>(15, 10, 30, 20));

    // The capture starts after the successful change, so the message found below comes from the
    // malformed field.
    LogCapture log;
    f.mover.GetEditor("y")->GetTextEditor().setText("ten");
    f.mover.textEditorReturnKeyPressed(f.mover.GetEditor("y")->GetTextEditor());
    EXPECT_EQ(f.a->getBounds(), juce::Rectangle<int>(15, 10, 30, 20)) << "a malformed field applies nothing";
    EXPECT_TRUE(log.Contains("Could not apply the bounds of A")) << log.All();
}

TEST(SmartComponentMoverTest, ForgetsASelectedComponentThatIsDeleted)
{
    MoverFixture f;
    f.Press(*f.a, kAlt);
    // JUCE's component destructor takes the child out of its parent, and the mover has to let go
    // of it as well. The key press and return key below would otherwise work on a dead pointer.
    delete f.a;
    EXPECT_EQ(f.mover.GetSelected(), nullptr);
    EXPECT_EQ(FieldTexts(f.mover)[0], "Undefined");
    EXPECT_FALSE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    // No result is checked here; the call just has to return without touching the deleted
    // component.
    f.mover.textEditorReturnKeyPressed(f.mover.GetEditor("x")->GetTextEditor());

    // Also when the mover no longer listens to it: the life watch reads dead.
    f.Press(*f.b, kAlt);
    // Removing the listener first means the mover can't learn of the deletion through a listener
    // call, so it has to notice by itself that the component is gone.
    f.b->RemoveListener(&f.mover);
    delete f.b;
    EXPECT_EQ(f.mover.GetSelected(), nullptr);
    EXPECT_FALSE(f.mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
}

TEST(SmartComponentMoverTest, TheSelectionShowsItsOutline)
{
    MoverFixture f;
    f.Press(*f.b, kAlt);
    // B covers x 60 to 100 and y 10 to 30 in the parent. The probes below read its centre (80,
    // 20), its left edge (60, 20) and the centre of A (30, 20).
    const juce::Image image = f.parent.createComponentSnapshot(f.parent.getLocalBounds());
    WriteSnapshot(image, "mover_selection");
    // The selection is filled with red at 30 % over the child's own colour: (93, 122, 150) becomes
    // about (142, 85, 105).
    const juce::Colour tinted = juce::Colour(0xFF5D7A96).overlaidWith(juce::Colour(0xFFFF0000).withAlpha(0.3f));
    EXPECT_TRUE(Near(image.getPixelAt(80, 20), tinted, 4)) << image.getPixelAt(80, 20).toDisplayString(true);
    // The tolerance of 60 leaves room for a blended edge but still tells the outline from the
    // fill, which is 85 or more away from pure red in each channel.
    EXPECT_TRUE(Near(image.getPixelAt(60, 20), juce::Colours::red, 60)) << "outline";
    EXPECT_TRUE(Near(image.getPixelAt(30, 20), juce::Colour(0xFF5D7A96), 2)) << "the other child is untouched";
}

// ------------------------------------------------------------ debug toolbar

class ClickRecorder : public ISmartComponentListener {
  public:
    ClickRecorder() : ISmartComponentListener("Clicks") {}
    // EndLife is called in the destructor of the most derived class, so it runs while the members
    // declared here still exist and before the base destructor starts.
    ~ClickRecorder() override { EndLife(); }
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&) override
    {
        mClicks.push_back(component->getName().toStdString());
    }
    std::vector<std::string> mClicks;
};

TEST(DebugToolbarTest, SetListenerRebuildsTheTwoButtons)
{
    DebugToolbar toolbar;
    EXPECT_EQ(toolbar.getName(), "Debug Toolbar");
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(0, 0, 1000, 30));
    EXPECT_EQ(toolbar.GetComponentMover().getName(), "Component Mover");
    EXPECT_EQ(toolbar.GetComponentMover().getParentComponent(), &toolbar);
    EXPECT_TRUE(toolbar.GetButtons().empty());

    ClickRecorder clicks;
    toolbar.SetListener(&clicks);
    // The second call proves that the buttons are replaced and not appended: there are still two
    // of them, and three children when the mover is counted.
    toolbar.SetListener(&clicks);
    ASSERT_EQ(toolbar.GetButtons().size(), 2u);
    EXPECT_EQ(toolbar.getNumChildComponents(), 3);
    EXPECT_EQ(toolbar.GetButtons()[0]->getName(), "Save_Button");
    EXPECT_EQ(toolbar.GetButtons()[0]->getBounds(), juce::Rectangle<int>(550, 0, 100, 30));
    EXPECT_EQ(toolbar.GetButtons()[1]->getName(), "Rebuild_Button");
    // Rebuild starts 2 pixels after Save ends: 550 + 100 + 2 = 652.
    EXPECT_EQ(toolbar.GetButtons()[1]->getBounds(), juce::Rectangle<int>(652, 0, 100, 30));
    EXPECT_EQ(toolbar.GetButtons()[1]->GetText(), "Rebuild");
    EXPECT_FALSE(toolbar.GetButtons()[0]->IsToggle());

    {
        // The clicks go through a window, so they take JUCE's normal route to the buttons. The
        // block closes that window before the snapshot is made. The point (50, 15) is the centre
        // of a 100 x 30 button.
        TestWindow window("toolbar", toolbar, {40, 60});
        PeerMouse mouse(window);
        mouse.Click(*toolbar.GetButtons()[0], {50, 15});
        mouse.Click(*toolbar.GetButtons()[1], {50, 15});
        mouse.Leave();
    }
    EXPECT_EQ(clicks.mClicks, (std::vector<std::string>{"Save_Button", "Rebuild_Button"}));
    const juce::Image image = toolbar.createComponentSnapshot(toolbar.getLocalBounds());
    WriteSnapshot(image, "debug_toolbar");
    // The last button ends at x = 752, so x = 900 shows the bare toolbar.
    EXPECT_TRUE(Near(image.getPixelAt(900, 15), AColour::GetInstance().GetColour("bg-darkblue"), 2));

    // A null listener removes the buttons and leaves the mover as the single child. The recorder
    // is declared after the toolbar and dies before it, so the buttons that report to it are gone
    // by then.
    toolbar.SetListener(nullptr);
    EXPECT_TRUE(toolbar.GetButtons().empty());
    EXPECT_EQ(toolbar.getNumChildComponents(), 1);
}

// ------------------------------------------------------------ base view

class CountingBaseView : public BaseView {
  public:
    CountingBaseView(UIBuilder* builder, ViewComp* view) : BaseView(builder, view, true) {}
    ~CountingBaseView() override { EndLife(); }
    // Counts instead of rebuilding, so the test can see how often a rebuild is asked for while the
    // view stays intact.
    void Rebuild() override { ++mRebuilds; }
    int mRebuilds = 0;
};

// TOOLBAR is a placeholder that ToolSkin fills in. The order of title, x and y in Panel matters,
// since the save test searches the file for these attributes in just this sequence.
const char* const kToolSkin = R"(<rootnode>
  <sharedcomponents>TOOLBAR</sharedcomponents>
  <components x="0" y="0" w="600" h="200" bg-color="ff161b21">
    <smartcomponent title="Panel" x="20" y="20" w="300" h="150" bg-color="ff2c3e50">
      <label title="Caption" x="10" y="10" w="120" h="24" text="Cutoff" text-color="ffe8edf2"/>
    </smartcomponent>
  </components>
</rootnode>
)";

std::string ToolSkin(bool toolbar)
{
    std::string text = kToolSkin;
    // The 7 is the length of the placeholder. The word must stay in the skin text: without it find
    // returns npos and replace throws std::out_of_range.
    text.replace(text.find("TOOLBAR"), 7, toolbar ? "<debugtoolbar/>" : "");
    return text;
}

TEST(BaseViewToolbarTest, ShownWhenTheSkinAsksForIt)
{
    for (const bool asked : {true, false}) {
        SkinFolder folder;
        const std::string skin = folder.Write("tools_gui.xml", ToolSkin(asked));
        SkinTestBuilder builder;
        ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
        // The base view gets pointers to the builder and its view, so it is declared after the
        // builder and destroyed before it. The other base view tests keep the same order.
        CountingBaseView base(&builder, &builder.mView);
        builder.mView.AttachToHostComponent(&base);
        SmartComponentMover& mover = base.GetDebugToolbar().GetComponentMover();
        EXPECT_EQ(base.IsDebugToolbarShown(), asked);
        EXPECT_EQ(base.GetDebugToolbar().getParentComponent() == &base, asked);
        // The mover follows the components exactly when the toolbar is shown, so without it an Alt
        // click has no mover to reach.
        for (const std::string& name : builder.GetComponentNames())
            EXPECT_EQ(builder.FindComponent(name)->HasListener(&mover), asked) << name;
        EXPECT_EQ(builder.mView.getY(), asked ? 30 : 0);
        EXPECT_EQ(base.getHeight(), builder.mView.getHeight() + (asked ? 30 : 0));
        if (!asked)
            continue;
        // The toolbar takes the base view's width, 600 here, in place of the 1000 it has when
        // created, and follows later size changes.
        EXPECT_EQ(base.GetDebugToolbar().getBounds(), juce::Rectangle<int>(0, 0, 600, 30));
        base.setSize(700, 230);
        EXPECT_EQ(base.GetDebugToolbar().getBounds(), juce::Rectangle<int>(0, 0, 700, 30));

        base.ShowDebugToolbar(false);
        EXPECT_FALSE(base.IsDebugToolbarShown());
        EXPECT_EQ(base.GetDebugToolbar().getParentComponent(), nullptr);
        EXPECT_EQ(builder.mView.getY(), 0) << "the view takes the toolbar's place";
        EXPECT_EQ(base.getHeight(), builder.mView.getHeight());
        base.ShowDebugToolbar(true);
        EXPECT_EQ(builder.mView.getY(), 30);
        EXPECT_EQ(base.getHeight(), builder.mView.getHeight() + 30);
        // The toolbar has now been shown twice. Hiding it once more must leave no component with
        // the mover as listener, including any registration from the first showing.
        base.ShowDebugToolbar(false);
        for (const std::string& name : builder.GetComponentNames())
            EXPECT_FALSE(builder.FindComponent(name)->HasListener(&mover)) << name;
    }
}

TEST(BaseViewToolbarTest, TheToolbarOverTheView)
{
    SkinFolder folder;
    const std::string skin = folder.Write("tools_gui.xml", ToolSkin(true));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
    CountingBaseView base(&builder, &builder.mView);
    builder.mView.AttachToHostComponent(&base);
    SmartComponent* caption = builder.FindComponent("Caption");
    caption->mouseDown(MakeMouseEvent(*caption, {3, 3}, kAlt));
    ASSERT_EQ(base.GetDebugToolbar().GetComponentMover().GetSelected(), caption);
    // The buttons lie between x = 550 and x = 752, so at the skin's width of 600 Rebuild would be
    // cut off. Resizing the view widens the base view and its toolbar too.
    builder.mView.setSize(800, 200);
    ASSERT_EQ(base.GetDebugToolbar().getWidth(), 800);

    const juce::Image image = base.createComponentSnapshot(base.getLocalBounds());
    WriteSnapshot(image, "debug_toolbar_over_view");
    const AColour& colours = AColour::GetInstance();
    EXPECT_TRUE(Near(image.getPixelAt(780, 15), colours.GetColour("bg-darkblue"), 2));
    // The points (555, 3) and (657, 3) lie 5 pixels inside the left edge of Save and Rebuild,
    // close to the top, where the centred caption doesn't reach.
    EXPECT_TRUE(Near(image.getPixelAt(555, 3), colours.GetColour("popupmenu-bg"), 2));
    EXPECT_TRUE(Near(image.getPixelAt(657, 3), colours.GetColour("popupmenu-bg"), 2));
    EXPECT_GT(CountDiffering(image, {560, 5, 80, 20}, colours.GetColour("popupmenu-bg")), 20) << "the caption";
    // The toolbar pushes the view down by 30, so y = 100 here is y = 70 in the view. That is
    // inside Panel, which runs from 20 to 170, and below the caption, which ends at 20 + 10 + 24 =
    // 54.
    EXPECT_TRUE(Near(image.getPixelAt(100, 100), juce::Colour(0xFF2C3E50), 2)) << "the view lies below";
    // Converting from the caption's own coordinates takes in the toolbar's offset, the nesting and
    // whatever the wider view did to the layout, so the probe needs no fixed position.
    const juce::Point<int> edge = base.getLocalPoint(caption, juce::Point<int>(0, caption->getHeight() / 2));
    EXPECT_TRUE(Near(image.getPixelAt(edge.x, edge.y), juce::Colours::red, 60)) << "the outline";
}

TEST(BaseViewToolbarTest, TheButtonsSaveAndRebuild)
{
    SkinFolder folder;
    const std::string skin = folder.Write("tools_gui.xml", ToolSkin(true));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
    CountingBaseView base(&builder, &builder.mView);
    builder.mView.AttachToHostComponent(&base);
    const auto& buttons = base.GetDebugToolbar().GetButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // No real pointer is over the button, so hover is forced before the press. Press and release
    // fall on the same point to make a complete click.
    const auto click = [](SmartComponent& button) {
        button.mForceHover = true;
        button.mouseDown(MakeMouseEvent(button, {5, 5}));
        button.mouseUp(MakeMouseEvent(button, {5, 5}));
    };

    const std::string before = ReadFile(skin);
    {
        LogCapture log;
        click(*buttons[0]);
        EXPECT_TRUE(log.Contains("Could not save the current component's position since no current component is set"))
            << log.All();
        EXPECT_EQ(ReadFile(skin), before);
    }

    SmartComponent* panel = builder.FindComponent("Panel");
    panel->mouseDown(MakeMouseEvent(*panel, {3, 3}, kAlt));
    // Seven steps of one pixel take Panel from x = 20 to 27. The keys go straight to the mover, so
    // it needs no keyboard focus.
    for (int i = 0; i < 7; ++i)
        base.GetDebugToolbar().GetComponentMover().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(panel->getX(), 27);
    click(*buttons[0]);
    EXPECT_NE(ReadFile(skin).find(R"(title="Panel" x="27" y="20")"), std::string::npos) << ReadFile(skin);

    {
        // The delay counts from the last click. The clicks come at 0 and 60; at 120 the timer
        // finds only 60 passed since the second one and waits, although the first is 120 old. At
        // 160 it is 100 since the last click, and the two clicks together cause a single rebuild.
        FakeSteadyClock clock;
        click(*buttons[1]);
        clock.Advance(60);
        click(*buttons[1]);
        clock.Advance(60);
        FireTimer(base.GetRebuildHelper());
        EXPECT_EQ(base.mRebuilds, 0);
        clock.Advance(40);
        FireTimer(base.GetRebuildHelper());
        EXPECT_EQ(base.mRebuilds, 1);
    }

    // A skin inside the read-only bundle is left as it is.
    Resources& resources = Resources::GetInstance();
    const std::string savedResources = resources.GetResourcesFolder();
    // The resources folder is set to a place within the skin's own folder, which makes the skin
    // count as part of the bundle.
    resources.SetResourcesFolder(folder.Path("Resources"));
    const std::string kept = ReadFile(skin);
    // Panel is still selected and now differs from the saved x = 27. Without this move an
    // unchanged file would prove nothing, as saving would write the same position.
    panel->setTopLeftPosition(40, 20);
    {
        LogCapture log;
        click(*buttons[0]);
        EXPECT_TRUE(log.Contains("read-only bundle")) << log.All();
        EXPECT_TRUE(log.Contains("Could not save the position of Panel")) << log.All();
    }
    // Resources is a singleton that outlives the test, so the old folder has to be put back for
    // the tests that follow.
    resources.SetResourcesFolder(savedResources);
    EXPECT_EQ(ReadFile(skin), kept);
}

// ------------------------------------------------------------ colour selector

class ScopedDesktop {
  public:
    explicit ScopedDesktop(std::string folder)
    {
        // The provider holds its own copy of the folder, since it is called after the
        // constructor's parameter is gone.
        SetDesktopFolderProvider([folder] { return folder; });
    }
    // This clears the provider and doesn't restore an earlier one. With two instances alive the
    // later one counts, and the first one's folder doesn't return when it ends.
    ~ScopedDesktop() { SetDesktopFolderProvider({}); }
};

// Connects a counter to the selector's ColorChanged signal. It returns 0 on success and -1 when
// the signal is missing or has another type, so callers assert on the result before they trust the
// count. The count is captured by reference and must live as long as the signal can fire.
int ColourChanges(ColorSelector& selector, int& count)
{
    TypedEntry entry;
    if (!selector.GetSignal("ColorChanged", entry))
        return -1;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The stored
    // type must match exactly, which is a pointer to Signal<void()>.
    auto* const* signal = boost::any_cast<Signal<void()>*>(&entry.mContent);
    if (!signal)
        return -1;
    (*signal)->connect([&count] { ++count; });
    return 0;
}

TEST(ColorSelectorTest, WritesTheColoursOnEveryChange)
{
    SkinFolder folder;
    const std::string desktop = folder.Path("Desktop");
    std::filesystem::create_directories(desktop);
    ScopedDesktop scoped(desktop);
    ColorSelector selector;
    int changes = 0;
    ASSERT_EQ(ColourChanges(selector, changes), 0);
    selector.SetColours({{0xFFFF0000u, "MyColor"}});
    selector.Open();
    EXPECT_EQ(selector.getName(), "Color Selector : MyColor");
    EXPECT_EQ(selector.GetPicker().getCurrentColour(), juce::Colour(0xFFFF0000));
    EXPECT_FALSE(std::filesystem::exists(desktop + "/color.txt")) << "showing a colour writes nothing";

    // The picker is set silently and the callback made by hand, so exactly one change arrives, at
    // once. JUCE's own change messages are delivered later through the message loop.
    selector.GetPicker().setCurrentColour(juce::Colour(0xFF00FF00), juce::dontSendNotification);
    selector.changeListenerCallback(&selector.GetPicker());
    EXPECT_EQ(ReadFile(desktop + "/color.txt"), "MyColor : ff00ff00\n");
    EXPECT_EQ(changes, 1);

    selector.SetColours({{0x0000ABCDu, "Low"}, {0xFF102030u, "Panel"}});
    // SetColours leaves the picker on green, so this change writes ff00ff00 into the current
    // entry, Low. Panel isn't current and keeps its own colour, but the file lists both.
    selector.changeListenerCallback(&selector.GetPicker());
    EXPECT_EQ(ReadFile(desktop + "/color.txt"), "Low : ff00ff00\nPanel : ff102030\n");
    selector.SetColours({{0x0000ABCDu, "Low"}});
    // A source other than the picker changes neither the entry nor the count, so Low keeps the
    // colour it was just given.
    selector.changeListenerCallback(nullptr);
    EXPECT_EQ(changes, 2) << "only the picker's changes count";
    // The hex text isn't padded: 0x0000ABCD is written as abcd, not as 0000abcd.
    EXPECT_EQ(selector.ColourFileText(), "Low : abcd\n");
}

TEST(ColorSelectorTest, WithoutADesktopNothingIsWritten)
{
    ScopedDesktop scoped("");
    ColorSelector selector;
    selector.SetColours({{0xFFFF0000u, "MyColor"}});
    LogCapture log;
    EXPECT_FALSE(selector.WriteColourFile());
    EXPECT_TRUE(log.Contains("No desktop folder")) << log.All();

    SkinFolder folder;
    // A desktop path that doesn't exist makes the write fail as well; the folder is not created
    // along the way.
    ScopedDesktop missing(folder.Path("NoSuchFolder"));
    EXPECT_FALSE(selector.WriteColourFile());
    EXPECT_FALSE(std::filesystem::exists(folder.Path("NoSuchFolder")));
}

TEST(ColorSelectorTest, BackspaceAndSpaceStepThroughTheColours)
{
    ColorSelector selector;
    // The first argument steps back and the second steps forward. With no colours there is nothing
    // to step to, and the index stays at -1.
    selector.StepWithKeys(true, false);
    EXPECT_EQ(selector.GetCurrentIndex(), -1) << "an empty list";
    selector.SetColours({{0xFFFF0000u, "First"}, {0xFF00FF00u, "Second"}, {0xFF0000FFu, "Third"}});
    // Steps wrap at both ends: back from the start of the list gives index 2 of three, and forward
    // from 2 gives 0. Name and picker follow the index.
    selector.StepWithKeys(true, false);
    EXPECT_EQ(selector.GetCurrentIndex(), 2);
    EXPECT_EQ(selector.getName(), "Color Selector : Third");
    EXPECT_EQ(selector.GetPicker().getCurrentColour(), juce::Colour(0xFF0000FF));
    selector.StepWithKeys(false, true);
    EXPECT_EQ(selector.GetCurrentIndex(), 0);
    selector.StepWithKeys(false, true);
    EXPECT_EQ(selector.GetCurrentIndex(), 1);
    selector.StepWithKeys(false, false);
    EXPECT_EQ(selector.GetCurrentIndex(), 1);
    EXPECT_TRUE(selector.keyStateChanged(true)) << "keys are always consumed";
}

TEST(ColorSelectorTest, TheSkinOpensItOnOneColour)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("colour_gui.xml", "<rootnode><sharedcomponents><color_selector/></sharedcomponents>"
                                       "<components x=\"0\" y=\"0\" w=\"100\" h=\"100\"/></rootnode>");
    // This points at a folder that hasn't been created, so a write during the test can't reach the
    // user's real desktop.
    ScopedDesktop scoped(folder.Path("Desktop"));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();
    ColorSelector* selector = builder.GetColorSelector();
    ASSERT_NE(selector, nullptr);
    // Asserted rather than expected, because the next lines read entry 0 and must not run on an
    // empty list.
    ASSERT_EQ(selector->GetColours().size(), 1u);
    EXPECT_EQ(selector->GetColours()[0].mName, "MyColor");
    EXPECT_EQ(selector->GetColours()[0].mColour, 0xFFFF0000u);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(selector->getBounds().getWidth(), ColorSelector::kWidth);
    EXPECT_EQ(selector->getBounds().getHeight(), ColorSelector::kHeight);
    WriteSnapshot(selector->createComponentSnapshot(selector->getLocalBounds()), "color_selector");
    selector->closeButtonPressed();
    EXPECT_FALSE(selector->isVisible()) << "closing hides it";
    // Closing doesn't destroy the selector: the builder still hands out the same one, so pointers
    // to it stay usable.
    EXPECT_EQ(builder.GetColorSelector(), selector);
}

} // namespace
