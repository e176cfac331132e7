/*
 * Passes the value of a source parameter on to other parameters, as described by an XML node.
 * Create reads the node into a list of blocks, and the constructor binds the source and every
 * target, so a change of any of them arrives in UpdateViewFromModel. A change of the source is cut
 * into blocks, or copied to one target when the node has no child elements; a change of a target
 * can rebuild the source's data from all of them. Both directions walk the same block list with
 * the same word offset, and one flag keeps the writes of one from starting the other.
 */
#include "actions/DataDispatcher.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kTooManyBlocks = "Data Dispatcher : there is more target blocks than available data !";
constexpr const char* kDispatch = "Norvane::JuceNorvaneLib::DataDispatcher::UpdateViewFromModel";

// A located record naming the operation it reports for (the walks log on
// behalf of their caller).
#define NV_DISPATCHER_LOG(operation, ...)                                                                              \
    NV_LOG("parameters", kLogError, ::Norvane::LogTools::SourceFileName(__FILE__), ":", __LINE__, " [ ", (operation),  \
           " ] ", __VA_ARGS__)

std::string NameOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// Text and comment nodes don't count, so a node holding just white space is still a single-value
// dispatcher. GetDispatchDataBlocks and Create both ask here and so agree on which form a node
// has.
bool HasChildElement(const XmlNode* node)
{
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return true;
    return false;
}

// Leading digits as atoi reads them; a negative size would read outside the data.
int32_t ReadSize(const XmlNode* node, const char* attribute, int32_t defaultValue)
{
    const XmlAttribute* found = node->first_attribute(attribute);
    if (!found)
        return defaultValue;
    const int32_t size = std::atoi(XmlTools::AttributeValue(found).c_str());
    if (size < 0)
        throw CException(std::string("[DATA DISPATCHER] Negative ") + attribute + " " + XmlTools::AttributeValue(found),
                         "Norvane::JuceNorvaneLib::DataDispatcher::GetDispatchDataBlocks", __LINE__);
    return size;
}

int32_t ResolveForwardTo(const XmlNode* node, const std::string& componentName, UIBuilderContext& context)
{
    const XmlAttribute* forwardTo = node->first_attribute("forward_to");
    const int32_t id = GetParamIdFromNode(node, componentName, forwardTo, context).mParamId;
    // The returned -1 also marks a gap in the block list, so an unresolved block still takes up
    // its bytes and the blocks after it keep their offsets.
    if (id == -1)
        NV_LOG_LOC("description", kLogError, "[DATA DISPATCHER] no parameter for forward_to ",
                   XmlTools::AttributeValue(forwardTo), ": the block is skipped");
    return id;
}

float ReadFloat(const XmlNode* node, const char* attribute, float defaultValue)
{
    const XmlAttribute* found = node->first_attribute(attribute);
    // A missing attribute gives the default, but text that doesn't start with a number makes
    // std::stof throw.
    return found ? std::stof(XmlTools::AttributeValue(found)) : defaultValue;
}

// The offset counts four-byte words while both sizes count bytes. With 12 bytes of data, a block
// of 4 at word 2 ends exactly at the end (8 + 4 = 12) and fits; a block of 8 there does not.
bool InsideData(size_t wordOffset, int32_t size, size_t dataSize)
{
    return wordOffset * 4 + static_cast<size_t>(size) <= dataSize;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

void DataDispatcher::GetDispatchDataBlocks(const XmlNode* node, UIBuilderContext& context, std::vector<Block>& blocks)
{
    // Without children the node itself carries forward_to. The list then holds exactly one block,
    // which DispatchSingle relies on when it takes the front.
    if (!HasChildElement(node)) {
        blocks.push_back({ResolveForwardTo(node, NameOf(node), context), 4});
        return;
    }
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(child) != "data_block")
            throw CException("[DATA DISPATCHER] Unknown node " + NameOf(child),
                             "Norvane::JuceNorvaneLib::DataDispatcher::GetDispatchDataBlocks", __LINE__);
        // A "skip" attribute turns the element into a gap of that many bytes and its forward_to is
        // not looked at. Other blocks default to 4 bytes, the size of one float.
        if (child->first_attribute("skip"))
            blocks.push_back({-1, ReadSize(child, "skip", 0)});
        else
            blocks.push_back({ResolveForwardTo(child, "data_block", context), ReadSize(child, "block_size", 4)});
    }
}

