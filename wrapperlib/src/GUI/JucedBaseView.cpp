#include "GUI/JucedBaseView.h"

#include "CLog.h"
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/WindowFocus.h"
#include "GUI/JucedUIBuilder.h"
#include "Midi/ParamMidiAssignDialog.h"
#include "VST3/BaseController.h"
#include "VST3/PluginMessageThread.h"
#include "widgets/ATopLevelComponent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace Norvane::WrapperLib {

namespace {

// The popups and panels open in the interface close with the window that
// shows them: the next window opens on the screens alone.
void CloseOverlays(juce::Component& root)
{
    for (juce::Component* child : root.getChildren()) {
        if (auto* overlay = dynamic_cast<JuceNorvaneLib::ATopLevelComponent*>(child); overlay && overlay->isVisible())
            overlay->Close({});
        CloseOverlays(*child);
    }
}

bool OfferToOverlays(juce::Component& root, const juce::KeyPress& key)
{
    for (juce::Component* child : root.getChildren()) {
        if (auto* overlay = dynamic_cast<JuceNorvaneLib::ATopLevelComponent*>(child);
            overlay && overlay->isVisible() && overlay->keyPressed(key))
            return true;
        if (OfferToOverlays(*child, key))
            return true;
    }
    return false;
}

// The host's key (a character, or a virtual key code of the plug-in view's
// interface, with its modifier bits) as the framework's key press.
juce::KeyPress ToKeyPress(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers)
{
    int flags = 0;
    if (modifiers & (1 << 0))
        flags |= juce::ModifierKeys::shiftModifier;
    if (modifiers & (1 << 1))
        flags |= juce::ModifierKeys::altModifier;
    if (modifiers & ((1 << 2) | (1 << 3)))
        flags |= juce::ModifierKeys::ctrlModifier;
    const juce::ModifierKeys mods(flags);
    // Virtual key codes from 1 on, as the view's interface numbers them.
    static const int kVirtual[] = {0,
                                   juce::KeyPress::backspaceKey,
                                   juce::KeyPress::tabKey,
                                   0, // clear
                                   juce::KeyPress::returnKey,
                                   0, // pause
                                   juce::KeyPress::escapeKey,
                                   juce::KeyPress::spaceKey,
                                   0, // next
                                   juce::KeyPress::endKey,
                                   juce::KeyPress::homeKey,
                                   juce::KeyPress::leftKey,
                                   juce::KeyPress::upKey,
                                   juce::KeyPress::rightKey,
                                   juce::KeyPress::downKey,
                                   juce::KeyPress::pageUpKey,
                                   juce::KeyPress::pageDownKey,
                                   0,                         // select
                                   0,                         // print
                                   juce::KeyPress::returnKey, // enter
                                   0,                         // snapshot
                                   juce::KeyPress::insertKey,
                                   juce::KeyPress::deleteKey};
    if (keyCode > 0 && keyCode < static_cast<int>(std::size(kVirtual))) {
        const int code = kVirtual[keyCode];
        if (code == 0)
            return {};
        const juce::juce_wchar text = code == juce::KeyPress::spaceKey ? ' ' : 0;
        return juce::KeyPress(code, mods, text);
    }
    if (keyCode != 0 || key == 0)
        return {};
    const auto character = static_cast<juce::juce_wchar>(key);
    // Letters carry their capital as the key code, as the window system's keys do.
    const juce::juce_wchar code = juce::CharacterFunctions::toUpperCase(character);
    // With a control key held no text is typed, only the shortcut.
    const juce::juce_wchar text = mods.isCtrlDown() ? 0 : character;
    return juce::KeyPress(static_cast<int>(code), mods, text);
}


// A display that reports no refresh rate (a virtual X server, some remote
// desktops) has the framework pace the window's repaints at 100 Hz, waking
// the message thread that often while nothing changes. Such displays are
// paced at the interface's highest frame rate instead (a re-opened window's
// first picture waits for one tick of it).
constexpr double kUnknownRefreshRateHz = 30.0;

void PaceDisplaysWithoutARefreshRate()
{
    // The framework's list of displays is its own; only the rate it lacks is filled in.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    for (juce::Displays::Display& display : displays.displays)
        if (!display.verticalFrequencyHz || !(*display.verticalFrequencyHz > 0.0))
            display.verticalFrequencyHz = kUnknownRefreshRateHz;
}

} // namespace

