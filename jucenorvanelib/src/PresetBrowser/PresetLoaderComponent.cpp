/*
 * Keeps one selected preset in the popup menu and mirrors its name as the component's text; the
 * menu's current id is the source and the text is derived from it. A press emits the popup signal,
 * runs the base handling and then opens the menu, whose pick comes back through SetPreset with
 * notification on. Owners that load presets themselves call SetPreset with notification off, so
 * their updates do not return to them as picks. Disabling the component lays a colour over the
 * normal painting.
 */
#include "PresetBrowser/PresetLoaderComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/ProductTableAccess.h"

#include "CException.h"
#include "xml_tools.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

bool BoolAttribute(const XmlNode* node, const char* name, bool defaultValue)
{
    // The default stands in only for an absent attribute, not for one whose value fails to parse.
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute ? XmlTools::GetBoolAttribute(attribute, ElementName(node)) : defaultValue;
}

} // namespace

int32_t PresetLoaderComponent::ParseMode(const std::string& text)
{
    if (text == "single")
        return kSingle;
    if (text == "multi")
        return kMulti;
    return kAll;
}

SmartComponent* PresetLoaderComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    IPresetManager* manager = builder.GetPresetManager();
    if (!manager)
        NV_THROW("presetloader " + name + " needs the interface's preset manager");
    const XmlAttribute* mode = node->first_attribute("mode");
    return new PresetLoaderComponent(name, *manager, ParseMode(mode ? XmlTools::AttributeValue(mode) : "all"),
                                     BoolAttribute(node, "display-multi-child", true),
                                     BoolAttribute(node, "display-preset-name", true));
}

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager& presetManager, int32_t mode,
                                             bool displayMultiChild, bool displayPresetName)
    : SmartComponent(name), mPresetManager(presetManager), mMode(mode), mDisplayPresetName(displayPresetName),
      mMenu(presetManager, mode, displayMultiChild)
{
    RegisterSignal<void(const std::string&)>("PresetLoader_OpenPopup", &mOpenPopupSignal);
    RegisterSignal<void(const std::string&)>("CurrentPresetNameHovered", &mHoveredSignal);
    mClickOnMouseDown = true;
}

PresetLoaderComponent::~PresetLoaderComponent()
{
    EndLife();
}

void PresetLoaderComponent::ShowCurrentName()
{
    if (mDisplayPresetName)
        SetText(mMenu.GetSelectedEntry().mId.mName);
}

void PresetLoaderComponent::SetPreset(const PresetDataId& id, bool notify)
{
    // Only the id is replaced. ShowCurrentName reads the name back through the menu's selected
    // entry, so the id has to be set first.
    mMenu.mCurrentId = id;
    ShowCurrentName();
    repaint();
    if (notify)
        Fire(mComponentChangedSignal, getName().toStdString());
}

void PresetLoaderComponent::ShowModifiedMarker()
{
    if (mDisplayPresetName) {
        const std::string marker = mPresetManager.GetModifiedMarker();
        const std::string text = GetText();
        // With the marker "*" and a preset named Bass, an empty text becomes "Bass*"; a second
        // call finds the marker at the end and leaves the text alone.
        if (text.empty())
            SetText(mMenu.GetSelectedEntry().mId.mName + marker);
        else if (text.substr(text.size() - 1) != marker)
            SetText(text + marker);
    }
    repaint();
}

void PresetLoaderComponent::ClearPreset()
{
    mMenu.mCurrentId = PresetDataId();
    if (mDisplayPresetName)
        SetText("");
    repaint();
}

std::string PresetLoaderComponent::HoverText() const
{
    const PresetMenuEntry entry = mMenu.GetSelectedEntry();
    std::string text = entry.mId.mName;
    // A whole multi preset (a pick among the browser's results) has no part to name.
    if (entry.mId.mMode == 1 && entry.mPartIndex >= 0)
        text += " " + ProductTableAccess::GetMultiPartLabel(entry.mPartIndex, entry.mId.mInstrumentId);
    return text;
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& event)
{
    // isEnabled is false as well while an ancestor is disabled.
    if (!isEnabled())
        return;
    // Handlers of the popup signal and the base mouse handling may destroy this component, so the
    // watch is checked after each of them before a member is used again.
    const LifeWatch self = GetLifeWatch();
    mOpenPopupSignal(getName().toStdString());
    if (!self.IsAlive())
        return;
    SmartComponent::mouseDown(event);
    if (!self.IsAlive())
        return;
    mMenu.ShowPopupMenu(PresetPopupMenu::kPackMenu, true, [this](int id) {
        // A dismissed menu reports 0 and changes nothing. A pick is set with notify on, which is
        // what tells the loading side about it.
        if (id >= 1)
            SetPreset(mMenu.GetSelectedEntry().mId, true);
    });
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent& event)
{
    mHoveredSignal(HoverText());
    SmartComponent::mouseEnter(event);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent& event)
{
    mHoveredSignal(std::string());
    SmartComponent::mouseExit(event);
}

void PresetLoaderComponent::enablementChanged()
{
    mOverlayColour = isEnabled() ? NoColour : mDisableColour;
    SmartComponent::enablementChanged();
}

void PresetLoaderComponent::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mOverlayColour.getAlpha() != 0) {
        g.setColour(mOverlayColour);
        if (mCorners == 0) {
            g.fillRect(getLocalBounds());
        } else {
            // The corner size is relative to the width once the drawable is laid out.
            const float radius = mCornerSize <= 1.0f ? mCornerSize * static_cast<float>(getWidth()) : mCornerSize;
            // A corner size of 0.1 on a width of 200 gives a radius of 20, while a size of 8 is
            // used as 8 pixels.
            g.fillRoundedRectangle(getLocalBounds().toFloat(), radius);
        }
    }
}

} // namespace Norvane::JuceNorvaneLib