// The caller owns the returned object. Until the release a unique_ptr holds it, so an exception
// while the last attribute is read doesn't leak it.
DataDispatcher* DataDispatcher::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, NameOf(node), context);
    std::vector<Block> blocks;
    GetDispatchDataBlocks(node, context, blocks);
    // -1 stands for "no condition": DispatchSingle compares the target with this value only when
    // it is something else.
    const float ifDestEquals = ReadFloat(node, "if_dest_equals", -1.0f);
    const float destOffset = ReadFloat(node, "dest_offset", 0.0f);
    auto dispatcher =
        std::make_unique<DataDispatcher>(name, context.mParameterControllerGenerator, attributes.mParamId,
                                         std::move(blocks), HasChildElement(node), ifDestEquals, destOffset);
    if (const XmlAttribute* build = node->first_attribute("build_data_when_children_changed"))
        dispatcher->SetBuildDataWhenChildrenChanged(XmlTools::GetBoolAttribute(build, NameOf(node)));
    return dispatcher.release();
}

// The source comes first, then the targets in block order; gaps are left out because -1 is no
// parameter to bind to.
std::vector<uint32_t> DataDispatcher::BindingIds(int32_t sourceParamId, const std::vector<Block>& blocks)
{
    std::vector<uint32_t> ids{static_cast<uint32_t>(sourceParamId)};
    for (const Block& block : blocks)
        if (block.mParamId != -1)
            ids.push_back(static_cast<uint32_t>(block.mParamId));
    return ids;
}

// The base class is initialised before the members, so BindingIds reads the blocks before they are
// moved into mBlocks.
DataDispatcher::DataDispatcher(const std::string& name, IParameterControllerGenerator* generator, int32_t sourceParamId,
                               std::vector<Block> blocks, bool hasBlocks, float ifDestEquals, float destOffset)
    : ISmartComponentListener(name), IViewControlled(generator, BindingIds(sourceParamId, blocks), nullptr),
      mSourceParamId(sourceParamId), mHasBlocks(hasBlocks), mBlocks(std::move(blocks)), mIfDestEquals(ifDestEquals),
      mDestOffset(destOffset)
{
}

DataDispatcher::~DataDispatcher()
{
    EndLife();
}

// ---------------------------------------------------------------------------
// Dispatching

void DataDispatcher::UpdateViewFromModel(int32_t paramId)
{
    // Writing a parameter can call back into this method, as the source and the targets are all
    // bound here. Such nested calls are dropped; otherwise a forwarded block could rebuild the
    // source and set off the next round.
    if (mDispatching)
        return;
    // Puts the flag back on every way out, including the early return below and an exception.
    const juce::ScopedValueSetter<bool> guard(mDispatching, true);
    if (paramId != mSourceParamId) {
        UpdateViewWhenChildrenChange(paramId);
        return;
    }
    if (mHasBlocks)
        DispatchBlocks();
    else
        DispatchSingle();
}

void DataDispatcher::DispatchBlocks()
{
    // A copy: the writes below may change the source's value, and its bytes with it.
    const DataBlock source = GetParameterController(mSourceParamId).GetDataValue();
    const auto* begin = static_cast<const uint8_t*>(source.mData);
    // A null data pointer or a negative size gives an empty copy, which the bounds check then
    // turns away for any block that has a size.
    const std::vector<uint8_t> data(begin, begin ? begin + std::max(source.mSize, 0) : begin);
    size_t offset = 0;
    for (const Block& block : mBlocks) {
        // Ends the walk at the first block that doesn't fit; the blocks before it have already
        // been written. Blocks of 4, a gap of 8 and another 4 start at words 0, 1 and 3 and need
        // 16 bytes.
        if (!InsideData(offset, block.mSize, data.size())) {
            NV_DISPATCHER_LOG(kDispatch, kTooManyBlocks);
            return;
        }
        const uint8_t* slice = data.data() + offset * 4;
        if (block.mParamId == -1) {
            // A gap: nothing read.
        } else if (block.mSize == 4) {
            // Four bytes are taken as a float in the machine's byte order, so a block of this size
            // goes out as a value and not as raw data.
            float value = 0.0f;
            std::memcpy(&value, slice, sizeof(value));
            // NaN needs its own test, since both range comparisons are false for it. A rejected
            // block doesn't stop the walk.
            if (std::isnan(value) || value < 0.0f || value > 1.0f)
                NV_DISPATCHER_LOG(kDispatch, "Data Dispatcher : block of param ", block.mParamId,
                                  " holds no normalised value (", value, "), not written");
            else
                SetParamValue(block.mParamId, value, true);
        } else {
            SetParamData(block.mParamId, {slice, block.mSize}, true);
        }
        offset += static_cast<size_t>(block.mSize / 4);
    }
}

