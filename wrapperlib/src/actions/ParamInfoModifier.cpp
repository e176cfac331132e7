/*
 * Lets the discrete value chosen on a source parameter rename a destination parameter and change
 * its default. Create turns the XML element into an id pair and a list of entries, and the
 * constructor registers the object as a listener on the source. A notification from the source
 * then picks one entry by position and hands it to the controller. The destructor goes back to the
 * controller to unregister, so the controller must outlive this object.
 */
#include "actions/ParamInfoModifier.h"

#include "CException.h"
#include "VST3/BaseController.h"
#include "xml_tools.h"

#include <cstdlib>

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kWhere = "Norvane::WrapperLib::ParamInfoModifier::Create";
constexpr const char* kSourceFile = "wrapperlib/src/actions/ParamInfoModifier";

} // namespace

ParamInfoModifier* ParamInfoModifier::Create(const rapidxml::xml_node<char>* node, const ParamIdResolver& resolver,
                                             BaseController* controller)
{
    // The cast loses nothing: 0xFFFFFFFF for an absent name is held as -1 and becomes the same id
    // again when cast back to uint32_t.
    const auto src = static_cast<int32_t>(resolver(XmlTools::AttributeValue(node->first_attribute("src"))));
    const auto dest = static_cast<int32_t>(resolver(XmlTools::AttributeValue(node->first_attribute("dest"))));
    std::vector<InfoEntry> entries;
    for (const auto* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName(child->name(), child->name_size());
        if (childName != "child")
            throw CException("[DISCRETE PARAM CONVERTER] Unknown node " + childName, kWhere, __LINE__);
        const auto* nameAttribute = child->first_attribute("name");
        XmlTools::RequireAttribute(nameAttribute, kSourceFile, __LINE__, "name", "");
        InfoEntry entry;
        entry.mName = XmlTools::AttributeValue(nameAttribute);
        // Without this attribute the entry keeps its default of 0.5; text that is not a number
        // gives 0, as atof does.
        if (const auto* norm = child->first_attribute("defaultvalnorm"))
            entry.mDefaultValNorm = static_cast<float>(std::atof(XmlTools::AttributeValue(norm).c_str()));
        entries.push_back(std::move(entry));
    }
    return new ParamInfoModifier({src, dest}, entries, controller);
}

ParamInfoModifier::ParamInfoModifier(const std::vector<int32_t>& paramIds, const std::vector<InfoEntry>& entries,
                                     BaseController* controller)
    : mEntries(entries), mController(controller), mParamIds(paramIds)
{
    if (!mParamIds.empty())
        mController->GetParamInterface(static_cast<uint32_t>(mParamIds.front()))->AddListener(this);
}

ParamInfoModifier::~ParamInfoModifier()
{
    if (mParamIds.empty())
        return;
    try {
        mController->GetParamInterface(static_cast<uint32_t>(mParamIds.front()))->RemoveListener(this);
    } catch (const std::exception&) {
        // The source went first; nothing is registered any more.
    }
}

void ParamInfoModifier::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t)
{
    // Acting needs both ids, while listening needs just the first.
    if (mParamIds.size() != 2 || id != static_cast<uint32_t>(mParamIds[0]))
        return;
    const ParamDescriptor& source = mController->mParamDescriptors.GetDescriptorFromId(id);
    // With 4 value names and a value of 0.5, 4 x 0.5 gives index 2, the third entry.
    const int64_t index = SelectDiscreteIndex(source.mValueNames.size(), value.GetFloat());
    // A list shorter than the source's value names is accepted: the values beyond it leave the
    // destination as it was.
    if (index < 0 || static_cast<uint64_t>(index) >= mEntries.size())
        return;
    // Entries match by their order in the XML, not by name, so reordering the children changes
    // their meaning.
    const InfoEntry& entry = mEntries[static_cast<size_t>(index)];
    const auto destination = static_cast<uint32_t>(mParamIds[1]);
    mController->SetParamName(destination, entry.mName);
    mController->SetParamDefaultValue(destination, entry.mDefaultValNorm);
}

} // namespace Norvane::WrapperLib
