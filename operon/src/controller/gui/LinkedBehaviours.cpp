/*
 * Implements four helpers that Create builds from an XML node and that then react to parameter
 * changes or to the mouse. They answer by writing parameters, emitting a signal or recolouring
 * other components. Two of them write parameters from inside their own update, so each needs a way
 * to keep those writes from starting another round. The two that listen to components attach after
 * construction, hold them by watched pointers and, when destroyed, detach from those still alive.
 */
#include "LinkedBehaviours.h"

#include "ModDestManager.h"

#include "OperonParams.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace Norvane::Operon {

using JuceNorvaneLib::DataBlock;

namespace {

std::vector<uint32_t> IdsOf(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    const UI::ParametersAttributes attributes(node, name, builder.GetContext());
    return ParamIdList(attributes);
}

int32_t FirstIdOf(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    const UI::ParametersAttributes attributes(node, name, builder.GetContext());
    // A node may give a list or a single id; the list wins when it has entries.
    return attributes.mParamIds.empty() ? attributes.mParamId : attributes.mParamIds.front();
}

UI::SmartComponent* Find(UI::UIBuilder& builder, const std::string& name)
{
    UI::ViewComp* root = builder.GetContext().mViewComponent;
    // Null both when there is no root view and when the name is not found; the callers decide
    // whether that is an error.
    return root ? root->GetChildComponent(name, true, 0) : nullptr;
}

std::string RequiredText(const UI::XmlNode* node, const char* attribute, UI::UIBuilder& builder)
{
    const UI::XmlAttribute* found = node->first_attribute(attribute);
    // Throws for a missing attribute, so the line below has one to read.
    XmlTools::RequireAttribute(found, __FILE__, __LINE__, attribute, "");
    return UI::ResolveConstant(XmlTools::AttributeValue(found), builder.GetContext().mConstants);
}

} // namespace

// ------------------------------------------------------------ UnisonPolyConstrainer

int UnisonPolyConstrainer::Voices(int index)
{
    // Both ends are clamped: -1 reads as 1 voice, 8 as 16 and 12 as 32.
    return kVoices[static_cast<size_t>(std::clamp(index, 0, 9))];
}

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& name, UI::IParameterControllerGenerator* generator,
                                             const std::vector<uint32_t>& ids)
    : ISmartComponentListener(name), IViewControlled(generator, ids, nullptr), mIds(ids)
{
    // UpdateViewFromModel and ApplyLimit index mIds up to 2 without checking; ids beyond the third
    // are ignored.
    if (ids.size() < 3)
        NV_THROW("[Unison Poly Constrainer] " + name + " needs 3 parameters, got " + std::to_string(ids.size()));
    RegisterSignal<void(int, int)>("DisableItem", &mDisableItem);
}

UnisonPolyConstrainer::~UnisonPolyConstrainer()
{
    EndLife();
}

UnisonPolyConstrainer* UnisonPolyConstrainer::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    return new UnisonPolyConstrainer(name, &builder, IdsOf(node, name, builder));
}

void UnisonPolyConstrainer::UpdateViewFromModel(int32_t paramId)
{
    // Its own writes come back here: a value that reads back as another
    // count (a choice list of another length) must not start the limit again.
    if (mWriting)
        return;
    const auto id = static_cast<uint32_t>(paramId);
    if (id == mIds[0]) {
        mUnison = GetParameterController(paramId).GetValue() > 0.0f;
        ApplyLimit();
    } else if (id == mIds[1]) {
        mUnisonVoices = Voices(IntegerValue(GetParameterController(paramId)));
        // Unison stops at 4 voices, which is index 3 of 0..9, hence the value 3/9 written back. A
        // reading of 16 voices is thus stored as 4 before the limit below uses it.
        if (mUnisonVoices > 4) {
            mUnisonVoices = 4;
            mWriting = true;
            SetParamValue(paramId, 1.0f / 3.0f, true);
            mWriting = false;
        }
        // With unison off, a new count is only remembered; the next change of the switch brings it
        // into the limit.
        if (mUnison)
            ApplyLimit();
    } else if (id == mIds[2]) {
        mPolyphony = Voices(IntegerValue(GetParameterController(paramId)));
        // The set of disabled items depends on the unison count alone, so a polyphony that fits
        // within 32 needs no new pass.
        if (mUnison && mUnisonVoices * mPolyphony > kMaxVoices)
            ApplyLimit();
    }
}

