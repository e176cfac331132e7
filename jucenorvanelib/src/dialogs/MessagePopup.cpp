/*
 * Runs a popup with a title, a message and three answer buttons, and fits its height to the
 * message text. UpdateAfterChildrenLoading finds the children and has to run before the setters,
 * which do nothing while their child is null. Reset and SetMessage lead to UpdateLayout, which
 * builds on mRestHeight, the height of everything but the message. A click runs the callback
 * stored for that button, then closes the popup.
 */
#include "dialogs/MessagePopup.h"

#include "LookAndFeel/Glyphs.h"
#include "widgets/Button.h"

#include "CException.h"
#include "xml_tools.h"

#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kButtonNames[] = {"MessagePopup Buttons 1", "MessagePopup Buttons 2", "MessagePopup Buttons 3"};

bool AnswerTrue()
{
    return true;
}

} // namespace

MessagePopup::MessagePopup(const std::string& name, bool darkening)
    : ATopLevelComponent(name, true, false, darkening, true)
{
}

MessagePopup::~MessagePopup()
{
    EndLife();
    // A slot has no button if loading did not get as far as finding it.
    for (Slot& slot : mSlots)
        if (slot.mButton)
            slot.mButton->RemoveListener(this);
}

MessagePopup* MessagePopup::Create(XmlNode* node, const std::string& name)
{
    bool darkening = true;
    if (const XmlAttribute* attribute = node->first_attribute("darkening-parent"))
        darkening = XmlTools::GetBoolAttribute(attribute, std::string(node->name(), node->name_size()));
    return new MessagePopup(name, darkening);
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTitle = dynamic_cast<Button*>(GetChildComponent("MessagePopup Title", true, 0));
    mMessage = GetChildComponent("MessagePopup Message", true, 0);
    if (!mTitle || !mMessage)
        NV_THROW("Missing mandatory button in MessagePopup");
    // Taken before Reset below, whose layout changes both heights. A popup of 200 with a message
    // of 80 has a rest of 120.
    mRestHeight = getHeight() - mMessage->getHeight();
    for (size_t i = 0; i < mSlots.size(); ++i) {
        mSlots[i].mButton = dynamic_cast<Button*>(GetChildComponent(kButtonNames[i], true, 0));
        if (!mSlots[i].mButton)
            NV_THROW("Missing mandatory button in MessagePopup");
    }
    for (Slot& slot : mSlots)
        slot.mButton->AddListener(this);
    Reset();
}

void MessagePopup::Reset()
{
    if (mTitle) {
        mTitle->SetText("Info");
        mTitle->SetIconText(kGlyphInformation);
    }
    if (mMessage) {
        mMessage->mTextMultiline = true;
        mMessage->mTextFitted = false;
        mMessage->SetText({});
        UpdateLayout({});
    }
    SetButton(0, "Ok", AnswerTrue, true);
    SetButton(1, {}, AnswerTrue, true);
    SetButton(2, {}, AnswerTrue, true);
    // SetButton has opened every button, so the spare ones are closed afterwards, leaving the
    // first one found.
    bool first = true;
    for (Slot& slot : mSlots) {
        if (!slot.mButton)
            continue;
        if (!first)
            slot.mButton->Close({});
        first = false;
    }
}

// An index past the slots throws std::out_of_range. The visibility is set after Open so that the
// caller's choice has the last word, and an empty callback becomes AnswerTrue, so a stored
// callback can be called.
void MessagePopup::SetButton(size_t index, const std::string& text, Callback callback, bool visible)
{
    Slot& slot = mSlots.at(index);
    if (!slot.mButton)
        return;
    slot.mButton->SetText(text);
    slot.mButton->Open({});
    slot.mButton->setVisible(visible);
    slot.mCallback = callback ? std::move(callback) : Callback(AnswerTrue);
}

void MessagePopup::SetMessage(const std::string& text)
{
    if (!mMessage)
        return;
    mMessage->mTextMultiline = true;
    mMessage->mTextFitted = false;
    mMessage->SetText(text);
    UpdateLayout(text);
}

float MessagePopup::GetTextHeight(const std::string& text) const
{
    if (!mMessage)
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(mMessage->GetFont(), juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f,
                            static_cast<float>(mMessage->getWidth()), juce::Justification(mMessage->mJustification));
    // A count of -1 takes in all glyphs, and whitespace is included. Empty text gives a height of
    // 0.
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

void MessagePopup::UpdateLayout(const std::string& text)
{
    if (!mMessage)
        return;
    // Keeps ResizeSmartComponent from running the base layout and recomputing mRestHeight while
    // the heights are half changed.
    mInLayout = true;
    const int messageHeight =
        static_cast<int>(static_cast<float>(mRestHeight) * kMessageMarginRatio + GetTextHeight(text));
    // Read before the resize and set again after it, so the text keeps the font it was measured
    // with.
    const juce::Font font = mMessage->GetFont();
    mMessage->SetHeight(messageHeight);
    mMessage->SetFont(font);

    // Measured before the popup's height changes, so the buttons keep their distance from the
    // bottom. If the popup grows from 200 to 230, a button at y 160 is 40 from the bottom and
    // moves to 190.
    std::array<int, 3> fromBottom{};
    for (size_t i = 0; i < mSlots.size(); ++i)
        if (mSlots[i].mButton)
            fromBottom[i] = getHeight() - mSlots[i].mButton->getY();
    SetHeight(messageHeight + mRestHeight);
    const int height = getHeight();

    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->SetChildRelBounds(this, getX(), getY(), getWidth(), height);
    UpdateDrawablesBounds();
    SetChildRelBounds(mMessage, mMessage->getX(), mMessage->getY(), mMessage->getWidth(), mMessage->getHeight());
    for (size_t i = 0; i < mSlots.size(); ++i) {
        Button* button = mSlots[i].mButton;
        if (!button)
            continue;
        button->setBounds(button->getX(), height - fromBottom[i], button->getWidth(), button->getHeight());
        SetChildRelBounds(button, button->getX(), button->getY(), button->getWidth(), button->getHeight());
    }
    if (getWidth() > 0)
        mAspectRatio = static_cast<float>(height) / static_cast<float>(getWidth());
    mInLayout = false;
    repaint();
}

void MessagePopup::ResizeSmartComponent()
{
    if (mInLayout)
        return;
    ATopLevelComponent::ResizeSmartComponent();
    // A resize from outside may change the popup and the message alike, so the next layout needs a
    // new rest height.
    mRestHeight = getHeight() - (mMessage ? mMessage->getHeight() : 0);
}

void MessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The callback may destroy the popup; the watch tells, and then no member may be touched.
    const LifeWatch self = GetLifeWatch();
    for (Slot& slot : mSlots) {
        if (slot.mButton != component || !slot.mCallback)
            continue;
        // A copy, because the callback may call SetButton and replace the function that is still
        // running.
        const Callback callback = slot.mCallback;
        callback();
        if (!self.IsAlive())
            return;
    }
    Close({});
}

} // namespace Norvane::JuceNorvaneLib
