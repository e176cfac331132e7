/*
 * Keeps the flags that say which mode veil a widget shows, and owns the label child placed on that
 * widget. Init stores the table and the owner, then UpdateFromController takes the parameter's
 * flags, creates the label when first needed and has UpdateLabelText fill it from the assignment
 * table. Painting only reads this state: PaintOverlay asks GetOverlayColour for the colour and
 * leaves the filling to the widget. The owner is held as a plain pointer, so it must outlive every
 * call that reaches it.
 */
#include "DeclarativeUI/MidiAssignable.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/SmartComponent.h"
#include "VST3/ControllerServices.h"

#include "CException.h"

#include <cmath>
#include <utility>

namespace Norvane::JuceNorvaneLib {

namespace {

// The colour at alpha rounded to 8 bits (0.5 gives 128, 0.85 gives 217).
juce::Colour WithAlpha(juce::uint32 argb, double alpha)
{
    // Rounding matters here: 255 * 0.5 is 127.5, which a plain cast would cut to 127.
    return juce::Colour(argb).withAlpha(static_cast<juce::uint8>(std::lround(255.0 * alpha)));
}

} // namespace

MidiAssignable::~MidiAssignable()
{
    ReleaseLabel();
}

MidiAssignable::MidiAssignable(MidiAssignable&& other) noexcept
{
    *this = std::move(other);
}

MidiAssignable& MidiAssignable::operator=(MidiAssignable&& other) noexcept
{
    // Without this test a self-move would destroy the label before moving it.
    if (this == &other)
        return *this;
    // The old label goes first, while the members still describe the binding it belonged to.
    ReleaseLabel();
    mMidiAssignable = other.mMidiAssignable;
    mMappable = other.mMappable;
    mAutomatable = other.mAutomatable;
    mModeSourceSet = other.mModeSourceSet;
    mModeTargetIsThis = other.mModeTargetIsThis;
    mManager = other.mManager;
    mOwner = other.mOwner;
    mSelected = other.mSelected;
    mMidiLearnOn = other.mMidiLearnOn;
    mMapModeOn = other.mMapModeOn;
    mAutomationModeOn = other.mAutomationModeOn;
    // Only ownership moves; the label component keeps its address, so it stays a valid child of
    // the same owner.
    mCCLabel = std::move(other.mCCLabel);
    mCC = other.mCC;
    mChannel = other.mChannel;
    // The source loses its owner and table, so its later repaints do nothing and its PaintOverlay
    // returns false.
    other.mOwner = nullptr;
    other.mManager = nullptr;
    return *this;
}

void MidiAssignable::ReleaseLabel()
{
    // A JUCE component takes itself out of its parent when destroyed, so no explicit removal from
    // the owner is needed.
    mCCLabel.reset();
}

void MidiAssignable::Init(const MidiAssignmentManager* manager, DeclarativeUI::SmartComponent* owner,
                          IParameterController* controller)
{
    if (!owner)
        throw CException("Cannot have a parent null", "Norvane::JuceNorvaneLib::MidiAssignable::Init", __LINE__);
    mManager = manager;
    mOwner = owner;
    if (controller)
        UpdateFromController(controller);
}

void MidiAssignable::CreateLabel()
{
    ReleaseLabel();
    mCCLabel = std::make_unique<DeclarativeUI::SmartComponent>("MidiCCLabel");
    // A strip along the owner's bottom edge, placed once from its present size: an owner 60 high
    // gets the label at y 45.
    mCCLabel->setBounds(0, mOwner->getHeight() - kLabelHeight, mOwner->getWidth(), kLabelHeight);
    juce::Font font = mCCLabel->mFont;
    font.setHeight(kLabelFontHeight);
    mCCLabel->SetFont(font);
    mCCLabel->setColour(juce::Label::textColourId, juce::Colours::black);
    // The caption is drawn in the drawable's text colour.
    mCCLabel->SetTextColour(juce::Colours::black);
    // Clicks pass through to the widget below, which the label partly covers.
    mCCLabel->setInterceptsMouseClicks(false, false);
    // Adds the label without showing it; SetLabelVisible decides when it appears.
    mOwner->addChildComponent(mCCLabel.get());
}

std::string MidiAssignable::GetLabelText() const
{
    return mCCLabel ? mCCLabel->GetText() : std::string();
}

void MidiAssignable::UpdateFromController(IParameterController* controller)
{
    // Set before the label work below, because UpdateLabelText returns at once while this flag is
    // false.
    mMidiAssignable = mOwner && controller && controller->IsMidiAssignable();
    if (mMidiAssignable && !mCCLabel) {
        CreateLabel();
        UpdateLabelText(controller->GetId());
    } else if (mCCLabel) {
        mCCLabel->setVisible(false);
        if (controller)
            UpdateLabelText(controller->GetId());
    }
    mMappable = controller && controller->IsMappable();
    mAutomatable = controller && controller->IsAutomatable();
    // A newly taken parameter starts neither as the mapping target nor as selected.
    mModeTargetIsThis = false;
    mSelected = false;
}

void MidiAssignable::SetLearnState(bool selected)
{
    if (!mMidiAssignable && !mMappable)
        return;
    mSelected = selected;
    RepaintOwner();
}

void MidiAssignable::UpdateLabelText(int32_t paramId)
{
    if (!mMidiAssignable)
        return;
    int32_t channel = -1;
    int32_t number = -1;
    // A failed lookup puts both values back to -1, so no partly written pair is kept.
    if (!mManager || !mManager->FindFirstAssignment(paramId, channel, number)) {
        channel = -1;
        number = -1;
    }
    mCC = number;
    mChannel = channel;
    if (mCCLabel) {
        // The channel is stored from 0 and shown from 1: controller 74 on channel 0 reads "74[1]".
        mCCLabel->SetText(mCC == -1 ? std::string() : std::to_string(mCC) + "[" + std::to_string(mChannel + 1) + "]");
        mCCLabel->repaint();
    }
    RepaintOwner();
}

void MidiAssignable::SetLabelVisible(bool visible)
{
    if (mCCLabel)
        mCCLabel->setVisible(visible);
}

void MidiAssignable::RepaintOwner()
{
    if (mOwner)
        mOwner->repaint();
}

bool MidiAssignable::OwnerDisabled() const
{
    // A component reads disabled when it or any of its parents is.
    return !mOwner || !mOwner->isEnabled();
}

juce::Colour MidiAssignable::GetOverlayColour() const
{
    juce::Colour result = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0));
    if (!AnyModeOn() || OwnerDisabled())
        return result;
    // A mappable parameter takes precedence over the automation case, which also needs a source to
    // be set.
    if (mMappable && mMapModeOn)
        result = mSelected ? WithAlpha(kRed, 0.5) : WithAlpha(kDarkCyan, 0.85);
    else if (mAutomatable && (mMapModeOn || mAutomationModeOn) && mModeSourceSet)
        result = mModeTargetIsThis ? WithAlpha(kRed, 0.5) : WithAlpha(kDarkCyan, 0.5);
    // Tested last so that MIDI learn overrides a mapping colour when both modes are on.
    if (mMidiAssignable && mMidiLearnOn)
        result = mCC == -1 ? WithAlpha(kBlueViolet, 0.5) : WithAlpha(kRed, 0.5);
    return result;
}

bool MidiAssignable::PaintOverlay(juce::Graphics& g)
{
    if (!mManager || !mOwner || !AnyModeOn() || OwnerDisabled())
        return false;
    if (mSelected) {
        g.setColour(juce::Colours::black);
        // The 2 pixel stroke is centred on a rectangle inset by 1, so it stays inside the bounds:
        // for a width of 100 it spans 0 to 100.
        g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(mOwner->getWidth() - 2),
                               static_cast<float>(mOwner->getHeight() - 2), 1.0f, 2.0f);
    }
    // Must come after the outline, since the caller fills with whatever colour is left on g.
    g.setColour(GetOverlayColour());
    return true;
}

} // namespace Norvane::JuceNorvaneLib
