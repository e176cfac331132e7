/*
 * Turns a skin element into a clickable label for one mapped parameter and carries the user's
 * choice into the macro mapping. Create reads the attributes, and the constructor registers the
 * selector with the mapping manager, which the destructor undoes. A click either switches the
 * edited macro or opens a menu whose item ids BuildMenu assigns and ApplyMenuResult decodes, so
 * the two must change together. The answer arrives through a callback that may run after the
 * selector is gone.
 */
#include "GUI/ParamSelector.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "FixedString256.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedUIBuilder.h"
#include "LookAndFeel/AColour.h"
#include "Params/IParamManager.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamInterface.h"
#include "Params/ParamMappingMgr.h"
#include "Params/XmlDocument.h"
#include "dialogs/Presenter.h"

#include <cmath>

namespace Norvane::WrapperLib {

using namespace JuceNorvaneLib::DeclarativeUI;

ParamSelector* ParamSelector::Create(XmlNode* element, const std::string& name, ParamMappingMgr* mapping,
                                     JucedUIBuilder& builder)
{
    Attributes attributes;
    attributes.mViewComp = dynamic_cast<JucedViewComp*>(builder.GetRootView());
    if (!attributes.mViewComp)
        throw CException("[ParamSelector] RootComponent should be a JucedViewComp", __FILE__, __LINE__);
    UIBuilderContext& context = builder.GetContext();
    attributes.mParamName = ParametersAttributes(element, name, context).mParamName;
    attributes.mParamManager = builder.GetParamManager();
    attributes.mDescriptors = builder.GetDescriptors();
    const XmlNode* style =
        GetPredefinedStyle(element->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    // The attribute may be an expression over the skin's numeric constants, and its result is cut
    // toward zero: 2.7 gives 2 and -1.7 gives -1.
    auto number = [&](const char* attribute, int32_t fallback) {
        const XmlAttribute* found = FindAttribute(attribute, element, style);
        if (!found)
            return fallback;
        return static_cast<int32_t>(std::trunc(
            ArithmeticExpression::evaluate(std::string(found->value(), found->value_size()), context.mNumericConstants)));
    };
    if (const XmlAttribute* popup = FindAttribute("show-popup", element, style))
        attributes.mShowPopup = XmlTools::ReadBoolAttribute(popup, name, &context.mConstants);
    if (const XmlAttribute* prefix = FindAttribute("show-prefix", element, style))
        attributes.mShowPrefix = XmlTools::ReadBoolAttribute(prefix, name, &context.mConstants);
    attributes.mMappingIndex = number("mapping-index", -1);
    // A plain label of everything the mappable drives: no menu, no arrow.
    if (const XmlAttribute* targets = FindAttribute("show-targets", element, style);
        targets && XmlTools::ReadBoolAttribute(targets, name, &context.mConstants)) {
        // Set after mapping-index and show-popup were read, because it overrides both.
        attributes.mMappingIndex = IMappingLabel::kAllTargets;
        attributes.mShowPopup = false;
    }
    attributes.mIndirection = number("indirection", 0);
    // Without this attribute the colour stays 0x00FFFFFF, which PaintOverChildren takes as a
    // request for the text colour.
    if (const XmlAttribute* colour = FindAttribute("arrow-color", element, style))
        attributes.mArrowColour = JuceNorvaneLib::AColour::ParseColourAttribute(colour, context.mConstants);
    return new ParamSelector(name, mapping, attributes);
}

ParamSelector::ParamSelector(const std::string& name, ParamMappingMgr* mapping, const Attributes& attributes)
    : SmartComponent(name), mMapping(mapping), mAttributes(attributes)
{
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    if (mMapping)
        mMapping->AddComponentListener(mAttributes.mParamName, this);
}

ParamSelector::~ParamSelector()
{
    // The manager holds a raw pointer to this object, so it must be removed under the name it was
    // added with, and the manager has to outlive the selector.
    if (mMapping)
        mMapping->RemoveComponentListener(mAttributes.mParamName, this);
}

void ParamSelector::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // Cleared before the early return, so that a label of all targets has an empty path and
    // PaintOverChildren draws no arrow.
    mArrow.clear();
    if (mAttributes.mMappingIndex == kAllTargets)
        return;
    const int w = getWidth();
    const int h = getHeight();
    // Integer truncation applies at each step. For 100 by 30, u is -2 / 2 = -1, v is 11 / 2 = 5, t
    // is 94 and y is 15 - 2 = 13, so the corners are (89, 13), (99, 13) and (94, 18), pointing
    // down near the right edge.
    const int u = static_cast<int>(static_cast<float>(w) * -0.02999999523162842f) / 2;
    const int v = static_cast<int>(static_cast<float>(w) * 0.11999998092651368f) / 2;
    const int t = w + u - v;
    const int y = h / 2 - (h / 6) / 2;
    mArrow.clear();
    mArrow.addTriangle(static_cast<float>(t - v), static_cast<float>(y), static_cast<float>(w + u),
                       static_cast<float>(y), static_cast<float>(t), static_cast<float>(y + h / 6));
}

void ParamSelector::PaintOverChildren(juce::Graphics& g)
{
    SmartComponent::PaintOverChildren(g);
    const juce::Colour colour = mAttributes.mArrowColour == juce::Colour(0x00FFFFFFu) ? mTextColour
                                                                                      : mAttributes.mArrowColour;
    if (!g.getClipBounds().isEmpty() && !mArrow.isEmpty()) {
        g.setColour(colour);
        g.fillPath(mArrow);
    }
}

int32_t ParamSelector::SelectedMappingTab() const
{
    ParamInterface* tab = mAttributes.mParamManager ? mAttributes.mParamManager->GetReservedParam(kRM_MapControllerTab)
                                                    : nullptr;
    // A missing or non-float tab parameter counts as tab 0, the tab in which mouseDown offers
    // Assign.
    if (!tab || !tab->GetValue().IsFloat())
        return 0;
    // The part over the three slots, by the rule the mapping manager reads it with.
    return NormalizedToIndex(tab->GetValue().GetFloat(), 3);
}

// Ids start at 1 because the menu reports 0 when it is dismissed. With 3 choices the ids are 1 to
// 3, then 4 for the dash and 5 for Assign.
juce::PopupMenu ParamSelector::BuildMenu(const std::vector<std::pair<std::string, std::string>>& choices,
                                         const std::string& current, bool withAssign)
{
    juce::PopupMenu menu;
    const int count = static_cast<int>(choices.size());
    if (count <= kFlatMenuLimit) {
        for (int i = 0; i < count; ++i)
            menu.addItem(i + 1, choices[static_cast<size_t>(i)].second, true,
                         choices[static_cast<size_t>(i)].second == current);
        menu.addItem(count + 1, "-", true, current == "-");
        if (withAssign)
            menu.addItem(count + 2, "Assign", true, false);
        return menu;
    }
    // Longer lists are split into blocks of 20, without dash or Assign. With 45 choices groups is
    // 2: Part 1 holds ids 1 to 20, Part 2 holds 21 to 40 and Live holds 41 to 45. Ids run on
    // across submenus, so id - 1 remains the index into choices.
    const int groups = count / kFlatMenuLimit;
    for (int k = 0; k <= groups; ++k) {
        juce::PopupMenu part;
        for (int i = kFlatMenuLimit * k; i < std::min(count, kFlatMenuLimit * k + kFlatMenuLimit); ++i)
            part.addItem(i + 1, choices[static_cast<size_t>(i)].second, true,
                         choices[static_cast<size_t>(i)].second == current);
        menu.addSubMenu(k < groups ? "Part " + juce::String(k + 1) : juce::String("Live"), part);
    }
    return menu;
}

void ParamSelector::mouseDown(const juce::MouseEvent&)
{
    if (!mMapping || mAttributes.mMappingIndex == kAllTargets)
        return;
    const std::string current = GetText();
    int32_t local = -1;
    int32_t macro = 0;
    // A macro's selector toggles editing: with macro 3 edited, a click on its own selector sets 0
    // and a click on macro 5's sets 5. This comes before the mShowPopup test, so it also works
    // with the menu turned off.
    if (mAttributes.mMappingIndex < 0 && mAttributes.mDescriptors &&
        mAttributes.mDescriptors->FindParamId(0, mAttributes.mParamName, local) && local != -1 &&
        mMapping->GetMacroIndex(
            static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local))), macro) &&
        macro >= 1) {
        const int32_t edited = mMapping->GetEditedMacroIndex();
        mMapping->SetEditedMacroIndex(edited == macro ? 0 : macro);
        return;
    }
    if (!mAttributes.mShowPopup) {
        NV_LOG("gui", kLogNotice, "[param selector] do not show popup");
        return;
    }
    const auto choices = mMapping->GetSelectableDestinations(mAttributes.mParamName, mAttributes.mShowPrefix);
    if (choices.empty())
        return;
    const juce::PopupMenu menu = BuildMenu(choices, current, SelectedMappingTab() == 0);
    // The answer comes later, when this component may already be deleted; the safe pointer then
    // reads null. The choices are captured by value so that the answer is matched to the list that
    // was shown.
    juce::Component::SafePointer<ParamSelector> alive(this);
    JuceNorvaneLib::GetPresenter().ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(this),
                                            [alive, choices](int result) {
                                                if (ParamSelector* selector = alive.getComponent())
                                                    selector->ApplyMenuResult(result, choices);
                                            });
}

