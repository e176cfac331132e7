// Slot products: the parameters, parameter actions and samples manager of the
// product a slot holds, and the start-up check of the slot-choice parameters.
#include "VST3/BaseController.h"

#include "CException.h"
#include "CLog.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "Params/XmlDocument.h"
#include "PathTools.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "VST3/ControllerSamplesManager.h"
#include "actions/ActionArray.h"
#include "actions/ParamInfoModifier.h"
#include "actions/ParamLinked.h"
#include "actions/ParamReseter.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>

namespace Norvane::WrapperLib {

namespace {

// Reads a "rootnode" file into the document; throws like the content readers.
XmlElement* ReadRootNode(const std::string& path, XmlTools::Document& document, std::string& text)
{
    // The error_code overload returns a missing file as an error instead of throwing, so missing,
    // oversized and unreadable files all end in the same exception as a file without the root
    // node.
    boost::system::error_code error;
    const auto size = boost::filesystem::file_size(path, error);
    if (error || size > kMaxContentFileSize || !ReadFileToString(path, document, text, false))
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "rootnode", "");
    XmlElement* root = document.first_node("rootnode");
    if (!root)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "rootnode", "");
    // The node belongs to the caller's document, so the caller must keep that document alive while
    // it walks the tree.
    return root;
}

} // namespace

ParamNameResolver BaseController::MakeNameResolver(uint32_t slot) const
{
    // The lookup runs when the resolver is called, not here, and uses the controller through the
    // captured pointer: a resolver must not outlive it. An unknown name gives ~0u, so callers have
    // to treat that value as "no parameter".
    return [this, slot](const std::string& name) -> uint32_t {
        int32_t local = -1;
        if (!mParamDescriptors.FindParamId(slot, name, local))
            return ~0u;
        return InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
    };
}

std::unique_ptr<IParamAction> BaseController::CreateParamAction(uint32_t, const std::string& elementName,
                                                                const XmlElement* element,
                                                                const ParamNameResolver& resolver,
                                                                const ActionArrayContext* context)
{
    // The map is null outside an array. Inside one it points into the context that
    // ExpandActionArray keeps on its stack, so it holds only during this call.
    const SubstitutionMap* map = context ? &context->mVariables : nullptr;
    if (elementName == "param_info_modifier")
        return std::unique_ptr<IParamAction>(ParamInfoModifier::Create(element, resolver, this));
    if (elementName == "param_reseter")
        return std::unique_ptr<IParamAction>(ParamReseter::Create(element, elementName, resolver, this, map));
    if (elementName == "param_linked")
        return std::unique_ptr<IParamAction>(ParamLinked::Create(element, elementName, resolver, this, map));
    // An unknown element name gives null, and CreateParamActions drops null results instead of
    // storing them.
    return nullptr;
}

std::unique_ptr<ISlotSamplesManager> BaseController::CreateSamplesManager(const XmlElement* element,
                                                                          const ParamNameResolver& resolver,
                                                                          int32_t productId)
{
    return ControllerSamplesManager::Create(*this, element, resolver, productId);
}

bool BaseController::ReadSamplesInfo(const XmlElement* element, int32_t productId, SamplesInfo& out)
{
    // Without the product's parameters there are no ids to give: only the folder.
    const SampleParameterNames names = SamplesManager::ReadParameterNames(element, GetProductFolderName(productId));
    // Clearing first keeps values from an earlier use of the caller's object out of the answer.
    out = SamplesInfo();
    out.mText = names.mSamplesFolder;
    return true;
}

void BaseController::ExpandActionArray(uint32_t slot, const XmlElement* element, const ActionArrayContext* parent)
{
    // Starts from a copy of the enclosing array's variables, so a nested array sees the outer
    // aliases and can override them without changing the parent's.
    ActionArrayContext context;
    if (parent)
        context.mVariables = parent->mVariables;
    // The variable named by "src" starts as "0", and an item's alias of the same name replaces
    // that below.
    if (const XmlElement* replace = element->first_node("replace"))
        if (const auto* src = replace->first_attribute("src"))
            context.mVariables[XmlTools::AttributeValue(src)] = "0";
    context.mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
    context.mSlot = slot;
    for (const ActionArrayItem& item : GetActionArrayItems(element)) {
        // A fresh copy per item, so an alias set by one item does not leak into the next.
        ActionArrayContext itemContext = context;
        for (const auto& [name, value] : item.mAliases)
            itemContext.mVariables[name] = value;
        // CreateParamActions calls back into this method when it meets another "array", which is
        // how nested arrays unfold.
        for (const XmlElement* actions = item.mTarget->first_node("actions"); actions;
             actions = actions->next_sibling("actions"))
            CreateParamActions(slot, actions, &itemContext);
    }
}

