/*
 * Lets one set of controls edit one of several equal blocks of parameters by shifting their
 * bindings when a selector parameter changes. Create measures the blocks from name patterns and
 * collects the targets, and AddTarget accepts a view only if each of its bindings lies in a block
 * range. UpdateViewFromModel then passes the selector's item index to SetBlock. Shifts are
 * relative to mCurrentBlock, so that field must always tell where the targets stand, and targets
 * must be added while they are bound to the first block.
 */
#include "actions/ParamBlockSelector.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "Params/XmlDocument.h"

#include "CException.h"
#include "xml_tools.h"

#include <cstring>
#include <limits>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kMacro = "BLOCK_IDX";
constexpr const char* kStartAttribute = "block-start-param";
constexpr const char* kQuote = "\"";

// Every attribute of that name, in document order.
std::vector<std::string> AttributeValues(const XmlNode* node, const char* name)
{
    std::vector<std::string> values;
    for (const XmlAttribute* attribute = node->first_attribute(name); attribute;
         attribute = attribute->next_attribute(name))
        values.push_back(XmlTools::AttributeValue(attribute));
    return values;
}

// The block size is measured, not declared: the pattern is resolved for blocks 1 and 2 and the
// distance between the two ids is the size. Ids 100 and 140 give first 100 and size 40, so the
// block holds ids 100 to 139. Later blocks are taken to follow at the same distance.
ParamBlockSelector::BlockRange ReadBlockRange(const std::string& name, const std::string& pattern,
                                              UIBuilderContext& context)
{
    const size_t at = pattern.find(kMacro);
    if (at == std::string::npos)
        NV_THROW(name + ": " + kStartAttribute + " attribute MUST contain the " + kMacro +
                 " macro. It's required to compute the block size.");
    if (pattern.find(kMacro, at + std::strlen(kMacro)) != std::string::npos)
        NV_THROW(name + ": " + kStartAttribute + " attribute must contain the " + kMacro + " macro ONLY ONCE.");
    // A skin constant of this name would be overwritten below, and the pattern would no longer
    // mean what the skin says.
    if (context.mConstants.count(kMacro) != 0)
        NV_THROW(name + ": macro " + kMacro + " is already defined. Can't use param_block_selector :(");

    // The macro is set in a copy only. Left in the context, it would make the check above refuse
    // the next pattern.
    TextConstants constants = context.mConstants;
    constants[kMacro] = "1";
    const std::string firstName = ResolveConstant(pattern, constants);
    constants[kMacro] = "2";
    const std::string secondName = ResolveConstant(pattern, constants);

    bool internal = false;
    const uint32_t first = context.mGetParamId(name, firstName, internal);
    internal = false;
    const uint32_t second = context.mGetParamId(name, secondName, internal);
    // Equal ids are refused too, as a block of size 0 could hold no binding. With a smaller second
    // id the unsigned subtraction below would wrap.
    if (first >= second)
        NV_THROW(name + ": bad parameter. '" + firstName + "' is greater than '" + secondName + "'");
    return {static_cast<int32_t>(first), static_cast<int32_t>(second - first)};
}

} // namespace

