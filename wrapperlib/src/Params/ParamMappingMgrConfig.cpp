// Reading of "mapping.pref.xml" into the mapping families.
#include "Params/ParamMappingMgr.h"

#include "CLog.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kLogCategory = "parameters";

constexpr const char* kXmlBlock = "block";
constexpr const char* kXmlNbBlock = "nbblock";
constexpr const char* kXmlParam = "param";
constexpr const char* kXmlInstrument = "instrument";
constexpr const char* kXmlSlot = "slot";
constexpr const char* kXmlDestSlot = "dest_slot";
constexpr const char* kXmlAllowEmpty = "allow_empty";
constexpr const char* kXmlPrefixSlot = "prefix_slot";
constexpr const char* kXmlCurrent = "current";
constexpr const char* kXmlAny = "any";
constexpr const char* kXmlDefaultMapping = "default_mapping";
constexpr const char* kXmlId = "id";
constexpr const char* kXmlDest = "dest";
constexpr const char* kXmlName = "name";
constexpr const char* kXmlSelectable = "selectable";

using Attribute = rapidxml::xml_attribute<char>;
using XmlNode = ParamMappingMgr::XmlNode;

std::string NodeName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

const Attribute* Attr(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

std::string RequiredText(const XmlNode* node, const char* name, int line)
{
    const Attribute* attribute = Attr(node, name);
    XmlTools::RequireAttribute(attribute, __FILE__, line, name, "");
    return XmlTools::AttributeValue(attribute);
}

bool OptionalBool(const XmlNode* node, const char* name, bool fallback)
{
    const Attribute* attribute = Attr(node, name);
    return attribute ? XmlTools::GetBoolAttribute(attribute, NodeName(node)) : fallback;
}

// The unsigned conversion of the file format, with its error texts.
uint32_t ToUnsigned(const std::string& text)
{
    unsigned long long value = 0;
    try {
        value = std::stoull(text, nullptr, 10);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoul argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoul argument out of range");
    }
    // Negative texts wrap to huge values: out of range like every value beyond 32 bits.
    if (value > 0xFFFFFFFFull)
        throw std::out_of_range("stoul argument out of range");
    return static_cast<uint32_t>(value);
}

int32_t ToSigned(const std::string& text)
{
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

template <typename F> bool ForEachElementNamed(const XmlNode* node, const char* name, F&& f)
{
    for (const XmlNode* child = node->first_node(name); child; child = child->next_sibling(name))
        if (!f(child))
            return false;
    return true;
}

} // namespace

std::string ParamMappingMgr::GetConfigPath()
{
    const std::string resources = Resources::GetInstance().GetResourcesFolder();
    if (resources.empty())
        return {};
    return RemoveTrailingSeparators(resources) + kMappingFile;
}

bool ParamMappingMgr::LoadConfig()
{
    const std::string path = GetConfigPath();
    {
        std::ifstream probe(path);
        if (path.empty() || !probe.is_open()) {
            NV_LOG_LOC(kLogCategory, kLogInfo, " No param mapping file : ", path);
            return false;
        }
    }
    try {
        boost::system::error_code error;
        const auto size = boost::filesystem::file_size(path, error);
        if (error || size > kMaxMappingFileSize) {
            NV_LOG_LOC(kLogCategory, kLogError, " Error on opening mapping XML file : ", path, " (more than ",
                       kMaxMappingFileSize, " bytes)");
            return false;
        }
        auto document = std::make_unique<rapidxml::xml_document<char>>();
        std::string text;
        const XmlNode* root = nullptr;
        if (ReadFileToString(path, *document, text, false))
            root = document->first_node("rootnode");
        if (!root) {
            NV_LOG_LOC(kLogCategory, kLogError, " Error on opening mapping XML file : ", path);
            return false;
        }
        return LoadMappedParams(root, std::string());
    } catch (const std::exception& e) {
        NV_LOG(kLogCategory, kLogError, "[XML] Error on parse mapping file ", path, " : ", e.what());
    } catch (...) {
        NV_LOG(kLogCategory, kLogError, "[XML] Error on parse mapping file ", path);
    }
    return false;
}

bool ParamMappingMgr::LoadMappedParams(const XmlNode* node, const std::string& prefix)
{
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = RequiredText(child, kXmlName, __LINE__);
        const std::string fullName = prefix.empty() ? name : (name.empty() ? prefix : prefix + "_" + name);
        const std::string element = NodeName(child);

        if (element == kXmlBlock) {
            const uint32_t count = ToUnsigned(RequiredText(child, kXmlNbBlock, __LINE__));
            if (count > kMaxBlockRepetitions) {
                NV_LOG_LOC(kLogCategory, kLogError, "[XML] Mapping : block ", fullName, " repeated ", count,
                           " times, more than ", kMaxBlockRepetitions);
                return false;
            }
            for (uint32_t i = 1; i <= count; ++i)
                if (!LoadMappedParams(child, count == 1 ? fullName : fullName + std::to_string(i)))
                    return false;
            continue;
        }
        if (element != kXmlParam)
            continue;

        const XmlNode* instruments = child->first_node(kXmlInstrument);
        const XmlNode* slots = child->first_node(kXmlSlot);
        const XmlNode* dests = child->first_node(kXmlDest);
        const int kinds = (instruments ? 1 : 0) + (slots ? 1 : 0) + (dests ? 1 : 0);
        if (kinds != 1) {
            NV_LOG_LOC(kLogCategory, kLogError, "[XML] Mapping : param ", fullName,
                       " needs exactly one kind of child list (instrument, slot or dest), found ", kinds);
            return false;
        }
        if (mMappingFamilies.size() >= kMaxMappingFamilies) {
            NV_LOG_LOC(kLogCategory, kLogError, "[XML] Mapping : more than ", kMaxMappingFamilies,
                       " mapping families, ", fullName, " refused");
            return false;
        }

        MappingFamily family;
        family.mName = fullName;
        family.mType = instruments ? kMappingType_Instrument : (slots ? kMappingType_Slot : kMappingType_Dest);
        family.mDefaultMapping = OptionalBool(child, kXmlDefaultMapping, true);
        const std::string destSlot = RequiredText(child, kXmlDestSlot, __LINE__);
        if (destSlot == kXmlCurrent) {
            family.mDestSlot = kDestSlotCurrent;
        } else if (destSlot == kXmlAny) {
            family.mDestSlot = kDestSlotAny;
        } else {
            family.mDestSlot = ToSigned(destSlot);
            if (family.mDestSlot < kDestSlotAny || family.mDestSlot > kMaxSlot) {
                NV_LOG_LOC(kLogCategory, kLogError, "[XML] Mapping : dest_slot ", destSlot, " of ", fullName,
                           " is not \"current\", \"any\" or a slot from 0 to ", kMaxSlot);
                return false;
            }
        }
        family.mAllowEmpty = OptionalBool(child, kXmlAllowEmpty, true);
        for (size_t s = 0; s < family.mSlotPrefixes.size(); ++s) {
            const std::string attribute = kXmlPrefixSlot + std::to_string(s);
            family.mSlotPrefixes[s] = XmlTools::AttributeValue(Attr(child, attribute.c_str()));
        }

        mMappingFamilies.push_back(std::move(family));
        MappingFamily& added = mMappingFamilies.back();
        bool pagesOk = false;
        if (added.mType == kMappingType_Instrument) {
            pagesOk = LoadInstrumentPages(child, added);
        } else if (added.mType == kMappingType_Slot) {
            pagesOk = LoadSlotPages(child, added);
        } else {
            added.mPages.assign(1, MappingPage());
            pagesOk = LoadDestinations(child, added, 0);
        }
        if (!pagesOk)
            return false;
    }
    return true;
}

