/*
 * Maps skin elements to objects: given an XML node, it compares the element's name with each known
 * kElementName and builds the matching class. BuildOperonComponent makes the visual components and
 * BuildOperonAction the listeners that react to them. Both read the title first and return null
 * for a null node or an unknown kind, so a caller can tell that the element was not recognised
 * here.
 */
#include "OperonElements.h"

#include "AlgorithmSelector.h"
#include "AlgorithmViewer.h"
#include "EnvelopePanels.h"
#include "LevelScalingDisplay.h"
#include "LinkedBehaviours.h"
#include "ModDestManager.h"
#include "MsegPresetBrowser.h"
#include "OperatorCopy.h"
#include "OperonDadsr.h"
#include "OperonMultiSegmentEnvelope.h"
#include "OperonNoteCurveEditor.h"
#include "SyncedOperonMultiSegmentEnvelope.h"

#include "OperonParams.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "xml_tools.h"

namespace Norvane::Operon {

namespace {

// The title is required, and is checked before its value is read. It may refer to a skin constant,
// which is resolved here so that the created object gets the final name.
std::string NameOf(UI::XmlNode* element, UI::UIBuilder& builder)
{
    const UI::XmlAttribute* title = element->first_attribute("title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    return UI::ResolveConstant(XmlTools::AttributeValue(title), builder.GetContext().mConstants);
}

} // namespace

// Returns a new object as a raw pointer, which the caller has to take over. A new component needs
// its own branch here, or its element yields null.
UI::SmartComponent* BuildOperonComponent(UI::XmlNode* element, UI::UIBuilder& builder)
{
    if (!element)
        return nullptr;
    // Comes after the null check because NameOf dereferences the element, and before the kind is
    // known, so the title is required even of an element that ends up unrecognised.
    const std::string name = NameOf(element, builder);
    const std::string kind = UI::ElementName(element);
    if (kind == AlgorithmViewer::kElementName) {
        // Attributes are parsed inside the branches that call a constructor directly; the classes
        // with a Create get the node and read it themselves.
        const UI::ParametersAttributes attributes(element, name, builder.GetContext());
        return new AlgorithmViewer(name, &builder, attributes.mParamId);
    }
    if (kind == AlgorithmSelector::kElementName)
        return AlgorithmSelector::Create(element, name, builder);
    if (kind == Operator::kElementName) {
        const UI::ParametersAttributes attributes(element, name, builder.GetContext());
        return new Operator(name, &builder, ParamIdList(attributes));
    }
    if (kind == OperonMultiSegmentEnvelope::kElementName)
        return OperonMultiSegmentEnvelope::Create(element, name, builder);
    if (kind == SyncedOperonMultiSegmentEnvelope::kElementName)
        return SyncedOperonMultiSegmentEnvelope::Create(element, name, builder);
    if (kind == OperatorCopyIcon::kElementName)
        return OperatorCopyIcon::Create(element, name, builder);
    if (kind == OperonOriginalLevelScaling::kElementName) {
        const UI::ParametersAttributes attributes(element, name, builder.GetContext());
        return new OperonOriginalLevelScaling(name, &builder, ParamIdList(attributes));
    }
    if (kind == OperonNoteCurveEditor::kElementName)
        return OperonNoteCurveEditor::Create(element, name, builder);
    if (kind == MsegPresetBrowser::kElementName) {
        const UI::ParametersAttributes attributes(element, name, builder.GetContext());
        return new MsegPresetBrowser(name, &builder, attributes.mParamId);
    }
    if (kind == OperonDadsr::kElementName)
        return OperonDadsr::Create(element, name, builder);
    if (kind == OperonVuMeter::kElementName)
        return OperonVuMeter::Create(element, name, builder);
    return nullptr;
}

// Same scheme as BuildOperonComponent, but the result is seen only as a listener:
// OperatorCopySelector, for one, has several bases and is converted to this one on return.
UI::ISmartComponentListener* BuildOperonAction(UI::XmlNode* element, UI::UIBuilder& builder)
{
    if (!element)
        return nullptr;
    const std::string name = NameOf(element, builder);
    const std::string kind = UI::ElementName(element);
    if (kind == ModDestManager::kElementName)
        return ModDestManager::Create(element, name, builder);
    // The selector refers to its icons by "component" and throws when one does not exist, so the
    // icons have to be built before this action.
    if (kind == OperatorCopySelector::kElementName)
        return OperatorCopySelector::Create(element, name, builder);
    if (kind == EnvelopePanelManager::kElementName)
        return EnvelopePanelManager::Create(element, name, builder);
    if (kind == MsegPanelManager::kElementName)
        return MsegPanelManager::Create(element, name, builder);
    if (kind == HoveredWaveformDisplay::kElementName)
        return HoveredWaveformDisplay::Create(element, name, builder);
    if (kind == EnvelopeTabbedGroup::kElementName)
        return EnvelopeTabbedGroup::Create(element, name, builder);
    if (kind == UnisonPolyConstrainer::kElementName)
        return UnisonPolyConstrainer::Create(element, name, builder);
    if (kind == PanDisabler::kElementName)
        return PanDisabler::Create(element, name, builder);
    if (kind == PseudoDisabler::kElementName)
        return PseudoDisabler::Create(element, name, builder);
    return nullptr;
}

} // namespace Norvane::Operon
