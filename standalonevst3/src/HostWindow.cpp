/*
 * Runs the standalone program's window: it forwards controller changes to the plug-in on a timer,
 * shows the settings dialog and keeps itself on the screen. Menu choices, key presses and JUCE
 * commands use the same two ids and end in ShowSettings or ShowAboutBox. The window owns both the
 * dialog and the selector inside it, and CloseSettings takes them down together. Work that must
 * not run inside the current call is posted to the message loop with a safe pointer, since the
 * window may be gone when it runs.
 */
#include "HostWindow.h"

#include "DeviceSelector.h"
#include "HostIOManager.h"
#include "dialogs/NorvaneDialog.h"

#include "CLog.h"

#include <algorithm>

namespace Norvane::Standalone {

void HostWindow::DispatchGUIMessageTimer::timerCallback()
{
    // The pointer is null before SetPlugin and again once destruction has begun; a tick does
    // nothing then.
    if (mPlugin)
        mPlugin->DispatchParamsToController();
}

HostWindow::HostWindow(const juce::String& name, juce::PropertiesFile* settings)
    : juce::DocumentWindow(name, juce::Colours::white,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      mSettings(settings), mCommandManager(std::make_unique<juce::ApplicationCommandManager>())
{
    // The base class was told not to create the native window yet, so title bar, resizing and key
    // handling are settled before addToDesktop makes it.
    setUsingNativeTitleBar(true);
    setResizable(false, false);
    // No application object exists when the window is created outside a running JUCE application.
    if (juce::JUCEApplication* app = juce::JUCEApplication::getInstance())
        mCommandManager->registerAllCommandsForTarget(app);
    mCommandManager->registerAllCommandsForTarget(this);
    // The one window is the target, whichever component (or the embedded
    // editor) has the keyboard focus.
    mCommandManager->setFirstCommandTarget(this);
    addKeyListener(mCommandManager->getKeyMappings());
    addToDesktop();
}

HostWindow::~HostWindow()
{
    // The view goes first, while the window that carries it still exists, and the timer loses its
    // pointer right after.
    if (mPlugin)
        mPlugin->ReleaseView();
    mDispatchTimer.mPlugin = nullptr;
    NV_LOG_LOC("exit", kLogDebug, "In : ");
    CloseSettings();
    // The key mappings belong to the command manager, so the listener has to be removed before the
    // manager is destroyed.
    removeKeyListener(mCommandManager->getKeyMappings());
    mCommandManager->setFirstCommandTarget(nullptr);
    mCommandManager->clearCommands();
    mCommandManager.reset();
    mDispatchTimer.stopTimer();
    NV_LOG_LOC("exit", kLogDebug, "Out : ");
}

void HostWindow::SetPlugin(Vst3Plugin* plugin)
{
    // The timer keeps its own copy of the pointer, so both must change together. Passing null
    // leaves the timer running with nothing to do.
    mPlugin = plugin;
    mDispatchTimer.mPlugin = plugin;
    mDispatchTimer.startTimer(kDispatchPeriodMs);
    centreWithSize(getWidth(), getHeight());
}

void HostWindow::SetDeviceManager(HostIOManager* manager)
{
    mDeviceManager = manager;
    // Opened from the message loop, once the window carries the editor: the
    // dialog then centres on it.
    if (manager && !manager->HasOpenDevice())
        juce::MessageManager::callAsync([self = juce::Component::SafePointer<HostWindow>(this)] {
            if (self)
                self->ShowSettings();
        });
}

void HostWindow::ShowSettings()
{
    if (!mDeviceManager) {
        NV_LOG_LOC("gui", kLogWarning, "no device manager: the settings cannot open");
        return;
    }
    // A second request while the dialog is open is ignored.
    if (mSettingsDialog)
        return;
    NV_LOG_LOC("init", kLogDebug, "HOST open ", kSettingsTitle);
    // Built before the dialog, which takes its width from the selector.
    mSelector = std::make_unique<DeviceSelector>(mDeviceManager, mDeviceManager->GetSettings());
    mSettingsDialog =
        std::make_unique<JuceNorvaneLib::NorvaneDialog>(kSettingsTitle, mSelector->getWidth(), 0, this);
    // The selector is the dialog's whole content; it keeps the dialog at its own size.
    mSelector->setTopLeftPosition(0, 0);
    mSettingsDialog->addAndMakeVisible(*mSelector);
    mSelector->UpdateLayout();
    juce::Component::SafePointer<HostWindow> self(this);
    JuceNorvaneLib::NorvaneDialog* dialog = mSettingsDialog.get();
    // The captured dialog pointer is only compared, never followed. If the settings were closed
    // and opened again before the posted call runs, it no longer matches and the newer dialog
    // stays open.
    mSettingsDialog->ShowModal([self, dialog](int) {
        // Deleted from the message loop: the dialog is still inside its own answer here.
        juce::MessageManager::callAsync([self, dialog] {
            if (self && self->mSettingsDialog.get() == dialog)
                self->CloseSettings();
        });
    });
}

void HostWindow::CloseSettings()
{
    // The selector belongs to this window and not to the dialog, so it is detached and destroyed
    // first. With nothing open, the whole method has no effect.
    if (mSettingsDialog && mSelector)
        mSettingsDialog->removeChildComponent(mSelector.get());
    mSelector.reset();
    mSettingsDialog.reset();
}

void HostWindow::ShowAboutBox()
{
    if (!mPlugin || !mPlugin->GetController())
        return;
    void* obj = nullptr;
    // IEditController2 is optional, so a plug-in without it simply shows no box. A successful
    // query hands over a reference, which the release below gives back.
    if (mPlugin->GetController()->queryInterface(Steinberg::Vst::IEditController2::iid, &obj) ==
            Steinberg::kResultOk &&
        obj) {
        auto* controller2 = static_cast<Steinberg::Vst::IEditController2*>(obj);
        controller2->openAboutBox(false); // the answer carries nothing we act on
        controller2->release();
    }
}

void HostWindow::closeButtonPressed()
{
    // A quit action that was set replaces the application's quit request instead of adding to it.
    if (mQuitAction) {
        mQuitAction();
        return;
    }
    if (juce::JUCEApplicationBase* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void HostWindow::resized()
{
    // The base class lays out the window's content and has to be called by an override.
    juce::DocumentWindow::resized();
    CheckScreenPosition();
}

juce::Point<int> HostWindow::ScreenCheckedPosition(juce::Rectangle<int> window, juce::Rectangle<int> userArea,
                                                   int titleBarHeight)
{
    // Moving only the top edge up makes the rectangle taller by the title bar, so the test covers
    // the whole visible frame.
    const juce::Rectangle<int> withTitle = window.withTop(window.getY() - titleBarHeight);
    if (userArea.contains(withTitle))
        return window.getPosition();
    // Example: an 800 x 600 window at (1500, 10) in a 1920 x 1040 area at the origin, with a 30
    // pixel title bar. x becomes min(1500, 1120) = 1120 and y becomes max(30, min(10, 440)) = 30.
    // For a window larger than the area the outer max wins, which keeps the top-left corner and
    // title bar in view.
    const int x = std::max(userArea.getX(), std::min(window.getX(), userArea.getRight() - window.getWidth()));
    const int top = userArea.getY() + titleBarHeight;
    const int y = std::max(top, std::min(window.getY(), userArea.getBottom() - window.getHeight()));
    return {x, y};
}

int HostWindow::NativeTitleBarHeight() const
{
    // The frame size is known only once a native window exists and has reported it; until then the
    // title bar counts as 0.
    if (juce::ComponentPeer* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return frame->getTop();
    return 0;
}

void HostWindow::CheckScreenPosition()
{
    // The flag stops the move below from starting this check again should it lead back into
    // resized.
    if (mCheckingScreen || !isOnDesktop())
        return;
    // The display is chosen by the window's top-left corner, so a window spanning two screens is
    // fitted into the one holding that corner.
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition());
    if (!display)
        return;
    const juce::Point<int> at = ScreenCheckedPosition(getBounds(), display->userArea, NativeTitleBarHeight());
    if (at != getPosition()) {
        mCheckingScreen = true;
        setTopLeftPosition(at);
        mCheckingScreen = false;
    }
}

juce::PopupMenu HostWindow::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    if (topLevelMenuIndex == 1)
        menu.addItem(kCommandAbout, "About", true);
    return menu;
}

void HostWindow::menuItemSelected(int menuItemID, int topLevelMenuIndex)
{
    // The item id must agree with the menu index. About is also accepted with index -1, which
    // stands for no particular top-level menu.
    if (topLevelMenuIndex == 0 && menuItemID == kCommandSettings)
        ShowSettings();
    else if ((topLevelMenuIndex == 1 || topLevelMenuIndex == -1) && menuItemID == kCommandAbout)
        ShowAboutBox();
}

void HostWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Registration in the constructor asks for this list and then calls getCommandInfo for each
    // id, so a new command needs an entry in both, and a branch in perform.
    commands.add(kCommandSettings);
    commands.add(kCommandAbout);
}

void HostWindow::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == kCommandSettings) {
        result.setInfo("Settings", "Show Audio MIDI Settings Dialog", "Preferences", 0);
        result.addDefaultKeypress(',', juce::ModifierKeys::ctrlModifier);
    } else if (commandID == kCommandAbout) {
        result.setInfo("About", "About", "About", 0);
    }
}

bool HostWindow::perform(const InvocationInfo& info)
{
    if (info.commandID == kCommandSettings)
        ShowSettings();
    else if (info.commandID == kCommandAbout)
        ShowAboutBox();
    // True tells JUCE the command was handled; both ids listed by getAllCommands have a branch
    // above.
    return true;
}

} // namespace Norvane::Standalone
