// The skin's signal connections: "connect" (one source to one destination, or
// to every destination whose name matches), "multi_connect" (every listed
// source to every listed destination) and the input and output of the
// discrete converters. Names are resolved through the text constants and
// looked up among the components, then among the actions.
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "actions/DiscreteParamConverter.h"

#include "CException.h"
#include "Params/XmlDocument.h"
#include "xml_tools.h"

#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

bool UIBuilder::BuildConnectNode(XmlNode* element)
{
    const auto required = [&](const char* name) {
        const XmlAttribute* attribute = FindAttribute(name, element, nullptr);
        XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
        return ResolveConstant(XmlTools::AttributeValue(attribute), mContext.mConstants);
    };
    const std::string src = required("src");
    if (mContext.mSlotIndex != 0 && IsHostOnlyComponentName(src))
        return true;
    Signals* source = FindSignals(src);
    if (!source)
        NV_THROW("Connector src (" + src + ") not found on component or listener");
    const std::string signal = required("signal");
    const std::string slot = required("slot");
    const std::string dest = required("dest");
    const int subname = std::atoi(XmlTools::AttributeValue(FindAttribute("subname", element, nullptr)).c_str());
    const auto refused = [&](const std::string& destination) {
        return "Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
               " for component (" + destination + ")";
    };

    if (dest == "*" || subname > 0) {
        const bool all = dest == "*";
        for (const std::string& name : GetComponentNames()) {
            if (!all && name.find(dest) == std::string::npos)
                continue;
            if (!SignalConnector(source, FindComponent(name)).Connect(signal, slot))
                NV_THROW(refused(name));
        }
        for (const auto& [name, action] : mContext.mActions) {
            auto* slots = dynamic_cast<Slots*>(action);
            if (!slots || !slots->HasSlot(slot))
                continue;
            if (!all && name.find(dest) == std::string::npos)
                continue;
            SignalConnector(source, slots).Connect(signal, slot);
        }
        return true;
    }
    Slots* destination = FindSlots(dest);
    if (!destination)
        NV_THROW("Component dest (" + dest + ") not found on component or listener");
    if (!SignalConnector(source, destination).Connect(signal, slot))
        NV_THROW(refused(dest));
    return true;
}

bool UIBuilder::BuildMultiConnectNode(XmlNode* element)
{
    const auto required = [&](const char* name) {
        const XmlAttribute* attribute = FindAttribute(name, element, nullptr);
        XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
        return ResolveConstant(XmlTools::AttributeValue(attribute), mContext.mConstants);
    };
    const std::string signal = required("signal");
    const std::string slot = required("slot");
    const XmlAttribute* selfAttribute = FindAttribute("self_connection", element, nullptr);
    const bool self =
        selfAttribute ? XmlTools::ReadBoolAttribute(selfAttribute, ElementName(element), &mContext.mConstants) : true;

    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string kind = ElementName(child);
        const XmlAttribute* name = child->first_attribute("name");
        if ((kind != "src" && kind != "dest") || !name)
            NV_THROW("[multi_connect] Unknown node " + kind + ", or missing name attribute");
        const std::string resolved = ResolveConstant(XmlTools::AttributeValue(name), mContext.mConstants);
        (kind == "src" ? sources : destinations).push_back(resolved);
    }
    if (sources.empty() || destinations.empty())
        NV_THROW("[multi_connect] Missing sources or destinations");

    for (const std::string& src : sources) {
        for (const std::string& dest : destinations) {
            if (!self && src == dest)
                continue;
            if (mContext.mSlotIndex != 0 && IsHostOnlyComponentName(src))
                return true;
            Signals* source = FindSignals(src);
            if (!source)
                NV_THROW("[multi_connect] Connector src (" + src + ") not found on component or listener");
            Slots* destination = FindSlots(dest);
            if (!destination)
                NV_THROW("[multi_connect] Component dest (" + dest + ") not found on component or listener");
            if (!SignalConnector(source, destination).Connect(signal, slot))
                NV_THROW("[multi_connect] Cannot connect signal " + signal + " from component  (" + src + ") to slot " +
                         slot + " for component (" + dest + ")");
        }
    }
    return true;
}

ISmartComponentListener* UIBuilder::BuildDiscreteConverterNode(XmlNode* element, const std::string& title,
                                                               bool parameter)
{
    std::unique_ptr<DiscreteSignalConverter> converter(parameter
                                                           ? DiscreteParamConverter::Create(element, title, mContext)
                                                           : DiscreteSignalConverter::Create(element, title, mContext));
    if (!converter)
        return nullptr;
    // Both attributes of a pair or neither; the values resolved.
    const auto pair = [&](const char* first, const char* second, const std::string& message, std::string& a,
                          std::string& b) {
        const XmlAttribute* one = FindAttribute(first, element, nullptr);
        const XmlAttribute* two = FindAttribute(second, element, nullptr);
        if (!one != !two)
            NV_THROW(message);
        if (!one)
            return false;
        a = ResolveConstant(XmlTools::AttributeValue(one), mContext.mConstants);
        b = ResolveConstant(XmlTools::AttributeValue(two), mContext.mConstants);
        return true;
    };
    std::string src, signal;
    if (pair("src", "signal", "[discrete converter] can't have attribute src without attribute signal.", src, signal)) {
        Signals* source = FindSignals(src);
        if (!source)
            NV_THROW("Connector src (" + src + ") not found on component or listener");
        if (!SignalConnector(source, converter.get()).Connect(signal, "Convert"))
            NV_THROW("Cannot connect signal " + signal + " from component  (" + src + ") to discrete converter (" +
                     title + ")");
    }
    std::string dest, slot;
    if (pair("dest", "slot", "[discrete converter] can't have attribute dest without attribute slot.", dest, slot)) {
        Slots* destination = FindSlots(dest);
        if (!destination)
            NV_THROW("Connector dest (" + dest + ") not found on component or listener");
        if (!converter->ConnectOutput(destination, slot))
            NV_THROW("Cannot connect discrete converter (" + title + ") to slot " + slot + " for component (" + dest +
                     ")");
    }
    return converter.release();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