void ParamSelector::ApplyMenuResult(int result, const std::vector<std::pair<std::string, std::string>>& choices)
{
    if (result <= 0 || !mMapping)
        return;
    const int count = static_cast<int>(choices.size());
    // The size test is needed because a split menu has no Assign entry, so count + 2 means
    // assignment only for a flat one.
    if (result == count + 2 && count <= kFlatMenuLimit) {
        const int32_t tab = SelectedMappingTab();
        if (GetText().empty() && tab == 0) {
            mMapping->SetMappingByName(mAttributes.mParamName, "Empty", mAttributes.mMappingIndex,
                                       mAttributes.mIndirection);
            SetShownText(std::string());
        }
        if (mAttributes.mViewComp)
            mAttributes.mViewComp->FireOpenGuiSlot(tab);
        mMapping->StartMapAssign(mAttributes.mParamName);
    } else if (result >= 1 && result <= count) {
        const auto& choice = choices[static_cast<size_t>(result - 1)];
        // The display text is set first; if the manager refuses the key, Reset replaces it with a
        // dash and asks for the mapping to be cleared.
        SetShownText(choice.second);
        if (!mMapping->SetMappingByName(mAttributes.mParamName, choice.first, mAttributes.mMappingIndex,
                                        mAttributes.mIndirection))
            Reset();
    } else {
        // The dash entry, with id count + 1, ends here, and so does an id beyond the list.
        Reset();
    }
    NV_LOG("gui", kLogNotice, "[param selector] update text to  ", GetText());
}

// The label shows a dash even without a manager; the result is true only when the manager accepted
// the change.
bool ParamSelector::Reset()
{
    NV_LOG("gui", kLogNotice, "[param selector] reset");
    SetShownText("-");
    return mMapping && mMapping->SetMappingByName(mAttributes.mParamName, "-", mAttributes.mMappingIndex,
                                                  mAttributes.mIndirection);
}

void ParamSelector::SetShownText(const std::string& text)
{
    SetText(text);
    repaint();
}

} // namespace Norvane::WrapperLib
