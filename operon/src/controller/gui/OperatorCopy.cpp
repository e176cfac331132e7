/*
 * Provides a copy and paste control for operators, made of icons and a selector that listens to
 * them. The first click on an icon selects it, fires TrigCopy and puts the selector in state 1; a
 * click in that state fires TrigPaste, and the PasteDone slot brings it back to state 0. The
 * selector's parameter list is ordered: position 0 is the selected index, the following positions
 * are one on/off value per icon, and those after the operator count feed the group mask. Icon
 * indices start at 1, with 0 for no selection, while mask bits and list positions start at 0.
 */
#include "OperatorCopy.h"

#include "OperonParams.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/AColour.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <memory>

namespace Norvane::Operon {

using JuceNorvaneLib::AColour;

namespace {

// Each colour channel divided by 1.3, alpha kept.
juce::Colour Darker(juce::Colour colour)
{
    // The cast drops the fraction, so a channel of 255 becomes 196.
    const auto scale = [](juce::uint8 channel) {
        return static_cast<juce::uint8>(static_cast<float>(channel) * (1.0f / 1.3f));
    };
    return juce::Colour(scale(colour.getRed()), scale(colour.getGreen()), scale(colour.getBlue()), colour.getAlpha());
}

juce::Colour ColourOf(const std::string& attribute, const UI::XmlNode* node, const UI::XmlNode* style,
                      const UI::UIBuilderContext& context)
{
    const UI::XmlAttribute* found = UI::FindAttribute(attribute, node, style);
    // A missing attribute gives colour 0, which is fully transparent black, so that part is simply
    // not visible.
    return found ? AColour::GetColourAttribute(found, context) : juce::Colour(0);
}

} // namespace

// ------------------------------------------------------------ OperatorCopyIcon

OperatorCopyIcon::OperatorCopyIcon(const std::string& name) : SmartComponent(name)
{
    RegisterSlot<void(int, int)>("UpdateStatus", [this](int icon, int status) { UpdateStatus(icon, status); });
}

OperatorCopyIcon::~OperatorCopyIcon()
{
    // Stopping the timer first keeps a flash tick from reaching an icon that is being taken apart.
    stopTimer();
    EndLife();
}

OperatorCopyIcon* OperatorCopyIcon::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::XmlNode* style = UI::GetPredefinedStyle(node->first_attribute("predefined-style"),
                                                      context.mPredefinedStyles, context.mConstants);
    auto icon = std::make_unique<OperatorCopyIcon>(name);
    icon->mDefaultText = ColourOf("default-color", node, style, context);
    icon->mSelectedText = ColourOf("selected-color", node, style, context);
    icon->mActiveText = ColourOf("active-color", node, style, context);
    icon->mDefaultCircle = ColourOf("default-circle-color", node, style, context);
    const juce::Colour activeCircle = ColourOf("active-circle-color", node, style, context);
    // Selected and active circles come from the same attribute, so statuses 1 and 3 differ in text
    // colour only.
    icon->mSelectedCircle = Darker(activeCircle);
    icon->mActiveCircle = Darker(activeCircle);
    if (const UI::XmlAttribute* index = UI::FindAttribute("index", node, style))
        icon->mIndex = static_cast<int>(
            ArithmeticExpression::evaluate(XmlTools::AttributeValue(index), context.mNumericConstants));
    // Has to follow the colour reads, because it copies the default colours into the current and
    // painted ones.
    icon->ApplyStatus(0);
    return icon.release();
}

// Sets the resting colours for a status; 0 and 2 look alike and an unknown status turns
// transparent. The current colours are what a flash returns to, while mPaintedCircle is what is
// drawn and may differ during a flash.
void OperatorCopyIcon::ApplyStatus(int status)
{
    mStatus = status;
    switch (status) {
    case 0:
    case 2:
        mCurrentText = mDefaultText;
        mCurrentCircle = mDefaultCircle;
        break;
    case 1:
        mCurrentText = mSelectedText;
        mCurrentCircle = mSelectedCircle;
        break;
    case 3:
        mCurrentText = mActiveText;
        mCurrentCircle = mActiveCircle;
        break;
    default:
        mCurrentText = juce::Colour(0);
        mCurrentCircle = juce::Colour(0);
        break;
    }
    SetTextColour(mCurrentText);
    mPaintedCircle = mCurrentCircle;
}

void OperatorCopyIcon::UpdateStatus(int icon, int status)
{
    // The incoming icon number starts at 0 and mIndex at 1, so number 2 is taken by the icon with
    // index 3 and ignored by the others.
    if (icon + 1 != mIndex)
        return;
    ApplyStatus(status);
    repaint();
}

// The counters are not cleared here but at the end of a flash, so a call during a flash carries on
// with the cycle already running.
void OperatorCopyIcon::StartFlash()
{
    mAnimating = true;
    startTimer(kFlashTickMs);
}