std::string BaseController::ActionsXmlPathForSlot(uint32_t slot, const std::string& label) const
{
    // Slot 0 has a fixed path, whatever the label. For the other slots a label "Abc" leads to
    // "Abc_actions.xml" in the folder FindProductFile reports; an empty result means there is
    // nothing to load.
    if (slot == 0)
        return mActionsXML;
    if (label.empty())
        return std::string();
    const std::string name = label + "_actions.xml";
    std::string folder;
    if (!FindProductFile(name, folder))
        return std::string();
    return folder + name;
}

void BaseController::CreateAndAddAllParamActions(uint32_t slot, const std::string& label)
{
    if (slot >= kSlotCount) {
        NV_LOG_LOC("internal", kLogError, "Bad slot id ", slot);
        return;
    }
    const std::string path = ActionsXmlPathForSlot(slot, label);
    if (path.empty())
        return;
    // Failures are logged here, where the path is known, and then passed on to the caller.
    try {
        XmlTools::Document document;
        std::string text;
        XmlElement* root = ReadRootNode(path, document, text);
        CreateParamActions(slot, root, nullptr);
    } catch (const std::exception& e) {
        NV_LOG("description", kLogError, "[XML] Error on parse file ", path, " : ", e.what());
        throw;
    } catch (...) {
        NV_LOG("description", kLogError, "[XML] Error on parse file ", path);
        throw;
    }
}

void BaseController::CreateParamActions(uint32_t slot, const XmlElement* element, const ActionArrayContext* context)
{
    if (!element || slot >= kSlotCount)
        return;
    SlotRecord& record = mSlots[slot];
    const ParamNameResolver resolver = MakeNameResolver(slot);
    // Children are handled in document order, so the slot's actions keep the order of the file.
    for (const XmlElement* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        // rapidxml names come with a length and need not end in a zero byte, so the size is passed
        // too.
        const std::string name(child->name(), child->name_size());
        if (name == "array") {
            ExpandActionArray(slot, child, context);
        } else if (name == "param_info_modifier" || name == "param_reseter" || name == "param_linked") {
            if (auto action = CreateParamAction(slot, name, child, resolver, context))
                record.mParamActions.push_back(std::move(action));
        } else if (name == "samplesmanager") {
            // The new manager is built before the old one is touched: if building throws, the slot
            // keeps the old one. With several "samplesmanager" elements, the last one stays.
            auto manager = CreateSamplesManager(child, resolver, record.mProductId);
            ForgetSamplesManager(slot);
            record.mSamplesManager.reset();
            record.mSamplesManager = std::move(manager);
        }
    }
}

void BaseController::SetSlotProduct(uint32_t slot, int32_t productId)
{
    // Slot 0 holds the host product and is not switched here.
    if (slot != 1 && slot != 2)
        return;
    SlotRecord& record = mSlots[slot];
    const std::string label = GetProductLabel(productId);
    // With an unchanged label the reload is skipped, but the slot-choice parameter is still posted
    // below.
    if (label != record.mProductLabel) {
        // The content is read before anything of the slot changes: a file that
        // fails to parse leaves the slot with its previous product whole.
        int32_t engineId = -1;
        // The engine id stays -1 when the label is empty or no parameter file is found; the slot
        // is then still switched, with that id.
        std::string folder;
        if (!label.empty() && FindProductFile(label + ".xml", folder)) {
            const std::string path = folder + label + ".xml";
            ContentLoader loader(static_cast<uint32_t>(productId), {});
            if (loader.Load(path, GetHostName()) == MultiThreadLoader::kLoadFailed) {
                NV_LOG("param", kLogError, "The parameter file '", path, "' has not been parsed correctly");
                return;
            }
            engineId = productId;
        }
        // The preset manager and the GUI let go of the slot while its old label, actions and
        // samples manager are still in place.
        if (mPresetManager)
            mPresetManager->RemoveSlotFromCurrentPreset(slot);
        RemoveSlotGui(slot);
        record.mProductLabel = label;
        record.mParamActions.clear();
        ForgetSamplesManager(slot);
        record.mSamplesManager.reset();
        // Must be set before the actions are created, because CreateParamActions hands it to the
        // new samples manager. The parameters come before the actions, whose resolver looks names
        // up in the descriptors.
        record.mProductId = productId;
        CreateAndAddAllParameters(slot, engineId);
        CreateAndAddAllParamActions(slot, label);
        LoadPrefMidiForSlot(slot, label);
    }

    const int32_t choice = GetReservedInternalParamId(kRI_SlotChoice, 0);
    if (choice == -1)
        return;
    NV_LOG("audio_engine", kLogNotice, "[Controller] set param SlotChoice to ", label, " on slot ", slot);
    // The choice parameters have consecutive ids: if the first is 40, slot 1 uses 40 and slot 2
    // uses 41.
    const uint32_t id = static_cast<uint32_t>(choice) + slot - 1;
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    const auto& items = descriptor.mDiscreteProcessorValues;
    // A product that is not among the parameter's values leaves this default in place.
    float value = descriptor.mData.IsFloat() ? descriptor.mData.GetFloat() : 0.0f;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == productId) {
            // Maps the index to 0..1: index 2 of 5 items gives 2 / 4 = 0.5. A single item gets 0,
            // since the division would be 0 / 0.
            value = items.size() == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(items.size() - 1);
            break;
        }
    PostParameterChange(PostParamMessage::kSetParam, kOriginPreset, static_cast<int32_t>(id), ParamValue(value));
}