using JuceNorvaneLib::DeclarativeUI::BaseView;
using JuceNorvaneLib::DeclarativeUI::GetWindowMetrics;
using JuceNorvaneLib::DeclarativeUI::ViewComp;

// ---------------------------------------------------------------------------
void SizeUpdaterTimer::timerCallback()
{
    mView->UpdateSize();
}

JucedViewComp::JucedViewComp(const std::string& name) : ViewComp(name)
{
    RegisterSignal<void()>("GuiLoaded", &mGuiLoaded);
    RegisterSignal<void(int)>("OpenGuiSlot", &mOpenGuiSlot);
    RegisterSignal<void(int)>("SlotBuildGuiFailed", &mSlotBuildGuiFailed);
    RegisterSignal<void(int)>("CanOptimizeSize", &mCanOptimizeSize);
    RegisterSignal<void(int)>("SetAudioSettingsEnabled", &mSetAudioSettingsEnabled);
    RegisterSlot<void()>("OpenAudioSettings", [this] {
        if (auto* notifier = dynamic_cast<JuceNorvaneLib::StandaloneHostNotifier*>(GetHostComponent()))
            notifier->RequestHost(JuceNorvaneLib::IStandaloneHost::kRequestOpenAudioSettings, nullptr);
    });
    RegisterSlot<void()>("OpenAbout", [this] {
        if (JucedBaseView* view = GetOwnerView())
            view->OpenAboutBox();
    });
    RegisterSlot<void()>("OptimizeSize", [this] {
        mOptimizeRequested = true;
        UpdateSize();
    });
    PluginMessageThread::AddHandOverWatch(this);
}

JucedViewComp::~JucedViewComp()
{
    PluginMessageThread::RemoveHandOverWatch(this);
    mSizeTimer.reset();
}

void JucedViewComp::BeforeHandOver()
{
    mRenderAfterHandOver = GetOpenGLContext() != nullptr;
    if (mRenderAfterHandOver)
        DetachOpenGLContext();
}

void JucedViewComp::AfterHandOver()
{
    if (!mRenderAfterHandOver)
        return;
    mRenderAfterHandOver = false;
    CheckOpenGLVersion();
}

JucedBaseView* JucedViewComp::GetOwnerView() const
{
    return dynamic_cast<JucedBaseView*>(GetHostComponent());
}

void JucedViewComp::SetParentView(juce::Component* owner)
{
    mSizeTimer.reset();
    if (!owner) {
        if (juce::Component* host = GetHostComponent())
            host->removeChildComponent(this);
    }
    AttachToHostComponent(owner);
    if (dynamic_cast<JucedBaseView*>(owner)) {
        mSizeTimer = std::make_unique<SizeUpdaterTimer>(this);
        mSizeTimer->startTimer(SizeUpdaterTimer::kIntervalMs);
    }
}

void JucedViewComp::PauseSizeTimer()
{
    if (mSizeTimer)
        mSizeTimer->stopTimer();
}

void JucedViewComp::ResumeSizeTimer()
{
    if (mSizeTimer && !mSizeTimer->isTimerRunning())
        mSizeTimer->startTimer(SizeUpdaterTimer::kIntervalMs);
}

void JucedViewComp::UpdateHostBounds()
{
    JucedBaseView* view = GetOwnerView();
    if (!view) {
        ViewComp::UpdateHostBounds();
        return;
    }
    const int width = getWidth();
    const int height = getHeight() + view->GetShownToolbarHeight();
    view->setBounds(view->getX(), view->getY(), width, height);
    if (view->IsTakingHostSize())
        return;
    if (Steinberg::IPlugFrame* frame = view->GetFrame()) {
        Steinberg::IPtr<Steinberg::IPlugFrame> to(frame);
        Steinberg::IPtr<Steinberg::IPlugView> of(view);
        // The size the host had: a refusal puts the interface back at it.
        const Steinberg::ViewRect before = view->GetHostRect();
        HostCalls::Run(view, [to, of, width, height, before] {
            Steinberg::ViewRect rect(0, 0, width, height);
            auto* asking = dynamic_cast<JucedBaseView*>(of.get());
            if (to->resizeView(of, &rect) != Steinberg::kResultOk) {
                if (asking)
                    asking->TakeHostSize(before);
            } else if (asking) {
                // A host that agreed without telling the size (onSize) has it now.
                asking->NoteHostSize(Steinberg::ViewRect(0, 0, width, height));
            }
        });
    }
}

