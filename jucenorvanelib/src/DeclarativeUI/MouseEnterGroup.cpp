/*
 * Merges the enter and exit events of a component and its nested children into one inside or
 * outside state. Record stores the newest state and event and triggers an asynchronous update,
 * which reports only when the state differs from the one last reported.
 */
#include "DeclarativeUI/MouseEnterGroup.h"

namespace Norvane::JuceNorvaneLib {

MouseEnterGroup::MouseEnterGroup(DeclarativeUI::SmartComponent* watched) : mWatched(watched), mHelper(*this)
{
    if (mWatched)
        mWatched->addMouseListener(&mHelper, true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    // No queued update may run once the group is being destroyed.
    mHelper.cancelPendingUpdate();
    if (mWatched)
        mWatched->removeMouseListener(&mHelper);
}

void MouseEnterGroup::Record(const juce::MouseEvent& event, bool inside)
{
    mCurrentState = inside;
    mLastEvent.reset();
    mLastEvent.emplace(mWatched ? event.getEventRelativeTo(mWatched) : event);
    mHelper.triggerAsyncUpdate();
}

void MouseEnterGroup::Helper::mouseEnter(const juce::MouseEvent& event)
{
    mGroup.Record(event, true);
}

void MouseEnterGroup::Helper::mouseExit(const juce::MouseEvent& event)
{
    mGroup.Record(event, false);
}

void MouseEnterGroup::Helper::handleAsyncUpdate()
{
    // Moving from a child to its neighbour records an exit, then an enter; the state ends as it
    // was, so nothing is reported.
    if (mGroup.mCurrentState == mGroup.mReportedState || !mGroup.mLastEvent)
        return;
    mGroup.mReportedState = mGroup.mCurrentState;
    // A copy, because the handler may lead to a new Record that replaces the stored event.
    const juce::MouseEvent event = *mGroup.mLastEvent;
    if (mGroup.mReportedState)
        mGroup.MouseEnteredGroup(event);
    else
        mGroup.MouseExitedGroup(event);
}

namespace DeclarativeUI {

// The component base is built before the group base and destroyed after it, so the listener is
// added and removed while the component exists.
SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(this)
{
    RegisterSignal<void()>("MouseEnterVoid", &mMouseEnterSignal);
    RegisterSignal<void()>("MouseExitVoid", &mMouseExitSignal);
}

SmartComponentMouseGroup::~SmartComponentMouseGroup()
{
    EndLife();
}

void SmartComponentMouseGroup::MouseEnteredGroup(const juce::MouseEvent& event)
{
    mMouseEnterSignal();
}

void SmartComponentMouseGroup::MouseExitedGroup(const juce::MouseEvent& event)
{
    mMouseExitSignal();
}

void SmartComponentOver::PaintOverChildren(juce::Graphics& g)
{
    // The qualified call reaches the base painting that this class's own PaintComponent leaves
    // out.
    SmartComponent::PaintComponent(g);
    SmartComponent::PaintOverChildren(g);
}

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
