// Popup menus through the default presenter on the display: a menu that went
// before its window handled the release of a press on it (a host that hands
// the window system's events on late) leaves the next click to the control
// under the pointer.
#include "MessageLoop.h"
#include "UIDrivers.h"

#include "dialogs/Presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::Test;

class PressCounter : public juce::Component {
  public:
    void mouseDown(const juce::MouseEvent&) override { ++mDowns; }
    void mouseUp(const juce::MouseEvent&) override { ++mUps; }
    int mDowns = 0;
    int mUps = 0;
};

juce::Component* ShownMenuWindow(const juce::Component& besides)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* c = desktop.getComponent(i);
        if (c && c != &besides && c->isVisible() && c->getPeer())
            return c;
    }
    return nullptr;
}

void Press(juce::ComponentPeer& peer, juce::Point<float> at, bool down)
{
    const juce::ModifierKeys mods =
        down ? juce::ModifierKeys::currentModifiers.withFlags(juce::ModifierKeys::leftButtonModifier)
             : juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                          juce::Time::currentTimeMillis());
}

} // namespace

TEST(PopupMenuPointer, AMenuGoneBeforeItsReleaseLeavesTheNextClickToTheControl)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    DefaultPresenter presenter(false);
    const ScopedPresenter installed(presenter);
    PressCounter control;
    control.setSize(300, 200);
    TestWindow window("menu pointer", control, {200, 200});
    // A menu closes by itself once the interface has lost the focus.
    control.setWantsKeyboardFocus(true);
    control.grabKeyboardFocus();
    RunDispatchLoopFor(100);

    juce::PopupMenu menu;
    menu.addItem(1, "First");
    menu.addItem(2, "Second");
    std::optional<int> chosen;
    presenter.ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&control),
                       [&](int result) { chosen = result; });
    juce::Component::SafePointer<juce::Component> shown;
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return (shown = ShownMenuWindow(window)) != nullptr; }, 2000));
    RunDispatchLoopFor(300);
    ASSERT_NE(shown, nullptr) << (chosen ? "answered " + std::to_string(*chosen) : std::string("gone"));
    juce::ComponentPeer* menuPeer = shown->getPeer();
    ASSERT_NE(menuPeer, nullptr);
    juce::Point<float> firstItem(shown->getWidth() / 2.0f, 12.0f);
    for (juce::Component* child : shown->getChildren())
        if (child->isVisible() && child->getHeight() > 0) {
            firstItem = child->getBounds().getCentre().toFloat();
            break;
        }
    // A press on the item; the menu goes before its window handles the release.
    Press(*menuPeer, firstItem, true);
    RunDispatchLoopFor(100);
    ASSERT_TRUE(juce::Desktop::getInstance().getMainMouseSource().isDragging());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return chosen.has_value(); }, 3000));
    RunDispatchLoopFor(100);

    // The next click on the control reaches it.
    juce::ComponentPeer* peer = control.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::Point<float> centre = peer->globalToLocal(control.getScreenBounds().getCentre().toFloat());
    Press(*peer, centre, true);
    Press(*peer, centre, false);
    EXPECT_EQ(control.mDowns, 1);
    EXPECT_EQ(control.mUps, 1);
}