int JucedViewComp::GetScreenSpaceBelow()
{
    float minimum = std::trunc(GetScale() * kMinimumHeightAtScale1);
    float space = 0.0f;
    JucedBaseView* view = GetOwnerView();
    if (view && view->isVisible()) {
        const juce::Point<int> position = view->getScreenPosition();
        const auto metrics = GetWindowMetrics(position);
        space = static_cast<float>(metrics.mUserArea.getBottom() - position.y);
        auto* builder = dynamic_cast<JucedUIBuilder*>(view->GetBuilder());
        if (builder && builder->HasHostNotification()) {
            space -= static_cast<float>(kHostBarHeight);
            minimum = 0.0f;
        }
    } else {
        space = static_cast<float>(ViewComp::GetScreenSpaceBelow());
    }
    return static_cast<int>(std::trunc(std::max(minimum, space)));
}

int JucedViewComp::WantedHeight() const
{
    // A skin without resolutions never said: its own height is the wanted one.
    return mMaxHeight > 0 ? mMaxHeight : getHeight();
}

void JucedViewComp::UpdateSize()
{
    JucedBaseView* view = GetOwnerView();
    auto* builder = view ? dynamic_cast<JucedUIBuilder*>(view->GetBuilder()) : nullptr;
    if (builder && builder->HasHostNotification()) {
        const auto limit =
            static_cast<int32_t>(std::trunc(std::max(static_cast<float>(GetScreenSpaceBelow()), kFittedMinimum)));
        const int32_t target = std::min(WantedHeight(), limit);
        if (target != mRecordedLimit)
            SetHeight(target);
        if (limit != mRecordedLimit) {
            mRecordedLimit = limit;
            repaint();
        }
    }
    if (view) {
        const auto scale = static_cast<float>(GetWindowMetrics(getScreenPosition()).mScale);
        if (scale != mRecordedScale) {
            mRecordedScale = scale;
            view->UpdateScale();
        }
    }
    const int fit = std::min(WantedHeight(), GetScreenSpaceBelow());
    const bool can = fit > getHeight();
    if (can != mCanOptimize) {
        mCanOptimize = can;
        mCanOptimizeSize(can ? 1 : 0);
    }
    if (mOptimizeRequested) {
        mOptimizeRequested = false;
        setBounds(getX(), getY(), getWidth(), fit);
    }
}

void JucedViewComp::CheckOpenGLVersion()
{
    mRecordedScale = 0.0f;
    // The framework's OpenGL thread reads the message thread's id without a
    // lock, and the hand-over from the library's own thread to the host's run
    // loop changes it: no context exists while the own thread has the role.
    // The view starts rendering once the host's loop has taken it over.
    if (PluginMessageThread::GetMode() == PluginMessageThread::Mode::kOwnThread) {
        DetachOpenGLContext();
        return;
    }
    InitRenderContext();
}

// ---------------------------------------------------------------------------
JucedBaseView::JucedBaseView(BaseController* controller, Steinberg::ViewRect* rect, JucedUIBuilder* builder,
                             JucedViewComp* viewComp, bool guiLoaded)
    : EditorView(controller, rect), BaseView(builder, viewComp, guiLoaded), mController(controller)
{
    setWantsKeyboardFocus(false);
}

JucedBaseView::~JucedBaseView()
{
    const MessageThreadGuard onMessageThread;
    HostCalls::Forget(this);
    mFramePump.Detach();
    if (JucedViewComp* view = ViewCompOf(); view && view->GetHostComponent() == this)
        view->SetParentView(nullptr);
    if (isOnDesktop())
        removeFromDesktop();
}

JucedViewComp* JucedBaseView::ViewCompOf() const
{
    return dynamic_cast<JucedViewComp*>(GetViewComp());
}