bool BaseController::GetProductSamplesInfo(int32_t productId, SamplesInfo& out)
{
    const SlotRecord* found = nullptr;
    if (productId == GetHostProductId()) {
        found = &mSlots[0];
    } else {
        // When two slots hold the same product, the lower slot answers.
        for (const auto& slot : mSlots)
            if (slot.mProductId == productId) {
                found = &slot;
                break;
            }
    }
    // A loaded product without a samples manager gives false at once; its file is read only when
    // no slot holds it.
    if (found) {
        if (!found->mSamplesManager)
            return false;
        found->mSamplesManager->GetInfo(out);
        return true;
    }
    const std::string name = GetProductLabel(productId) + "_actions.xml";
    std::string folder;
    if (!FindProductFile(name, folder))
        return false;
    const std::string path = folder + name;
    try {
        XmlTools::Document document;
        std::string text;
        boost::system::error_code error;
        const auto size = boost::filesystem::file_size(path, error);
        // Same checks as ReadRootNode, but here an unreadable file is an ordinary "no information"
        // result, not an exception.
        if (error || size > kMaxContentFileSize || !ReadFileToString(path, document, text, false))
            return false;
        const XmlElement* root = document.first_node("rootnode");
        const XmlElement* element = root ? root->first_node("samplesmanager") : nullptr;
        if (!element)
            return false;
        return ReadSamplesInfo(element, productId, out);
    } catch (const std::exception& e) {
        // Not rethrown, unlike in CreateAndAddAllParamActions: the query just ends with false.
        NV_LOG("description", kLogError, "[XML] Error on parse file ", path, " : ", e.what());
    } catch (...) {
        NV_LOG("description", kLogError, "[XML] Error on parse file ", path);
    }
    return false;
}

void BaseController::CheckSlotChoiceNames()
{
    const int32_t choice = GetReservedInternalParamId(kRI_SlotChoice, 0);
    if (choice == -1)
        return;
    // k = 0 and k = 1 are the choice parameters of slots 1 and 2, the same ids SetSlotProduct
    // posts to.
    for (uint32_t k = 0; k < 2; ++k) {
        const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(choice) + k);
        // Names and product ids are paired by index, so only the length both lists share is
        // compared.
        const size_t n = std::min(descriptor.mValueNames.size(), descriptor.mDiscreteProcessorValues.size());
        for (size_t i = 0; i < n; ++i) {
            const int32_t id = descriptor.mDiscreteProcessorValues[i];
            const std::string expected = GetProductName(id);
            const std::string& itemName = descriptor.mValueNames[i];
            // The first mismatch ends the check with an exception that gives the id and both
            // names.
            if (itemName != expected)
                throw CException("Error in " + mParamXML + ":\ninstrument id " + std::to_string(id) +
                                     " corresponds to name '" + expected + "', but the name in the param xml is '" +
                                     itemName +
                                     "'.\n\nPlease modify the param xml to match the content of "
                                     "InstrumentIds.\n",
                                 __FILE__, __LINE__);
        }
    }
}

} // namespace Norvane::WrapperLib
