/*
 * Lays out a fixed-size strip holding a component mover and a row of labelled buttons that exist
 * while a listener is set. SetListener drives the buttons: it drops the old ones, stores the new
 * listener and adds fresh ones registered with it. The destructor removes the buttons the same
 * way.
 */
#include "widgets/DebugToolbar.h"

#include "LookAndFeel/AColour.h"
#include "widgets/Button.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

DebugToolbar::DebugToolbar() : SmartComponent(kName), mMover(kMoverName)
{
    mBgColour = AColour::GetInstance().GetColour("bg-darkblue");
    setBounds(getX(), getY(), kWidth, kHeight);
    addAndMakeVisible(mMover);
    mMover.toFront(false);
}

DebugToolbar::~DebugToolbar()
{
    EndLife();
    RemoveButtons();
}

void DebugToolbar::RemoveButtons()
{
    // The listener may already be gone, in which case the buttons are removed without being
    // unregistered.
    ISmartComponentListener* listener = mListener.Get();
    for (const std::unique_ptr<Button>& button : mButtons) {
        if (listener)
            button->RemoveListener(listener);
        removeChildComponent(button.get());
    }
    mButtons.clear();
}

void DebugToolbar::SetListener(ISmartComponentListener* listener)
{
    // This must run before mListener changes, because RemoveButtons unregisters the buttons from
    // the listener still stored there.
    RemoveButtons();
    mListener =
        listener ? WatchedPointer<ISmartComponentListener>(listener) : WatchedPointer<ISmartComponentListener>();
    if (!listener)
        return;
    AddButton("Save");
    AddButton("Rebuild");
}

void DebugToolbar::AddButton(const std::string& label)
{
    const AColour& colours = AColour::GetInstance();
    auto button = std::make_unique<Button>(label + "_Button", false);
    button->mBgColour = colours.GetColour("popupmenu-bg");
    button->mHoverColour = colours.GetColour("popupmenu-active-bg");
    button->SetTextColour(colours.GetColour("popupmenu-text"));
    button->SetTextColorActive(colours.GetColour("popupmenu-active-text"));
    button->SetText(label);
    // The new button is not in mButtons yet, so the count is its index: x is 550 for the first and
    // 652 for the second, 2 pixels after the first ends.
    const int x = kFirstButtonX + kButtonStep * static_cast<int>(mButtons.size());
    button->setBounds(x, 0, kButtonWidth, getHeight());
    button->UpdateDrawablesBounds();
    if (ISmartComponentListener* listener = mListener.Get())
        button->AddListener(listener);
    addAndMakeVisible(*button);
    button->toFront(false);
    button->UpdateAfterChildrenLoading();
    mButtons.push_back(std::move(button));
}

} // namespace Norvane::JuceNorvaneLib