Steinberg::tresult PLUGIN_API JucedBaseView::queryInterface(const Steinberg::TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugViewContentScaleSupport::iid, Steinberg::IPlugViewContentScaleSupport)
    return EditorView::queryInterface(iid, obj);
}

Steinberg::tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(Steinberg::FIDString type)
{
    if (type && std::strcmp(type, Steinberg::kPlatformTypeX11EmbedWindowID) == 0)
        return Steinberg::kResultOk;
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API JucedBaseView::attached(void* parent, Steinberg::FIDString type)
{
    const MessageThreadGuard onMessageThread;
    if (!parent || isPlatformTypeSupported(type) != Steinberg::kResultOk)
        return Steinberg::kResultFalse;
    NV_LOG("gui", kLogNotice, "In : JucedBaseView::attached");
    if (isOnDesktop())
        removeFromDesktop();
    if (IsDetached()) {
        // The controller terminated: nothing of the interface is shown.
        systemWindow = parent;
        NV_LOG("gui", kLogWarning, "a view whose controller terminated was attached: it stays empty");
        return Steinberg::kResultOk;
    }
    // A context made while the host's loop had the role would start
    // rendering as the view shows.
    if (PluginMessageThread::GetMode() == PluginMessageThread::Mode::kOwnThread)
        if (JucedViewComp* view = ViewCompOf())
            view->DetachOpenGLContext();
    setOpaque(true);
    setVisible(false);
    PaceDisplaysWithoutARefreshRate();
    addToDesktop(0, parent);
    systemWindow = parent;
    attachedToParent();
    setVisible(true);
    if (JucedViewComp* view = ViewCompOf()) {
        mRenderingStart.Restart();
        UpdateScale();
        view->setVisible(true);
        view->RequestOptimize();
        view->ResumeSizeTimer();
    }
    if (plugFrame) {
        mFramePump.Attach(plugFrame);
        mFramePump.WatchFileDescriptors();
    }
    NV_LOG("gui", kLogNotice, "Out : JucedBaseView::attached");
    return Steinberg::kResultOk;
}

void JucedBaseView::RenderingStart::Restart()
{
    mView.mPaintedSinceAttach = false;
    mAttachedAt = juce::Time::getMillisecondCounter();
    mPaintedAt.reset();
    startTimer(kIntervalMs);
}

void JucedBaseView::RenderingStart::timerCallback()
{
    if (PluginMessageThread::GetMode() == PluginMessageThread::Mode::kOwnThread)
        return;
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (mView.mPaintedSinceAttach && !mPaintedAt)
        mPaintedAt = now;
    const bool settled = mPaintedAt && now - *mPaintedAt >= kAfterFirstPaintMs;
    if (!settled && now - mAttachedAt < kFirstPaintWaitMs)
        return;
    stopTimer();
    mView.StartRendering();
}

void JucedBaseView::paintOverChildren(juce::Graphics& g)
{
    BaseView::paintOverChildren(g);
    mPaintedSinceAttach = true;
}

void JucedBaseView::StartRendering()
{
    if (JucedViewComp* view = ViewCompOf(); view && !IsDetached() && systemWindow)
        view->CheckOpenGLVersion();
}

Steinberg::uint32 PLUGIN_API JucedBaseView::release()
{
    // The last reference destroys the view and its bases (their components
    // and timers): all of it while this thread holds the message thread.
    const MessageThreadGuard onMessageThread;
    return EditorView::release();
}

Steinberg::tresult PLUGIN_API JucedBaseView::removed()
{
    const MessageThreadGuard onMessageThread;
    HostCalls::Forget(this);
    mRenderingStart.stopTimer();
    // The rendering ends before the host's run loop goes: without it the
    // library's own thread takes the message thread over.
    if (JucedViewComp* view = ViewCompOf()) {
        view->PauseSizeTimer();
        CloseOverlays(*view);
        view->DetachOpenGLContext();
        view->setVisible(false);
    }
    mFramePump.Detach();
    setVisible(false);
    mKeyConsumed = false;
    mKeyDownPending = false;
    mRoutedKeyDown = 0;
    systemWindow = nullptr;
    if (mController)
        removedFromParent();
    return Steinberg::kResultOk;
}

void JucedBaseView::DetachFromController()
{
    // The frame's run loop keeps driving the library's other instances until the host removes the view.
    if (JucedViewComp* view = ViewCompOf()) {
        view->DetachOpenGLContext();
        if (view->GetHostComponent() == this)
            view->SetParentView(nullptr);
    }
    SetViewComp(nullptr);
    SetBuilder(nullptr);
    setVisible(false);
    mController = nullptr;
}

Steinberg::tresult PLUGIN_API JucedBaseView::onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                                       Steinberg::int16 modifiers)
{
    const MessageThreadGuard onMessageThread;
    if (mKeyConsumed) {
        mKeyConsumed = false;
        return Steinberg::kResultOk;
    }
    // The window itself has the focus: the key reached it, or was not for it.
    if (IsDetached() || !isShowing() || JuceNorvaneLib::DeclarativeUI::WindowHasKeyboardFocus(*this))
        return Steinberg::kResultFalse;
    JucedViewComp* view = ViewCompOf();
    const juce::KeyPress press = ToKeyPress(key, keyCode, modifiers);
    if (!view || !press.isValid())
        return Steinberg::kResultFalse;
    if (!JuceNorvaneLib::DeclarativeUI::DeliverKeyToTarget(*view, press) && !keyPressed(press))
        return Steinberg::kResultFalse;
    mRoutedKeyDown = keyCode != 0 ? keyCode : -static_cast<int>(key);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API JucedBaseView::onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16)
{
    const MessageThreadGuard onMessageThread;
    const int released = keyCode != 0 ? keyCode : -static_cast<int>(key);
    if (mRoutedKeyDown == 0 || released != mRoutedKeyDown)
        return Steinberg::kResultFalse;
    mRoutedKeyDown = 0;
    return Steinberg::kResultOk;
}

