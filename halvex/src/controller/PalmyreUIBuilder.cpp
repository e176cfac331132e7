/*
 * Turns an element of the declarative UI description into the matching product component.
 * BuildProductComponent reads the element's name and resolved title, then walks a table of name
 * and creator pairs and runs the creator whose key equals the element name. Each creator forwards
 * the node, the name and the builder to one component's factory, or constructs the component
 * directly. The result goes back as a raw pointer that nothing here keeps or deletes, and a null
 * pointer means that no component was built.
 */
#include "PalmyreUIBuilder.h"

#include "BeatGrid.h"
#include "DezideKeyboard.h"
#include "GUILoadedNotifier.h"
#include "InstrumentDropTarget.h"
#include "InstrumentsBrowser.h"
#include "InstrumentsResultList.h"
#include "MarkersEditor.h"
#include "PalmyreLoaders.h"
#include "PalmyreWaveformViews.h"
#include "SampleViews.h"
#include "SequencerChainer.h"
#include "TimeSynthEditor.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "xml_tools.h"

#include <functional>
#include <utility>
#include <vector>

namespace Norvane {

using JuceNorvaneLib::DeclarativeUI::SmartComponent;
using JuceNorvaneLib::DeclarativeUI::UIBuilder;
using JuceNorvaneLib::DeclarativeUI::XmlNode;
namespace UI = JuceNorvaneLib::DeclarativeUI;

namespace {

using Creator = std::function<SmartComponent*(XmlNode*, const std::string&, UIBuilder&)>;

const std::vector<std::pair<std::string, Creator>>& Table()
{
    // Built once, on the first call, and reused by later ones. The lambdas capture nothing, so no
    // entry holds on to the builder or node of an earlier call. Keys need to be unique: the lookup
    // stops at the first equal one, and a second entry with the same key would never run.
    static const std::vector<std::pair<std::string, Creator>> table = {
        {"instrumentsbrowser",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::InstrumentsBrowser::Create(node, name, builder);
         }},
        {"instrumentsresultlist",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::InstrumentsResultList::Create(node, name, builder);
         }},
        {"instrumentsresultlistheader",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::InstrumentsResultListHeader::Create(node, name, builder);
         }},
        {"markers-editor",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             // The argument order differs between factories: this one takes the builder first,
             // while others take the node first and the builder last. The lambda hides that behind
             // the single Creator signature.
             return MarkersEditor::Create(builder, node, name);
         }},
        {"palmyre-waveform-viewer",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return PalmyreWaveformViewer::Create(builder, node, name);
         }},
        {"sample-portion-picker",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return SamplePortionPicker::Create(builder, node, name);
         }},
        {"sample-3d-viewer",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Sample3DViewer::Create(builder, node, name);
         }},
        {"beatgrid",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::BeatGrid::Create(node, name, builder);
         }},
        {"sequencerchainer",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::SequencerChainer::Create(node, name, builder);
         }},
        {"timesyntheditor",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::TimeSynthEditor::Create(node, name, builder);
         }},
        {"palmyrepresetmultiloader",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::PalmyrePresetMultiLoader::Create(node, name, builder);
         }},
        {"palmyresampleloader",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::PalmyreSampleLoader::Create(node, name, builder);
         }},
        {"instrumentdroptarget",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             return Palmyre::InstrumentDropTarget::Create(node, name, builder);
         }},
        {"Halvex-keyboard",
         [](XmlNode* node, const std::string& name, UIBuilder& builder) -> SmartComponent* {
             // The key for this entry has a capital H and the lookup compares case-sensitively, so
             // "halvex-keyboard" would not match it.
             return DezideKeyboard::Create(node, name, builder);
         }},
        {"gui-loaded-notifier",
         [](XmlNode*, const std::string& name, UIBuilder&) -> SmartComponent* { return new GUILoadedNotifier(name); }},
    };
    return table;
}

} // namespace

SmartComponent* PalmyreUIBuilder::BuildProductComponent(XmlNode* element, const std::string& title)
{
    (void)title;
    // Has to come first, since the element is dereferenced below to find its title attribute.
    if (!element)
        return nullptr;
    const std::string kind = UI::ElementName(element);
    // Every element handed here needs a title: it names the component.
    XmlTools::RequireAttribute(element->first_attribute("title"), __FILE__, __LINE__, "title", std::string());
    // The component's name comes from here, resolved with the context's constants; the title
    // parameter plays no part.
    const std::string name = UI::ResolvedTitle(element, GetContext().mConstants);
    // The title check has already run by now, so it also covers elements whose name matches no
    // entry.
    for (const auto& [elementName, create] : Table())
        if (elementName == kind)
            return create(element, name, *this);
    return nullptr;
}

} // namespace Norvane
