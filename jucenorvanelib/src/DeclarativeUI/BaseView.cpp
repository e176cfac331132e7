#include "DeclarativeUI/BaseView.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

#include "CLog.h"

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// JUCE's timers keep their own millisecond count: a callback may come this
// much before the steady clock reaches the deadline.
constexpr int64_t kTimerSlackMs = 10;

} // namespace

BaseView::BaseView(UIBuilder* builder, ViewComp* viewComp, bool guiLoaded)
    : SmartComponent("JUCE_BASE_VIEW"), ISmartComponentListener("JUCE_BASE_VIEW"), mBuilder(builder),
      mGuiLoaded(guiLoaded)
{
    SetViewComp(viewComp);
    NV_LOG("gui", kLogNotice, "CTOR BaseView");
}

BaseView::~BaseView()
{
    EndLife();
    if (ViewComp* view = mViewComp.Get())
        view->DetachOpenGLContext();
    NV_LOG("gui", kLogNotice, "DTOR BaseView");
    mRebuildHelper.stopTimer();
}

void BaseView::SetViewComp(ViewComp* viewComp)
{
    mViewComp = viewComp ? WatchedPointer<ViewComp>(viewComp, viewComp->GetLifeToken()) : WatchedPointer<ViewComp>();
}

void BaseView::SetGuiLoaded(bool loaded)
{
    mGuiLoaded = loaded;
    repaint();
}

void BaseView::PaintOverChildren(juce::Graphics& g)
{
    SmartComponent::PaintOverChildren(g);
    if (!mGuiLoaded)
        g.fillAll(juce::Colour(kFailedVeil));
}

void BaseView::UpdateScale()
{
    SmartComponent::UpdateScale();
    if (mBuilder) {
        // The display may have changed: its image set first, then the view.
        mBuilder->SelectImageSizeFolder();
        if (ViewComp* view = mViewComp.Get())
            view->UpdateScale();
    }
    repaint();
}

void BaseView::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!mViewComp.IsAlive() || !component)
        return;
    if (component->getName() == "Rebuild_Button")
        mRebuildHelper.Start(this);
}

void BaseView::RebuildHelper::Start(BaseView* target)
{
    mTarget = WatchedPointer<BaseView>(target);
    mDueAt = SteadyMilliseconds() + kRebuildDelayMs;
    startTimer(kRebuildDelayMs);
}

void BaseView::RebuildHelper::timerCallback()
{
    // A timer fired early (or driven by hand before the deadline) waits on.
    if (SteadyMilliseconds() < mDueAt - kTimerSlackMs)
        return;
    stopTimer();
    if (BaseView* target = mTarget.Get())
        target->Rebuild();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
