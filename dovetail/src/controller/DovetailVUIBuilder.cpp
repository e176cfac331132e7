/*
 * Turns the skin elements gravity-mod and cable-viewer into components, and answers null for a
 * null node or any other element name. The title is resolved first and becomes the component's
 * name, then the element name picks the path. A gravity screen is put together from two readings
 * of the same node, its parameter ids and its look, while a cable viewer's factory is handed the
 * node and this builder.
 */
#include "DovetailVUIBuilder.h"

#include "GLCables/GLCableViewer.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"

#include <memory>
#include <vector>

namespace Norvane::DovetailV {

using JuceNorvaneLib::DeclarativeUI::SmartComponent;
using JuceNorvaneLib::DeclarativeUI::XmlNode;
namespace UI = JuceNorvaneLib::DeclarativeUI;

SmartComponent* DovetailVUIBuilder::BuildProductComponent(XmlNode* element, const std::string& title)
{
    (void)title;
    if (!element)
        return nullptr;
    // Every element handed here needs a title: it names the component.
    const std::string name = UI::ResolvedTitle(element, GetContext().mConstants);
    // The element names are compared exactly: "Gravity-Mod" is no gravity screen.
    const std::string kind = UI::ElementName(element);
    if (kind == "gravity-mod")
        return BuildGravityModulator(element, name);
    if (kind == "cable-viewer")
        return GLCableViewer::Create(element, name, *this);
    return nullptr;
}

SGravityModulatorAttribute DovetailVUIBuilder::ReadGravityLook(const XmlNode* element)
{
    UI::UIBuilderContext& context = GetContext();
    // The style's own name is looked up with no style to fall back on, because the style is what
    // this call is finding.
    const XmlNode* style = UI::GetPredefinedStyle(UI::FindAttribute("predefined-style", element, nullptr),
                                                  context.mPredefinedStyles, context.mConstants);
    SGravityModulatorAttribute look;
    auto number = [&](const char* attribute, float& field) {
        // The field's present value goes in as the fallback, which is how an attribute found
        // nowhere leaves the record's default untouched.
        field = static_cast<float>(
            UI::GetDoubleAttribute(attribute, element, style, field, context.mNumericConstants, UI::kNoMaximum));
    };
    auto colour = [&](const char* attribute, uint32_t& field) {
        // Unlike a number, a colour is cleared before the search, so a default set in the record
        // does not survive a missing attribute.
        field = 0;
        if (const UI::XmlAttribute* found = UI::FindAttribute(attribute, element, style))
            field = JuceNorvaneLib::AColour::GetColourAttribute(found, context).getARGB();
    };
    number("trail-life", look.mTrailLife);
    colour("trail-color", look.mTrailColour);
    number("planet-relative-size", look.mPlanetRelativeSize);
    number("planet-halo-relative-size", look.mPlanetHaloRelativeSize);
    number("planet-halo-period", look.mPlanetHaloPeriod);
    number("planet-halo-time", look.mPlanetHaloTime);
    colour("planet-color", look.mPlanetColour);
    number("repeller-relative-size", look.mRepellerRelativeSize);
    number("repeller-halo-relative-size", look.mRepellerHaloRelativeSize);
    number("repeller-halo-period", look.mRepellerHaloPeriod);
    number("repeller-halo-time", look.mRepellerHaloTime);
    colour("repeller-color", look.mRepellerColour);
    return look;
}

SmartComponent* DovetailVUIBuilder::BuildGravityModulator(XmlNode* element, const std::string& name)
{
    const UI::ParametersAttributes parameters(element, name, GetContext());
    std::vector<uint32_t> ids;
    ids.reserve(parameters.mParamIds.size());
    // The order of the ids is kept. The cast keeps the bits, so an id of -1 would arrive as
    // 4294967295.
    for (const int32_t id : parameters.mParamIds)
        ids.push_back(static_cast<uint32_t>(id));
    const SGravityModulatorAttribute look = ReadGravityLook(element);
    // The constructor checks the parameter count (13) and throws otherwise.
    auto screen = std::make_unique<GravityModulator>(name, this, ids, look);
    // Ownership leaves as a bare pointer that the caller must take over; if the constructor
    // throws, nothing is handed out.
    return screen.release();
}

} // namespace Norvane::DovetailV
