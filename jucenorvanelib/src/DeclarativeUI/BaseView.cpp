/*
 * Hosts the root view of a skin, with an optional debug toolbar above it. The toolbar's clicks
 * come back to this view, which either starts a delayed rebuild or has the builder write the
 * selected component's bounds into the skin file. The builder is handed a pointer to the mover
 * inside the toolbar, so that pointer is withdrawn when the toolbar is taken away and when the
 * view is destroyed. The root view is only watched, and its top follows the height of the shown
 * toolbar.
 */
#include "DeclarativeUI/BaseView.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"
#include "DeclarativeUI/WindowFocus.h"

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
    // Set before the toolbar is shown, since showing it looks up the root view to place it.
    SetViewComp(viewComp);
    mDebugToolbar.setVisible(false);
    NV_LOG("gui", kLogNotice, "CTOR BaseView");
    if (mBuilder)
        ShowDebugToolbar(mBuilder->GetContext().mShowDebugToolbar);
}

BaseView::~BaseView()
{
    EndLife();
    if (ViewComp* view = mViewComp.Get())
        view->DetachOpenGLContext();
    // The builder's components must not keep calling a mover about to go.
    if (mDebugToolbarShown && mBuilder)
        mBuilder->SetComponentsListener(nullptr);
    NV_LOG("gui", kLogNotice, "DTOR BaseView");
    // A rebuild still waiting is dropped with the view.
    mRebuildHelper.stopTimer();
}

void BaseView::SetViewComp(ViewComp* viewComp)
{
    // Without a view there is no life token to read, so the pointer is emptied instead.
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

int BaseView::GetShownToolbarHeight() const
{
    return mDebugToolbarShown ? mDebugToolbar.getHeight() : 0;
}

void BaseView::ShowDebugToolbar(bool on)
{
    if (!on) {
        // Only a shown toolbar has put its mover on the builder, so this test must come before the
        // flag is cleared.
        if (mDebugToolbarShown && mBuilder)
            mBuilder->SetComponentsListener(nullptr);
        removeChildComponent(&mDebugToolbar);
        mDebugToolbar.setVisible(false);
        // Cleared before the view is placed, because the toolbar height is read through this flag:
        // a view at y = 30 then goes back to 0.
        mDebugToolbarShown = false;
        PlaceViewBelowToolbar();
        return;
    }
    mDebugToolbar.SetListener(this);
    // A strip across the top: the root view lies below it.
    mDebugToolbar.setBounds(0, 0, getWidth(), mDebugToolbar.getHeight());
    mDebugToolbar.setVisible(true);
    addChildComponent(mDebugToolbar);
    mDebugToolbar.toFront(false);
    if (mBuilder)
        mBuilder->SetComponentsListener(&mDebugToolbar.GetComponentMover());
    mDebugToolbarShown = true;
    PlaceViewBelowToolbar();
}

void BaseView::PlaceViewBelowToolbar()
{
    ViewComp* view = mViewComp.Get();
    // A view that sits in another parent, or in none, keeps its position.
    if (!view || view->getParentComponent() != this)
        return;
    view->setTopLeftPosition(0, GetShownToolbarHeight());
    view->UpdateHostBounds();
}

void BaseView::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mDebugToolbarShown)
        mDebugToolbar.setBounds(mDebugToolbar.getX(), mDebugToolbar.getY(), getWidth(), mDebugToolbar.getHeight());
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

void BaseView::focusOfChildComponentChanged(FocusChangeType cause)
{
    SmartComponent::focusOfChildComponentChanged(cause);
    // The test includes child components, so focus moving from one child to another is left alone.
    if (!hasKeyboardFocus(true))
        KeepHeldFocus(*this);
}

void BaseView::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!mViewComp.IsAlive() || !component)
        return;
    // The buttons are told apart by component name. Saving also needs the toolbar option in the
    // builder's context, so showing the toolbar through ShowDebugToolbar alone is not enough.
    const juce::String name = component->getName();
    if (name == "Rebuild_Button")
        mRebuildHelper.Start(this);
    else if (name == "Save_Button" && mBuilder && mBuilder->GetContext().mShowDebugToolbar)
        SaveSelectedBounds();
}

// Needs a builder, which the caller has checked. A save that returns false and one that throws a
// std::exception both end in the log.
void BaseView::SaveSelectedBounds()
{
    SmartComponent* selected = mDebugToolbar.GetComponentMover().GetSelected();
    if (!selected) {
        NV_LOG("gui", kLogError, "Could not save the current component's position since no current component is set");
        return;
    }
    const std::string& skinFile = mBuilder->GetSkinFile();
    try {
        if (mBuilder->SaveComponentBoundsInFile(selected, skinFile))
            NV_LOG("gui", kLogNotice, "Saved the position of ", selected->getName().toStdString(), " in ", skinFile);
        else
            NV_LOG_LOC("gui", kLogError, "Could not save the position of ", selected->getName().toStdString(), " in ",
                       skinFile);
    } catch (const std::exception& e) {
        NV_LOG_LOC("gui", kLogError, "Could not save the position of ", selected->getName().toStdString(), " in ",
                   skinFile, ": ", e.what());
    }
}

// Each start replaces the deadline. Clicks at 1000 and 1060 ms leave one deadline at 1160; with
// the slack of 10 a callback at 1145 waits on and one at 1150 rebuilds.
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
    // Stopped before rebuilding, so one deadline gives one rebuild and a start made during Rebuild
    // stays in force.
    stopTimer();
    if (BaseView* target = mTarget.Get())
        target->Rebuild();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