// Each tick blends from a starting colour toward the active one. A cycle takes 26 ticks, frames 0
// to 25, then jumps back to the start; after kFlashCycles cycles the timer stops.
void OperatorCopyIcon::FlashTick()
{
    if (!mAnimating) {
        stopTimer();
        return;
    }
    // frame x 0.04, exact at the 26th tick of a cycle.
    float x = static_cast<float>(mFrameCount) / 25.0f;
    ++mFrameCount;
    if (x >= 1.0f) {
        ++mCycleCount;
        mFrameCount = 0;
        x = 1.0f;
    }
    // In status 3 the current colour already is the active one, and blending between equals would
    // show nothing, so the flash starts from the selected colour.
    const juce::Colour fromText = mStatus == 3 ? mSelectedText : mCurrentText;
    const juce::Colour fromCircle = mStatus == 3 ? mSelectedCircle : mCurrentCircle;
    SetTextColour(fromText.interpolatedWith(mActiveText, x));
    mPaintedCircle = fromCircle.interpolatedWith(mActiveCircle, x);
    if (mCycleCount >= kFlashCycles) {
        stopTimer();
        mAnimating = false;
        mCycleCount = 0;
        mFrameCount = 0;
        // Replaces the blend just set, so the last tick leaves the resting colours, including
        // those of a status that changed during the flash.
        SetTextColour(mCurrentText);
        mPaintedCircle = mCurrentCircle;
    }
    repaint();
}

void OperatorCopyIcon::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(mPaintedCircle);
    // The circle fills the middle three quarters: at 40 by 40 it is 30 wide and starts at 5. It is
    // drawn before the text, which would otherwise be covered.
    g.fillEllipse(0.125f * w, 0.125f * h, 0.75f * w, 0.75f * h);
    DrawText(g);
}

// ------------------------------------------------------------ OperatorCopySelector

OperatorCopySelector::OperatorCopySelector(const std::string& name, UI::IParameterControllerGenerator* generator,
                                           const std::vector<uint32_t>& ids, int operators)
    : ISmartComponentListener(name), IViewControlled(generator, ids, nullptr), mName(name), mIds(ids),
      mOperators(std::max(operators, 0)), mGroupMask(static_cast<size_t>(std::max(operators, 0)), false)
{
    RegisterSignal<void()>("TrigCopy", &mTrigCopy);
    RegisterSignal<void()>("TrigPaste", &mTrigPaste);
    RegisterSlot<void()>("PasteDone", [this] { PasteDone(); });
}

OperatorCopySelector::~OperatorCopySelector()
{
    // Icons may already be gone, so only those still alive are unhooked.
    EndLife();
    for (const auto& icon : mIcons)
        if (UI::SmartComponent* component = icon.Get())
            component->RemoveListener(this);
}

OperatorCopySelector* OperatorCopySelector::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes attributes(node, name, context);
    int operators = 6;
    if (const UI::XmlAttribute* count = node->first_attribute("nb-operators"))
        operators = static_cast<int>(
            ArithmeticExpression::evaluate(XmlTools::AttributeValue(count), context.mNumericConstants));
    std::vector<uint32_t> ids = ParamIdList(attributes);
    auto selector = std::make_unique<OperatorCopySelector>(name, &builder, ids, operators);
    // Icons are added in document order, and Select writes the on/off parameters by that position,
    // so the order of components must match the parameter list.
    for (const UI::XmlNode* child = node->first_node("component"); child; child = child->next_sibling("component")) {
        const UI::XmlAttribute* nameAttribute = child->first_attribute("name");
        XmlTools::RequireAttribute(nameAttribute, __FILE__, __LINE__, "name", "[Operator Copy Selector]");
        const std::string componentName =
            UI::ResolveConstant(XmlTools::AttributeValue(nameAttribute), context.mConstants);
        UI::SmartComponent* component =
            context.mViewComponent ? context.mViewComponent->GetChildComponent(componentName, true, 0) : nullptr;
        if (!component)
            NV_THROW("[Operator Copy Selector] Component " + componentName + " does not exist.");
        auto* icon = dynamic_cast<OperatorCopyIcon*>(component);
        if (!icon)
            NV_THROW("[Operator Copy Selector] Component " + componentName + " is not an OperatorCopyIcon.");
        selector->AddIcon(icon);
    }
    const UI::XmlAttribute* copy = node->first_attribute("copy-text");
    const UI::XmlAttribute* copied = node->first_attribute("copied-text");
    const UI::XmlAttribute* paste = node->first_attribute("paste-text");
    // The texts apply only if all three are given; otherwise ShowTexts leaves the icons' own text
    // alone.
    if (copy && copied && paste)
        selector->SetTexts(XmlTools::AttributeValue(copy), XmlTools::AttributeValue(copied),
                           XmlTools::AttributeValue(paste));
    return selector.release();
}

void OperatorCopySelector::AddIcon(OperatorCopyIcon* icon)
{
    mIcons.emplace_back(icon);
    icon->AddListener(this);
    // Covers an icon added after the texts were set, so AddIcon and SetTexts may be called in
    // either order.
    if (mHasTexts)
        icon->SetText(mCopyText);
}