bool JucedBaseView::keyStateChanged(bool isKeyDown)
{
    // A key press follows; unless it reaches this view unhandled, a widget consumed it.
    if (isKeyDown) {
        mKeyDownPending = true;
        mKeyConsumed = true;
    }
    return false;
}

bool JucedBaseView::keyPressed(const juce::KeyPress& key)
{
    if (mKeyDownPending)
        mKeyConsumed = false;
    mKeyDownPending = false;
    // A key that no focused widget took goes to the open popups and panels:
    // Escape closes those that close on it.
    if (JucedViewComp* view = ViewCompOf())
        return OfferToOverlays(*view, key);
    return false;
}

Steinberg::tresult PLUGIN_API JucedBaseView::getSize(Steinberg::ViewRect* size)
{
    const MessageThreadGuard onMessageThread;
    JucedViewComp* view = ViewCompOf();
    if (!size || !view)
        return Steinberg::kResultFalse;
    *size = Steinberg::ViewRect(0, 0, view->getWidth(), view->getHeight() + GetShownToolbarHeight());
    return Steinberg::kResultOk;
}

const JuceNorvaneLib::DeclarativeUI::Resolution* JucedBaseView::NearestWindowSize(int width) const
{
    const JuceNorvaneLib::DeclarativeUI::UIBuilder* builder = GetBuilder();
    if (!builder)
        return nullptr;
    const auto& sizes = builder->GetContext().mResolutions;
    const JuceNorvaneLib::DeclarativeUI::Resolution* nearest = nullptr;
    for (const auto& size : sizes)
        if (!nearest || std::abs(size.mWidth - width) < std::abs(nearest->mWidth - width))
            nearest = &size;
    return nearest;
}

Steinberg::tresult PLUGIN_API JucedBaseView::canResize()
{
    // The interface sizes itself (its window sizes) and asks the host to
    // follow: a host told the view can resize keeps its window at the size
    // the user or the window system gave it and sizes the view back to it.
    return Steinberg::kResultFalse;
}

void JucedBaseView::NoteHostSize(const Steinberg::ViewRect& size)
{
    const MessageThreadGuard onMessageThread;
    rect = size;
}

void JucedBaseView::TakeHostSize(const Steinberg::ViewRect& size)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG("gui", kLogNotice, "the host kept its window at ", size.getWidth(), " x ", size.getHeight());
    Steinberg::ViewRect kept = size;
    onSize(&kept);
    if (mController)
        mController->KeepShownGuiSize();
}

