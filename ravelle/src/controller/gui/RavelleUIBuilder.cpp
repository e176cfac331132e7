/*
 * Builds the two interface elements that deal with modulations: the shared caches and the
 * destination panel that works on them. The builder owns the caches and hands the panel a bare
 * pointer, so the shared element has to be built before a panel is. The work sits in two free
 * functions that take the builder they serve; the class methods add the ownership.
 */
#include "RavelleUIBuilder.h"

#include "ModulationsCache.h"
#include "ModulationsDestPanel.h"

#include "DeclarativeUI/UIBuilderUtils.h"

#include "xml_tools.h"

namespace Norvane::Ravelle {

namespace UI = JuceNorvaneLib::DeclarativeUI;

RavelleUIBuilder::RavelleUIBuilder(JuceNorvaneLib::IPresetManager* presetManager,
                                   JuceNorvaneLib::IMidiAssignmentManager* midiAssignmentManager,
                                   UI::ViewComp* rootView, int32_t slot)
    : JucedUIBuilder(presetManager, midiAssignmentManager, rootView, slot)
{
}

RavelleUIBuilder::~RavelleUIBuilder()
{
    mModulations.reset();
}

bool RavelleUIBuilder::BuildProductSharedComponent(UI::XmlNode* element)
{
    if (UI::ElementName(element) != "multimodulations")
        return false;
    // The old caches go before the new ones are built, so if building throws, GetModulations gives
    // null.
    mModulations.reset();
    mModulations = BuildMultiModulations(element, *this);
    return true;
}

UI::SmartComponent* RavelleUIBuilder::BuildProductComponent(UI::XmlNode* element, const std::string&)
{
    return BuildRavelleComponent(element, *this, mModulations.get());
}

std::unique_ptr<JuceNorvaneLib::MultiModulationsCache> BuildMultiModulations(UI::XmlNode* element,
                                                                            UI::UIBuilder& builder)
{
    return JuceNorvaneLib::MultiModulationsCache::Create(element, "MultiModulations",
                                                         builder.GetControllerPresetManager(), builder.GetContext());
}

UI::SmartComponent* BuildRavelleComponent(UI::XmlNode* element, UI::UIBuilder& builder,
                                          JuceNorvaneLib::MultiModulationsCache* modulations)
{
    // The title is required before the element name is looked at, so the rule also covers elements
    // that end in nullptr.
    const UI::XmlAttribute* title = element->first_attribute("title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    const std::string name = UI::ResolveConstant(XmlTools::AttributeValue(title), builder.GetContext().mConstants);
    if (UI::ElementName(element) == "modulations-dest-panel")
        return JuceNorvaneLib::ModulationsDestPanel::Create(element, name, modulations);
    return nullptr;
}

} // namespace Norvane::Ravelle