bool ParamMappingMgr::LoadDestinations(const XmlNode* node, MappingFamily& family, size_t page)
{
    if (page >= family.mPages.size())
        return false;
    MappingPage& destinations = family.mPages[page];
    destinations.clear();
    ForEachElementNamed(node, kXmlDest, [&](const XmlNode* dest) {
        MappingDestination destination;
        destination.mName = RequiredText(dest, kXmlName, __LINE__);
        destination.mSelectable = OptionalBool(dest, kXmlSelectable, true);
        destinations.push_back(std::move(destination));
        return true;
    });
    return !destinations.empty();
}

bool ParamMappingMgr::LoadInstrumentPages(const XmlNode* node, MappingFamily& family)
{
    family.mPages.assign(kProductCount, MappingPage());
    return ForEachElementNamed(node, kXmlInstrument, [&](const XmlNode* instrument) {
        const std::string name = RequiredText(instrument, kXmlName, __LINE__);
        int32_t id = GetProductIdFromName(name);
        if (id <= 0 || id >= kProductCount)
            id = GetProductIdFromLabel(name);
        if (id <= 0 || id >= kProductCount) {
            NV_LOG(kLogCategory, kLogError, "[XML] Mapping : bad instrument name found : ", name);
            return false;
        }
        if (!LoadDestinations(instrument, family, static_cast<size_t>(id))) {
            NV_LOG(kLogCategory, kLogError, "[XML] Mapping : instrument ", GetProductName(id), " not found.");
            return false;
        }
        return true;
    });
}

bool ParamMappingMgr::LoadSlotPages(const XmlNode* node, MappingFamily& family)
{
    size_t count = 0;
    const bool idsOk = ForEachElementNamed(node, kXmlSlot, [&](const XmlNode* slot) {
        const uint32_t id = ToUnsigned(RequiredText(slot, kXmlId, __LINE__));
        if (id > static_cast<uint32_t>(kMaxSlot)) {
            NV_LOG(kLogCategory, kLogError, "[XML] Mapping : slot id ", id, " of ", family.mName, " is above ",
                   kMaxSlot);
            return false;
        }
        count = std::max<size_t>(count, id + 1u);
        return true;
    });
    if (!idsOk)
        return false;
    family.mPages.resize(count);
    return ForEachElementNamed(node, kXmlSlot, [&](const XmlNode* slot) {
        const uint32_t id = ToUnsigned(RequiredText(slot, kXmlId, __LINE__));
        return LoadDestinations(slot, family, id);
    });
}

} // namespace Norvane::WrapperLib