Steinberg::tresult PLUGIN_API JucedBaseView::onSize(Steinberg::ViewRect* newSize)
{
    if (!newSize)
        return Steinberg::kResultFalse;
    const MessageThreadGuard onMessageThread;
    rect = *newSize;
    JucedViewComp* view = ViewCompOf();
    const auto* size = view ? NearestWindowSize(newSize->getWidth()) : nullptr;
    if (size && size->mName != view->GetResolutionName() && !mTakingHostSize) {
        mTakingHostSize = true;
        if (JuceNorvaneLib::DeclarativeUI::UIBuilder* builder = GetBuilder())
            builder->SetResolution(size->mName);
        mTakingHostSize = false;
    }
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API JucedBaseView::checkSizeConstraint(Steinberg::ViewRect* proposed)
{
    const MessageThreadGuard onMessageThread;
    JucedViewComp* view = ViewCompOf();
    if (!proposed || !view)
        return Steinberg::kResultFalse;
    int width = view->getWidth();
    int height = view->getHeight();
    if (const auto* size = NearestWindowSize(proposed->getWidth())) {
        width = size->mWidth;
        height = size->mHeight;
    }
    proposed->right = proposed->left + width;
    proposed->bottom = proposed->top + height + GetShownToolbarHeight();
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API JucedBaseView::setFrame(Steinberg::IPlugFrame* frame)
{
    const MessageThreadGuard onMessageThread;
    mFramePump.Detach();
    EditorView::setFrame(frame);
    if (frame)
        mFramePump.Attach(frame);
    if (JucedViewComp* view = ViewCompOf()) {
        setBounds(getX(), getY(), view->getWidth(), view->getHeight());
        view->ResizeSmartComponent();
    }
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API JucedBaseView::setContentScaleFactor(ScaleFactor factor)
{
    const MessageThreadGuard onMessageThread;
    if (factor <= 0.0f)
        return Steinberg::kResultFalse;
    mContentScale = factor;
    UpdateScale();
    return Steinberg::kResultOk;
}

void JucedBaseView::SetStandaloneHost(JuceNorvaneLib::IStandaloneHost* host)
{
    mHost = host;
    if (!host)
        return;
    if (JucedViewComp* view = ViewCompOf())
        view->FireSetAudioSettingsEnabled(1);
}

void JucedBaseView::OpenMidiAssignDialog(int32_t paramId, juce::Component* clicked)
{
    try {
        JuceNorvaneLib::DeclarativeUI::UIBuilder* builder = GetBuilder();
        JuceNorvaneLib::DeclarativeUI::SmartComponent* dialog = builder ? builder->GetMidiAssignDialog() : nullptr;
        if (!dialog)
            return;
        auto* assignDialog = dynamic_cast<JuceNorvaneLib::ParamMidiAssignDialog*>(dialog);
        if (assignDialog) {
            assignDialog->mParamId = paramId;
            assignDialog->UpdateAssignmentText();
        }
        if (clicked &&
            (!clicked->isEnabled() || (clicked->getParentComponent() && !clicked->getParentComponent()->isEnabled())))
            return;
        if (assignDialog && clicked)
            assignDialog->PlaceNextToComponent(clicked);
        dialog->Open(std::string());
        dialog->toFront(true);
    } catch (...) {
    }
}

void JucedBaseView::CloseMidiAssignDialog()
{
    JuceNorvaneLib::DeclarativeUI::UIBuilder* builder = GetBuilder();
    if (JuceNorvaneLib::DeclarativeUI::SmartComponent* dialog = builder ? builder->GetMidiAssignDialog() : nullptr)
        dialog->Close(std::string());
}

void JucedBaseView::OpenAboutBox()
{
    if (JuceNorvaneLib::DeclarativeUI::UIBuilder* builder = GetBuilder())
        builder->OpenAboutBox();
}

void JucedBaseView::Rebuild()
{
    if (!mController || !mController->GetPresetManager())
        return;
    mController->RebuildGui();
    if (auto* view = dynamic_cast<JucedViewComp*>(GetBuilder() ? GetBuilder()->GetRootView() : nullptr)) {
        SetViewComp(view);
        view->CheckOpenGLVersion();
    }
}

} // namespace Norvane::WrapperLib