ParamBlockSelector* ParamBlockSelector::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters(node, name, context);

    std::vector<BlockRange> ranges;
    for (const std::string& pattern : AttributeValues(node, kStartAttribute))
        ranges.push_back(ReadBlockRange(name, pattern, context));
    if (ranges.empty())
        NV_THROW(name + ": param_block_selector needs at least one " + kStartAttribute + " attribute.");

    // From here on an error frees the selector; ownership passes to the caller only at the
    // release.
    auto selector = std::make_unique<ParamBlockSelector>(name, context.mParameterControllerGenerator,
                                                         parameters.mParamId, std::move(ranges));

    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    const double maxBlock = GetDoubleAttribute("max-block", node, style, 0.0, context.mNumericConstants, kNoMaximum);
    selector->SetMaxBlock(TruncateToInt(maxBlock));

    for (const XmlNode* child = node->first_node("smartcomponent"); child;
         child = child->next_sibling("smartcomponent")) {
        const XmlAttribute* titleAttribute = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttribute, __FILE__, __LINE__, "title", name);
        const std::string title = XmlTools::AttributeValue(titleAttribute);
        SmartComponent* component =
            context.mViewComponent ? context.mViewComponent->GetChildComponent(title, true, 0) : nullptr;
        if (!component)
            NV_THROW(name + ": smartcomponent " + title + " not found.");
        const XmlAttribute* include = child->first_attribute("include-children");
        const bool includeChildren =
            include && XmlTools::ReadBoolAttribute(include, "smartcomponent", &context.mConstants);
        // With include-children a component that is no view itself is accepted as a mere
        // container, and only its descendants become targets.
        auto* view = dynamic_cast<IViewControlled*>(component);
        if (view)
            selector->AddTarget(title, view);
        else if (!includeChildren)
            NV_THROW(name + ": if include-children is false, smartcomponent " + kQuote + title + kQuote +
                     " must be a IViewControlled.");

        std::set<std::string> excludes;
        for (const std::string& exclude : AttributeValues(child, "exclude"))
            excludes.insert(ResolveConstant(exclude, context.mConstants));
        // The excludes are applied only in the walk over the descendants. The named component was
        // added above, whatever the excludes say.
        if (includeChildren)
            selector->AddChildTargets(component, excludes);
        else if (!excludes.empty())
            NV_THROW(name + ": exclude is accepted only if include-children is true");
    }

    for (const XmlNode* child = node->first_node("action"); child; child = child->next_sibling("action")) {
        const XmlAttribute* titleAttribute = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttribute, __FILE__, __LINE__, "title", name);
        const std::string title = XmlTools::AttributeValue(titleAttribute);
        const auto found = context.mActions.find(title);
        // An action registered with a null pointer counts as not found.
        if (found == context.mActions.end() || !found->second)
            NV_THROW(name + ": action " + title + " not found.");
        auto* view = dynamic_cast<IViewControlled*>(found->second);
        if (!view)
            NV_THROW(name + ": action " + kQuote + title + kQuote + " is not a IViewControlled.");
        if (child->first_attribute("include-children"))
            NV_THROW(name + ": include-children is not accepted on actions.");
        selector->AddTarget(title, view);
    }
    return selector.release();
}

ParamBlockSelector::ParamBlockSelector(const std::string& name, IParameterControllerGenerator* builder,
                                       int32_t selectorParamId, std::vector<BlockRange> ranges)
    : ISmartComponentListener(name), IViewControlled(builder, selectorParamId, nullptr), mBlockRanges(std::move(ranges))
{
    RegisterSignal<void()>("BlockUpdated", &mBlockUpdated);
    const int64_t items = GetParameterController(selectorParamId).GetItemCount();
    // A shift between two of the selector's items is at most (items - 1) x size, so this bound
    // lets SetBlock narrow its offsets to 32 bits. The product is formed in 64 bits so that an
    // overflow is seen rather than wrapped.
    for (const BlockRange& range : mBlockRanges)
        if (items * static_cast<int64_t>(range.mSize) > std::numeric_limits<int32_t>::max())
            NV_THROW(name + ": Block size is way too big, there must be a problem in the parameters you gave.");
}

ParamBlockSelector::~ParamBlockSelector()
{
    EndLife();
}

// Creates a controller just to read its name and frees it on return. Gives an empty name when
// there is no generator or no controller.
std::string ParamBlockSelector::ParamNameOf(int32_t paramId)
{
    IParameterControllerGenerator* generator = GetGenerator();
    if (!generator)
        return {};
    const std::unique_ptr<IParameterController> controller(
        generator->CreateParameterController(paramId, nullptr, nullptr));
    return controller ? controller->GetName() : std::string();
}

std::string ParamBlockSelector::DescribeBlockRange(const BlockRange& range)
{
    // The upper end is the first id after the block: first 100 and size 40 are reported as 100 and
    // 140, although 140 itself is not accepted.
    const int64_t end = static_cast<int64_t>(range.mFirst) + range.mSize;
    return "between " + ParamNameOf(range.mFirst) + " (id " + std::to_string(range.mFirst) + ") and " +
           ParamNameOf(static_cast<int32_t>(end)) + " (id " + std::to_string(end) + ").\n";
}