void OperatorCopySelector::SetTexts(const std::string& copy, const std::string& copied, const std::string& paste)
{
    mCopyText = copy;
    mCopiedText = copied;
    mPasteText = paste;
    mHasTexts = true;
    ShowTexts(0);
}

OperatorCopyIcon* OperatorCopySelector::GetIcon(size_t position) const
{
    return position < mIcons.size() ? dynamic_cast<OperatorCopyIcon*>(mIcons[position].Get()) : nullptr;
}

// Index 0 means nothing is copied and gives every icon the copy text. With 3, the icon of index 3
// gets the copied text and the others the paste text.
void OperatorCopySelector::ShowTexts(int copiedIndex)
{
    if (!mHasTexts)
        return;
    for (size_t i = 0; i < mIcons.size(); ++i)
        if (OperatorCopyIcon* icon = GetIcon(i)) {
            if (copiedIndex == 0)
                icon->SetText(mCopyText);
            else
                icon->SetText(icon->mIndex == copiedIndex ? mCopiedText : mPasteText);
            icon->repaint();
        }
}

void OperatorCopySelector::WriteParam(size_t position, float value)
{
    // Positions beyond the list are ignored, so Select can run with fewer parameters than icons.
    if (position < mIds.size())
        SetParamValue(static_cast<int32_t>(mIds[position]), value, true);
}

bool OperatorCopySelector::GroupBit(int bit) const
{
    // Out-of-range bits read as false, which lets Select(0) and its bit -1 through without a
    // special case.
    return bit >= 0 && static_cast<size_t>(bit) < mGroupMask.size() && mGroupMask[static_cast<size_t>(bit)];
}

void OperatorCopySelector::Select(int index)
{
    if (!mIds.empty()) {
        const int steps = GetParameterController(static_cast<int32_t>(mIds[0])).GetItemCount();
        // Scales the index to 0..1: with 7 items, index 3 is written as 3 / 6 = 0.5. Fewer than
        // two items would divide by zero or less, so 0 is written instead.
        WriteParam(0, steps > 1 ? static_cast<float>(index) / static_cast<float>(steps - 1) : 0.0f);
    }
    mSelectedIndex = index;
    const int icons = static_cast<int>(mIcons.size());
    // The group counts only when pasting; a copy has a single source. With mask bits 0 and 2 set,
    // pasting on icon 3 switches on parameters 1 and 3, while pasting on icon 2 switches on
    // parameter 2 alone.
    const bool group = mState == 1 && GroupBit(index - 1);
    for (int i = 1; i <= icons; ++i) {
        const bool on = group ? GroupBit(i - 1) : i == index;
        WriteParam(static_cast<size_t>(i), on ? 1.0f : 0.0f);
    }
}

void OperatorCopySelector::ClickIcon(int index)
{
    if (index < 1 || index > static_cast<int>(mIcons.size()))
        return;
    // Runs before the signals so that their handlers find the selection already written, and
    // before mState changes so that the first click is treated as a copy.
    Select(index);
    if (mState == 0) {
        mTrigCopy();
        mState = 1;
        for (size_t i = 0; i < mIcons.size(); ++i)
            if (OperatorCopyIcon* icon = GetIcon(i); icon && icon->mIndex == index)
                icon->StartFlash();
        ShowTexts(index);
    } else {
        // The state stays at 1 until PasteDone arrives, so further clicks before that fire
        // TrigPaste again.
        mTrigPaste();
    }
}

void OperatorCopySelector::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* icon = dynamic_cast<OperatorCopyIcon*>(component))
        ClickIcon(icon->mIndex);
}

void OperatorCopySelector::PasteDone()
{
    // The target is taken before Select(0) below clears it, since it decides which icons flash:
    // the whole group if the target belongs to it, else the target alone.
    const int k = mSelectedIndex;
    if (k >= 1 && k <= static_cast<int>(mIcons.size())) {
        const bool group = GroupBit(k - 1);
        for (size_t i = 0; i < mIcons.size(); ++i) {
            OperatorCopyIcon* icon = GetIcon(i);
            if (icon && (group ? GroupBit(icon->mIndex - 1) : icon->mIndex == k))
                icon->StartFlash();
        }
    }
    mState = 0;
    Select(0);
    ShowTexts(0);
}

void OperatorCopySelector::UpdateViewFromModel(int32_t paramId)
{
    const int position = GetParamIdxFromId(paramId);
    // Skips the selection parameters the selector writes itself. With 6 operators, positions 0 to
    // 6 are ignored and 7 to 12 become mask bits 0 to 5.
    if (position <= mOperators)
        return;
    const int bit = position - mOperators - 1;
    if (bit < 0 || bit >= mOperators)
        return;
    mGroupMask[static_cast<size_t>(bit)] = GetParameterController(paramId).GetValue() > 0.0f;
}

// Losing one icon drops them all: the others are unhooked and the list is emptied, after which
// ClickIcon rejects every index.
void OperatorCopySelector::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (const auto& icon : mIcons)
        if (UI::SmartComponent* other = icon.Get(); other && other != component)
            other->RemoveListener(this);
    mIcons.clear();
}

} // namespace Norvane::Operon