// Finds the largest polyphony entry that fits beside the current unison count, lowers the
// parameter if it is above that, then reports which items are out of reach. With 3 unison voices
// 32 / 3 allows 10, so i is 7 (8 voices): a polyphony of 16 becomes 8, written as 7/9, and items 8
// and 9 are disabled.
void UnisonPolyConstrainer::ApplyLimit()
{
    const int allowed = kMaxVoices / std::max(mUnisonVoices, 1);
    // Stays 9 when the loop finds no gap, as with 1 unison voice: 32 are allowed and nothing is
    // disabled.
    int i = 9;
    for (int k = 0; k < 9; ++k)
        if (kVoices[static_cast<size_t>(k)] <= allowed && allowed < kVoices[static_cast<size_t>(k) + 1]) {
            i = k;
            break;
        }
    if (kVoices[static_cast<size_t>(i)] < mPolyphony) {
        // Stored by hand, because mWriting makes UpdateViewFromModel ignore the write that
        // follows.
        mPolyphony = kVoices[static_cast<size_t>(i)];
        mWriting = true;
        SetParamValue(static_cast<int32_t>(mIds[2]), static_cast<float>(i) / 9.0f, true);
        mWriting = false;
    }
    // Items within the limit are reported too, so those disabled earlier come back when the unison
    // count drops.
    for (int j = 0; j <= 9; ++j)
        mDisableItem(j, j > i ? 1 : 0);
}

// ------------------------------------------------------------ PanDisabler

PanDisabler::PanDisabler(const std::string& name, UI::IParameterControllerGenerator* generator,
                         const std::vector<uint32_t>& ids)
    : ISmartComponentListener(name), IViewControlled(generator, ids, nullptr), mIds(ids)
{
    if (ids.size() < 2 + kOperators)
        NV_THROW("[Pan Disabler] " + name + " needs 8 parameters, got " + std::to_string(ids.size()));
    RegisterSignal<void(int)>("EnablePan", &mEnablePan);
    // Fills the bits before any change is reported. No signal goes out here, only from
    // UpdateViewFromModel.
    ReadData();
}

PanDisabler::~PanDisabler()
{
    EndLife();
}

PanDisabler* PanDisabler::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    return new PanDisabler(name, &builder, IdsOf(node, name, builder));
}

void PanDisabler::ReadData()
{
    const DataBlock data = GetParameterController(static_cast<int32_t>(mIds[1])).GetDataValue();
    // With no data the previous bits and the operators' parameters stay as they are.
    if (!data.mData || data.mSize < 1)
        return;
    const uint8_t byte = *static_cast<const uint8_t*>(data.mData);
    for (int i = 0; i < kOperators; ++i) {
        // Bit 0 belongs to the first operator and the two top bits are ignored. The parameter gets
        // the inverse of the bit: for a byte of 5, operators 1 and 3 are set and receive 0, the
        // other four receive 1.
        mBits[static_cast<size_t>(i)] = ((byte >> i) & 1u) != 0;
        SetParamValue(static_cast<int32_t>(mIds[static_cast<size_t>(2 + i)]),
                      mBits[static_cast<size_t>(i)] ? 0.0f : 1.0f, false);
    }
}

void PanDisabler::EmitEnablePan()
{
    // The range test must come first: with no operator selected mSelected is -1, which would index
    // outside mBits. The result is then 0.
    const bool enabled = mSelected >= 0 && mSelected < kOperators && mBits[static_cast<size_t>(mSelected)];
    mEnablePan(enabled ? 1 : 0);
}

void PanDisabler::UpdateViewFromModel(int32_t paramId)
{
    const auto id = static_cast<uint32_t>(paramId);
    if (id == mIds[0])
        mSelected = IntegerValue(GetParameterController(paramId)) - 1;
    else if (id == mIds[1])
        ReadData();
    else
        return;
    EmitEnablePan();
}

// ------------------------------------------------------------ PseudoDisabler

PseudoDisabler::PseudoDisabler(const std::string& name, UI::IParameterControllerGenerator* generator, int32_t paramId)
    : ISmartComponentListener(name), IViewControlled(generator, paramId, nullptr)
{
    if (GetParameterController(paramId).GetItemCount() <= 0)
        NV_THROW("Param set for PseudoDisabler is not discrete");
}

PseudoDisabler::~PseudoDisabler()
{
    // Comes before the detaching, while mChildren and the overrides of this class are still whole.
    EndLife();
    for (const auto& child : mChildren)
        if (UI::SmartComponent* component = child.Get())
            component->RemoveListener(this);
}

PseudoDisabler* PseudoDisabler::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    const std::string container = RequiredText(node, "container", builder);
    // Held by a unique_ptr so that the throw below for a missing container also frees it.
    auto disabler = std::make_unique<PseudoDisabler>(name, &builder, FirstIdOf(node, name, builder));
    UI::SmartComponent* component = Find(builder, container);
    if (!component)
        NV_THROW("Invalid container for pseudo-disabler");
    disabler->SetContainer(component);
    return disabler.release();
}

