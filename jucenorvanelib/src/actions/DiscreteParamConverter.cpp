/*
 * Reads converter elements from the skin and turns an item index into one typed signal. Both
 * Create functions get the type and the table from GetTypeAndChildrenInfo, and the type decides
 * which of the four signals Convert fires. The parameter version derives the index from the
 * controller's normalised value and hands it to Convert, on a parameter change or once the
 * interface is loaded. Its SetParamValue slots go the other way, from an index to a normalised
 * value. For that version the table must have one entry for each item of the parameter, which its
 * constructor checks.
 */
#include "actions/DiscreteParamConverter.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "Params/XmlDocument.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kGetTypeAndChildrenInfo =
    "Norvane::JuceNorvaneLib::DiscreteSignalConverter::GetTypeAndChildrenInfo";

std::string NameOf(const XmlNode* node)
{
    // The explicit length is needed because rapidxml names are not zero-terminated under some
    // parse flags.
    return std::string(node->name(), node->name_size());
}

std::string Required(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
    return XmlTools::AttributeValue(attribute);
}

int32_t TypeOf(const std::string& text, const std::string& element)
{
    // The position in this array is the type code, so the order must follow ConversionType:
    // "color" is found at 1, which is kColor.
    static const char* const kTypes[] = {"string", "color", "int", "string_int"};
    for (int32_t code = 0; code < 4; ++code)
        if (text == kTypes[code])
            return code;
    throw CException("[" + element + "] Unknown type " + text, kGetTypeAndChildrenInfo, __LINE__);
}

} // namespace

// ---------------------------------------------------------------------------
// DiscreteSignalConverter

void DiscreteSignalConverter::GetTypeAndChildrenInfo(const XmlNode* node, UIBuilderContext& context, int32_t& type,
                                                     std::vector<Entry>& table)
{
    const std::string element = NameOf(node);
    table.clear();
    type = TypeOf(Required(node, "type"), element);
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        // Nodes that are not elements, such as text between the children, are passed over; an
        // element other than "child" is an error.
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(child) != "child")
            throw CException("[" + element + "] Unknown node " + NameOf(child), kGetTypeAndChildrenInfo, __LINE__);
        Entry entry;
        switch (type) {
        case kString:
            entry.mText = Required(child, "string");
            break;
        case kColor:
            // The entry keeps the colour as resolved text; whatever HexToArgb yields is not
            // stored.
            entry.mColour = ResolveConstant(Required(child, "color"), context.mConstants);
            AColour::HexToArgb(entry.mColour);
            break;
        case kInt:
            entry.mValue = std::stoi(Required(child, "int"));
            break;
        // This case serves kStringInt, where a child needs both attributes.
        default:
            entry.mText = Required(child, "string");
            entry.mValue = std::stoi(Required(child, "int"));
            break;
        }
        table.push_back(std::move(entry));
    }
}

DiscreteSignalConverter* DiscreteSignalConverter::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext& context)
{
    int32_t type = kString;
    std::vector<Entry> table;
    GetTypeAndChildrenInfo(node, context, type, table);
    return new DiscreteSignalConverter(name, type, std::move(table));
}

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& name, int32_t type, std::vector<Entry> table)
    : ISmartComponentListener(name), mType(type), mTable(std::move(table))
{
    // These names must stay equal to the ones GetSignalName returns, because ConnectOutput finds
    // the signal by that name.
    RegisterSignal<void(const std::string&, int)>("StringIntChanged", &mStringIntChanged);
    RegisterSignal<void(const std::string&)>("StringChanged", &mStringChanged);
    RegisterSignal<void(const std::string&)>("ColorChanged", &mColorChanged);
    RegisterSignal<void(int)>("IntChanged", &mIntChanged);
    RegisterSlot("Convert", this, &DiscreteSignalConverter::Convert);
}

DiscreteSignalConverter::~DiscreteSignalConverter()
{
    // The destructor body runs before the members are destroyed, so the table and the signals
    // still exist during this call.
    EndLife();
}

std::string DiscreteSignalConverter::GetSignalName() const
{
    switch (mType) {
    case kString:
        return "StringChanged";
    case kColor:
        return "ColorChanged";
    case kInt:
        return "IntChanged";
    default:
        return "StringIntChanged";
    }
}

bool DiscreteSignalConverter::ConnectOutput(Slots* destination, const std::string& slotName)
{
    // The type picks the signal, so the caller has to name a slot whose arguments fit it, for
    // example a single int for kInt.
    return SignalConnector(this, destination).Connect(GetSignalName(), slotName);
}