void DataDispatcher::DispatchSingle()
{
    const int32_t destination = mBlocks.front().mParamId;
    if (destination == -1)
        return;
    IParameterController& target = GetParameterController(destination);
    IParameterController& source = GetParameterController(mSourceParamId);
    if (target.IsDiscrete()) {
        const int32_t current = target.GetItemIndex();
        // For a discrete target the condition is compared with the item index; further down, for a
        // continuous one, with the value itself.
        if (mIfDestEquals != -1.0f && static_cast<float>(current) != mIfDestEquals)
            return;
        // The offset loses its fraction towards zero, so 1.9 counts as 1 and -1.9 as -1.
        const int32_t wanted = source.GetItemIndex() + static_cast<int32_t>(std::trunc(mDestOffset));
        if (current == wanted)
            return;
        // Turns the item index into a normalised value: item 3 of 5 gives 3 / 4 = 0.75. A target
        // with a single item would divide by zero, so it gets 0.
        const int32_t last = target.GetItemCount() - 1;
        const float value = last == 0 ? 0.0f : static_cast<float>(wanted) / static_cast<float>(last);
        // An offset past either end stops at the end.
        SetParamValue(destination, std::clamp(value, 0.0f, 1.0f), true);
        return;
    }
    // A continuous target takes the source's value as it is; the offset applies to discrete
    // targets only.
    const float current = target.GetValue();
    if (mIfDestEquals != -1.0f && current != mIfDestEquals)
        return;
    const float value = source.GetValue();
    if (current != value)
        SetParamValue(destination, value, true);
}

void DataDispatcher::UpdateViewWhenChildrenChange(int32_t paramId)
{
    // A single-value dispatcher has no data to rebuild, so it forwards in one direction only.
    if (!mHasBlocks || !mBuildDataWhenChildrenChanged)
        return;
    IParameterController& source = GetParameterController(mSourceParamId);
    // The rebuilt data keeps the source's present length. For 10 bytes, 3 words are allocated and
    // 10 bytes are handed over.
    const auto size = static_cast<size_t>(std::max(source.GetDataValue().mSize, 0));
    // Whole words, zeroed: gaps and short blocks read as zero bytes.
    std::vector<uint32_t> words((size + 3) / 4, 0u);
    auto* bytes = reinterpret_cast<uint8_t*>(words.data());
    size_t offset = 0;
    for (const Block& block : mBlocks) {
        if (!InsideData(offset, block.mSize, size)) {
            NV_LOG_LOC("parameters", kLogError, kTooManyBlocks);
            // Leaves the loop but not the method, so what has been gathered so far is still set,
            // with zeros after it.
            break;
        }
        if (block.mParamId == -1) {
            // A gap: nothing written.
        } else if (block.mSize == 4) {
            const float value = GetParameterController(block.mParamId).GetValue();
            std::memcpy(bytes + offset * 4, &value, sizeof(value));
        } else {
            const DataBlock data = GetParameterController(block.mParamId).GetDataValue();
            // Longer data is cut to its block so that it can't run into the next one; shorter
            // data, say 10 bytes for a block of 16, leaves the last 6 zero.
            const auto available = static_cast<size_t>(std::clamp(data.mSize, 0, block.mSize));
            if (data.mData && available > 0)
                std::memcpy(bytes + offset * 4, data.mData, available);
        }
        offset += static_cast<size_t>(block.mSize / 4);
    }
    // Runs while the dispatching flag is still set, so a notification that comes straight back for
    // the source isn't sent out to the targets again.
    source.SetData({words.data(), static_cast<int32_t>(size)}, false);
}

} // namespace Norvane::JuceNorvaneLib