// The container must not be null, which Create has checked. The order of its children matters, as
// UpdateViewFromModel decides by position.
void PseudoDisabler::SetContainer(UI::SmartComponent* container)
{
    for (unsigned i = 0; i < container->GetChildComponentCount(); ++i)
        if (UI::SmartComponent* child = container->GetChildComponentAt(i)) {
            mChildren.emplace_back(child);
            child->AddListener(this);
        }
}

void PseudoDisabler::UpdateViewFromModel(int32_t paramId)
{
    const int n = IntegerValue(GetParameterController(paramId));
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (UI::SmartComponent* child = mChildren[i].Get()) {
            // The first n + 2 children look enabled: two for a value of 0, five for 3. Only the
            // colour changes, not whether the child can be used.
            child->mForegroundColour =
                static_cast<int>(i) < n + 2 ? juce::Colour(kEnabledForeground) : child->mDisableColour;
            child->repaint();
        }
}

void PseudoDisabler::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (auto& child : mChildren)
        if (child.PointsTo(component))
            child.Reset();
}

// ------------------------------------------------------------ HoveredWaveformDisplay

HoveredWaveformDisplay::HoveredWaveformDisplay(const std::string& name, UI::IParameterControllerGenerator* generator,
                                               int32_t paramId)
    : ISmartComponentListener(name), IViewControlled(generator, paramId, nullptr)
{
    if (GetParameterController(paramId).GetItemCount() <= 0)
        NV_THROW("Param set for HoveredWaveformDisplay is not discrete");
}

HoveredWaveformDisplay::~HoveredWaveformDisplay()
{
    EndLife();
    for (const auto& item : mItems)
        if (UI::SmartComponent* component = item.Get())
            component->RemoveListener(this);
}

HoveredWaveformDisplay* HoveredWaveformDisplay::Create(UI::XmlNode* node, const std::string& name,
                                                       UI::UIBuilder& builder)
{
    const std::string popup = RequiredText(node, "popup", builder);
    auto display = std::make_unique<HoveredWaveformDisplay>(name, &builder, FirstIdOf(node, name, builder));
    // Unlike the container above, a missing popup is accepted: the display then has no items and
    // writes nothing from hovering.
    if (UI::SmartComponent* component = Find(builder, popup))
        display->SetPopup(component);
    return display.release();
}

void HoveredWaveformDisplay::SetPopup(UI::SmartComponent* popup)
{
    const std::string prefix = popup->getName().toStdString() + "_Item";
    // Numbers start at 1, which leaves the value 0 free for no item under the mouse.
    for (int k = 1;; ++k) {
        UI::SmartComponent* item = popup->GetChildComponent(prefix + std::to_string(k), true, 0);
        if (!item)
            break;
        mItems.emplace_back(item);
        item->AddListener(this);
    }
}

float HoveredWaveformDisplay::ValueOf(const std::string& itemName) const
{
    const size_t at = itemName.find("Item");
    // The check for an empty list also keeps the division below from having a zero divisor.
    if (at == std::string::npos || mItems.empty())
        return 0.0f;
    const std::string suffix = itemName.substr(at + 4);
    long k = 0;
    // strtol would also accept leading spaces or a sign, so a digit is required first. With 8
    // items, "Wave_Item3" gives 3/8 = 0.375, and "Wave_Item12" is held at 1.
    if (!suffix.empty() && std::isdigit(static_cast<unsigned char>(suffix[0])))
        k = std::strtol(suffix.c_str(), nullptr, 10);
    return std::clamp(static_cast<float>(k) / static_cast<float>(mItems.size()), 0.0f, 1.0f);
}

void HoveredWaveformDisplay::onSmartComponentMouseEnter(UI::SmartComponent* component, const juce::MouseEvent&)
{
    const std::string name = component->getName().toStdString();
    // ValueOf would turn such a name into 0; returning here leaves the parameter untouched
    // instead.
    if (name.find("Item") == std::string::npos)
        return;
    SetAllParamValues(ValueOf(name), true);
}

void HoveredWaveformDisplay::onSmartComponentMouseExit(UI::SmartComponent*, const juce::MouseEvent&)
{
    SetAllParamValues(0.0f, true);
}

// Clears the hovered number on showing as well as on hiding, since the flag is not looked at.
bool HoveredWaveformDisplay::onSmartComponentVisibilityChanging(UI::SmartComponent*, bool)
{
    SetAllParamValues(0.0f, true);
    return true;
}

// Losing one item drops the whole list, because the item count is the divisor in ValueOf and a
// shorter list would shift the others' values. The remaining items are detached first, so hovering
// them no longer reaches this display; the one being deleted is left alone.
void HoveredWaveformDisplay::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (const auto& item : mItems)
        if (UI::SmartComponent* other = item.Get(); other && other != component)
            other->RemoveListener(this);
    mItems.clear();
}

} // namespace Norvane::Operon