void DiscreteSignalConverter::Convert(int index)
{
    if (index < 0 || index >= static_cast<int>(mTable.size()))
        return;
    // The signals receive references into this entry, so the table must not change while receivers
    // run.
    const Entry& entry = mTable[static_cast<size_t>(index)];
    switch (mType) {
    case kString:
        mStringChanged(entry.mText);
        break;
    case kColor:
        mColorChanged(entry.mColour);
        break;
    case kInt:
        mIntChanged(entry.mValue);
        break;
    default:
        mStringIntChanged(entry.mText, entry.mValue);
        break;
    }
}

// ---------------------------------------------------------------------------
// DiscreteParamConverter

DiscreteParamConverter* DiscreteParamConverter::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, NameOf(node), context);
    int32_t type = kString;
    std::vector<Entry> table;
    GetTypeAndChildrenInfo(node, context, type, table);
    // The unique_ptr frees the converter if reading the style or the attribute below throws;
    // release hands it over only at the end.
    auto converter = std::make_unique<DiscreteParamConverter>(name, context.mParameterControllerGenerator,
                                                              attributes.mParamId, type, std::move(table));
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    // Without the attribute on the element or in its style, the converter keeps its default and
    // signals on changes.
    if (const XmlAttribute* signal = FindAttribute("signal_on_param_changed", node, style))
        converter->SetSignalOnParamChanged(XmlTools::ReadBoolAttribute(signal, NameOf(node), &context.mConstants));
    return converter.release();
}

DiscreteParamConverter::DiscreteParamConverter(const std::string& name, IParameterControllerGenerator* generator,
                                               int32_t paramId, int32_t type, std::vector<Entry> table)
    : IViewControlled(generator, paramId, nullptr), DiscreteSignalConverter(name, type, std::move(table))
{
    CheckParamIsDiscrete(paramId);
    // An "int" element without children maps each index to itself: a parameter with 3 items gets
    // the values 0, 1 and 2. This has to happen before the size check below, which would otherwise
    // compare against an empty table.
    if (mType == kInt && mTable.empty()) {
        const int32_t count = GetParamNbValues(paramId);
        for (int32_t i = 0; i < count; ++i)
            mTable.push_back({.mValue = i});
    }
    CheckParamNbDiscreteValues(paramId, static_cast<int32_t>(mTable.size()));
    RegisterSlot<void(int)>("SetParamValue", [this](int index) { SetParamValue(index); });
    // A parameter with 3 items gets SetParamValue_0 to SetParamValue_2. Each lambda captures its
    // own copy of i, so the slot keeps its item after the loop.
    for (int32_t i = 0; i < GetParamNbValues(paramId); ++i)
        RegisterSlot<void()>("SetParamValue_" + std::to_string(i), [this, i] { SetParamValue(i); });
    RegisterSlot("ConvertAndSignalParam", this, &DiscreteParamConverter::ConvertAndSignalParam);
}

DiscreteParamConverter::~DiscreteParamConverter()
{
    EndLife();
}

void DiscreteParamConverter::SetParamValue(int index)
{
    const int32_t count = GetParamNbValues(-1);
    // Items are spread evenly from 0 to 1. With 5 items, last is 4, so index 3 gives 0.75 and
    // index 9 is clamped to 4 and gives 1. With one item or none, last is 0 and the division is
    // skipped.
    const int32_t last = std::max(count - 1, 0);
    const int32_t item = std::clamp(index, 0, last);
    const float value = last == 0 ? 0.0f : static_cast<float>(item) / static_cast<float>(last);
    SetAllParamValues(value, true);
}

void DiscreteParamConverter::ConvertAndSignalParam()
{
    const int32_t count = GetParamNbValues(-1);
    const float value = GetParameterController(-1).GetValue();
    int32_t index = 0;
    if (count >= 1)
        index = std::clamp(static_cast<int32_t>(std::trunc(value * static_cast<float>(count))), 0, count - 1);
    Convert(index);
}

void DiscreteParamConverter::UpdateViewFromModel(int32_t paramId)
{
    if (mSignalOnParamChanged)
        ConvertAndSignalParam();
}

void DiscreteParamConverter::InitAfterAllGUILoaded()
{
    GetParameterController(-1);
    if (mSignalOnParamChanged)
        ConvertAndSignalParam();
}

} // namespace Norvane::JuceNorvaneLib