// Records for each binding, by its position, the range it belongs to; SetBlock relies on that
// order. The target is stored only after all bindings have passed, so a throw leaves the list as
// it was. A view without bindings is accepted.
void ParamBlockSelector::AddTarget(const std::string& targetName, IViewControlled* view)
{
    Target target{WatchedPointer<IViewControlled>(view), {}};
    for (const ParamBinding& binding : view->GetBindings()) {
        const auto id = static_cast<int64_t>(static_cast<int32_t>(binding.mParamId));
        std::vector<size_t> matches;
        // The range is half open: with first 100 and size 40, id 139 matches and 140 does not. The
        // 64-bit sum cannot overflow near the top of the id range.
        for (size_t r = 0; r < mBlockRanges.size(); ++r)
            if (mBlockRanges[r].mFirst <= id &&
                id < static_cast<int64_t>(mBlockRanges[r].mFirst) + mBlockRanges[r].mSize)
                matches.push_back(r);
        // An overlap shows up here, through a binding that falls in two ranges, not when the
        // ranges are read.
        if (matches.size() > 1)
            NV_THROW(GetName() + ": blocks managed by the same param_block_selector can't overlap !");
        if (matches.empty()) {
            std::string message = "ParamBlockSelector '" + GetName() + "': Bad parameter in target " + kQuote +
                                  targetName + kQuote + ":\n  Got param " +
                                  view->GetParamName(static_cast<int32_t>(id)) + " (id " + std::to_string(id) +
                                  ").\n  But expected a param ";
            for (size_t r = 0; r < mBlockRanges.size(); ++r)
                message += (r == 0 ? "" : "  or ") + DescribeBlockRange(mBlockRanges[r]);
            message += std::string("  You might want to add ") + kQuote + targetName + kQuote +
                       " to the exclude list, or check the block-start-param attributes.\n";
            NV_THROW(message);
        }
        target.mRangeOfBinding.push_back(matches.front());
    }
    mTargets.push_back(std::move(target));
}

// Walks the tree depth first, each parent before its children. An excluded name drops the whole
// subtree below it, while a child that is no view is passed over but still searched.
void ParamBlockSelector::AddChildTargets(SmartComponent* component, const std::set<std::string>& excludes)
{
    for (unsigned i = 0; i < component->GetChildComponentCount(); ++i) {
        SmartComponent* child = component->GetChildComponentAt(i);
        if (!child)
            continue;
        const std::string childName = child->getName().toStdString();
        if (excludes.count(childName) != 0)
            continue;
        if (auto* view = dynamic_cast<IViewControlled*>(child))
            AddTarget(childName, view);
        AddChildTargets(child, excludes);
    }
}

void ParamBlockSelector::UpdateViewFromModel(int32_t paramId)
{
    const uint32_t selectorId = GetParamIdFromIdx(0);
    // Binding 0 is the selector parameter; changes of others are ignored.
    if (static_cast<uint32_t>(paramId) != selectorId)
        return;
    const int32_t block = GetParameterController(paramId).GetItemIndex();
    if (block == mCurrentBlock)
        return;
    // A negative maximum means no limit. With a maximum of 3, item 3 is applied and item 4
    // ignored: the targets and mCurrentBlock stay on the last accepted block, so the next shift
    // still starts from the right place.
    if (mMaxBlockIdx < 0 || mMaxBlockIdx >= block)
        SetBlock(block);
}

void ParamBlockSelector::SetBlock(int32_t block)
{
    // Counted from the present block and possibly negative: with size 40, going from block 1 to 3
    // shifts by +80, and from 3 to 0 by -120.
    const int64_t steps = static_cast<int64_t>(block) - mCurrentBlock;
    const LifeWatch self = GetLifeWatch();
    for (const Target& target : mTargets) {
        IViewControlled* view = target.mView.Get();
        if (!view)
            continue;
        // With a single range all bindings move by the same amount. With several, each moves by
        // its own range's size: two steps over sizes 40 and 10 give +80 and +20.
        if (mBlockRanges.size() == 1) {
            view->OffsetParamIds(static_cast<int32_t>(steps * mBlockRanges.front().mSize));
        } else {
            const std::vector<size_t>& rangeOf = target.mRangeOfBinding;
            view->OffsetParamIdsBy([&](size_t binding) {
                // A binding the view gained after AddTarget has no recorded range and stays where
                // it is.
                return binding < rangeOf.size() ? static_cast<int32_t>(steps * mBlockRanges[rangeOf[binding]].mSize)
                                                : 0;
            });
        }
        // A target's refresh may end the interface.
        if (!self.IsAlive())
            return;
    }
    // Stored after the loop because steps was computed from the old value, and before the signal
    // so that receivers already find the new block in place.
    mCurrentBlock = block;
    mBlockUpdated();
}

} // namespace Norvane::JuceNorvaneLib
