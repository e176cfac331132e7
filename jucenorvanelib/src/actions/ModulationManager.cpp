/*
 * Links modulation sources to destinations over a matrix of amount parameters, one per source and
 * destination pair. Create reads the XML into a record of entries, and the constructor checks
 * their counts against the bound parameters: binding 0 is a movable window on the matrix, binding
 * 1 holds the selected source and an optional binding 2 the selected destination. A change of
 * binding 1 passes through UpdateViewFromModel to ShowSourceOnDests, which points each
 * destination's amount binding at the matching cell. Hovering previews a source, or colours a
 * destination's sources, after a timer delay, without changing the stored selection.
 */
#include "actions/ModulationManager.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/AColour.h"
#include "Params/XmlDocument.h"
#include "widgets/Button.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::ModulationManager::Create";
// Transparent white marks a colour the skin did not give, so ReadSourceColour refuses it as an
// explicit value: the two could not be told apart later.
constexpr uint32_t kUnsetColour = 0x00FFFFFFu;
// A timer may fire a little before its deadline.
constexpr int64_t kTimerSlackMs = 5;

// An absent attribute reads as false; the constants let the flag be written as a named constant.
bool ReadFlag(const XmlAttribute* attribute, const XmlNode* node, const TextConstants& constants)
{
    return attribute && XmlTools::ReadBoolAttribute(attribute, ElementName(node), &constants);
}

// Fills the record while walking the XML. The methods are const yet change the record, since they
// reach it through a reference; the name, context and record must outlive the reader.
struct NodeReader {
    const std::string& mName;
    UIBuilderContext& mContext;
    ModulationManagerAttributes& mRecord;

    // Searches the view as it stands now, so the named component must already be in it when Create
    // runs. Never returns null: a missing view or component throws. The resolved title goes back
    // to the caller for its own error messages.
    SmartComponent* FindComponent(const XmlAttribute* title, const TextConstants& constants,
                                  std::string& resolved) const
    {
        resolved = ResolveConstant(XmlTools::AttributeValue(title), constants);
        SmartComponent* component =
            mContext.mViewComponent ? mContext.mViewComponent->GetChildComponent(resolved, true, 0) : nullptr;
        if (!component)
            NV_THROW(mName + ": Couldn't find component " + resolved);
        return component;
    }

    IViewControlled* ViewOf(SmartComponent* component, const std::string& title) const
    {
        auto* view = dynamic_cast<IViewControlled*>(component);
        if (!view)
            NV_THROW(mName + ": Component " + title + " doesn't control a parameter.");
        return view;
    }

    void ReadSource(const XmlNode* node, const TextConstants& constants) const
    {
        // The title attribute may be repeated in one node. All components named there share one
        // source index, since the count rises once per node: a first node with two titles gives
        // two entries of index 0, and the next node gets index 1.
        for (const XmlAttribute* title = node->first_attribute("title"); title;
             title = title->next_attribute("title")) {
            std::string resolved;
            SmartComponent* component = FindComponent(title, constants, resolved);
            IViewControlled* view = ViewOf(component, resolved);
            mRecord.mSources.push_back({mRecord.mSourceCount, WatchedPointer<SmartComponent>(component), view});
        }
        ++mRecord.mSourceCount;
    }

    void ReadDest(const XmlNode* node, const TextConstants& constants) const
    {
        // The flag belongs to the node, so it applies to every component the node names.
        const bool onlyOne = ReadFlag(node->first_attribute("only-one-src"), node, constants);
        for (const XmlAttribute* title = node->first_attribute("title"); title;
             title = title->next_attribute("title")) {
            std::string resolved;
            SmartComponent* component = FindComponent(title, constants, resolved);
            IViewControlled* view = ViewOf(component, resolved);
            // A destination must pass two casts: it needs bindings that can be moved to another
            // parameter, and the interface that tells which binding holds the amount and what its
            // neutral value is.
            auto* dest = dynamic_cast<ModulationManagerDest*>(component);
            if (!dest)
                NV_THROW(mName + ": Component " + resolved + " doesn't have a parameter for modulation amount.");
            mRecord.mDestinations.push_back(
                {mRecord.mDestinationCount, WatchedPointer<SmartComponent>(component), view, dest, onlyOne});
        }
        ++mRecord.mDestinationCount;
    }

    // The children in document order; an array repeats its template's
    // children per item, with the item's aliases among the constants.
    void ReadChildren(const XmlNode* parent, const TextConstants& constants) const
    {
        for (const XmlNode* child = parent->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string element = ElementName(child);
            if (element == "dest") {
                ReadDest(child, constants);
            } else if (element == "src") {
                ReadSource(child, constants);
            } else if (element == "array") {
                // Each item works on its own copy of the constants, so its aliases do not leak
                // into the next item or the siblings after the array. The call recurses, so arrays
                // may nest; an array of 3 items around one src node adds 3 sources.
                for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(child, mContext.mNumericConstants)) {
                    TextConstants itemConstants = constants;
                    ReplaceNodeConstants(item, itemConstants);
                    ReadChildren(item.mTarget, itemConstants);
                }
            }
        }
    }
};

// The attribute is looked up in the node and its style. Without one the result is the unset
// marker, which ColoursSources tests.
uint32_t ReadSourceColour(const char* attribute, const XmlNode* node, const XmlNode* style, UIBuilderContext& context)
{
    const XmlAttribute* found = FindAttribute(attribute, node, style);
    if (!found)
        return kUnsetColour;
    const uint32_t colour = AColour::GetColourAttribute(found, context).getARGB();
    if (colour == kUnsetColour)
        throw CException(std::string("Cannot use transparentwhite colour for attribute ") + attribute +
                             " on component " + ElementName(node) + "as it is the default value",
                         kCreate, __LINE__);
    return colour;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

ModulationManager* ModulationManager::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters(node, name, context);
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);

    // The position in this list decides the role: first the amount parameter where the matrix
    // starts, then the current source, then optionally the current destination. The constructor
    // relies on the same order for its bindings.
    ModulationManagerAttributes record;
    record.mAssignedSourceColour = ReadSourceColour("src-color-assigned", node, style, context);
    record.mDefaultSourceColour = ReadSourceColour("src-color-default", node, style, context);
    std::vector<int32_t> paramIds = parameters.mParamIds;
    if (paramIds.empty() && parameters.mParamId != -1)
        paramIds.push_back(parameters.mParamId);
    if (paramIds.size() < 2)
        NV_THROW(name + ": ModulationManager requires at least 2 parameters: first mod amount and current mod src");
    record.mFirstModAmountParam = paramIds[0];
    record.mHoverOnSources = ReadFlag(FindAttribute("hover-on-src", node, style), node, context.mConstants);

    const NodeReader reader{name, context, record};
    reader.ReadChildren(node, context.mConstants);
    // The style is read after the node, so its entries would continue the node's numbering. Each
    // kind may therefore come from one place only: a node with its own dests can still take its
    // srcs from the style, but not more dests.
    if (style) {
        const size_t ownDests = record.mDestinationCount;
        const size_t ownSources = record.mSourceCount;
        reader.ReadChildren(style, context.mConstants);
        if (ownDests > 0 && record.mDestinationCount > ownDests)
            NV_THROW(name + ": can't have dest nodes in the predefined-style if there are dests in the "
                            "modulationmanager node. (the order would be ambiguous)");
        if (ownSources > 0 && record.mSourceCount > ownSources)
            NV_THROW(name + ": can't have src nodes in the predefined-style if there are srcs in the "
                            "modulationmanager node. (the order would be ambiguous)");
    }

    std::vector<uint32_t> ids;
    ids.reserve(paramIds.size());
    for (const int32_t id : paramIds)
        ids.push_back(static_cast<uint32_t>(id));
    // The caller owns the returned object. The record is moved, so it must not be read after this
    // line.
    return new ModulationManager(name, context.mParameterControllerGenerator, ids, std::move(record));
}

ModulationManager::ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<uint32_t>& paramIds, ModulationManagerAttributes attributes)
    : ModulationManagerAttributes(std::move(attributes)), ISmartComponentListener(name),
      IViewControlled(generator, paramIds, nullptr)
{
    mCurrentSourceParamId = static_cast<int32_t>(GetParamIdFromIdx(1u));
    if (GetBindings().size() > 2)
        mCurrentDestParamId = static_cast<int32_t>(GetParamIdFromIdx(2u));
    if (mCurrentSourceParamId == -1)
        NV_THROW(name + ": modulationmanager needs a multiple param for the current mod source.");

    // A binding without a controller counts 0 values. The checks below want at least 1, so such a
    // binding is refused too.
    const auto valueCount = [this](size_t binding) {
        const std::unique_ptr<IParameterController>& controller = GetBindings()[binding].mController;
        return controller ? controller->GetItemCount() : 0;
    };
    // Value 0 stands for no source, so 4 source nodes need a parameter of 5 values. Nodes are
    // counted here, not components. The 64-bit comparison keeps the added 1 from wrapping.
    const int32_t sourceValues = valueCount(1);
    if (static_cast<int64_t>(sourceValues) != static_cast<int64_t>(mSourceCount) + 1)
        NV_THROW(name + ": modulationmanager has " + std::to_string(mSourceCount) +
                 " sources, but the param for current mod source has " + std::to_string(sourceValues) +
                 " discrete values. It should have " + std::to_string(mSourceCount + 1) +
                 " values. (counting the value 0 for no src)");
    if (mCurrentDestParamId != -1) {
        const int32_t destValues = valueCount(2);
        if (static_cast<int64_t>(destValues) != static_cast<int64_t>(mDestinationCount) + 1)
            NV_THROW(name + ": modulationmanager has " + std::to_string(mDestinationCount) +
                     " destinations, but the param for current mod dest has " + std::to_string(destValues) +
                     " discrete values. It should have " + std::to_string(mDestinationCount + 1) +
                     " values. (counting the value 0 for no dest)");
    }

    // Sources are listened to for hovering alone. Destinations are also listened to when they
    // allow one source only, because that rule is applied on a click.
    if (mHoverOnSources)
        for (const ModulationSourceEntry& entry : mSources)
            if (SmartComponent* component = entry.mComponent.Get())
                component->AddListener(this);
    for (const ModulationDestEntry& entry : mDestinations)
        if (mHoverOnSources || entry.mOnlyOneSource)
            if (SmartComponent* component = entry.mComponent.Get())
                component->AddListener(this);

    // Shows the stored selection at once; this comes after the count checks, which make sure that
    // each index read from the parameter has a source node.
    UpdateViewFromModel(mCurrentSourceParamId);
    if (mCurrentDestParamId != -1)
        UpdateViewFromModel(mCurrentDestParamId);

    RegisterSlot("UnselectModSrc", this, &ModulationManager::UnselectModSrc);
}

ModulationManager::~ModulationManager()
{
    EndLife();
    // Both timers stop before the members go, so that no callback reads the entries during
    // destruction.
    stopTimer(kSourceHoverTimer);
    stopTimer(kDestHoverTimer);
}

// ---------------------------------------------------------------------------
// Selection

void ModulationManager::UpdateViewFromModel(int32_t paramId)
{
    // Other parameters are ignored, including the amounts MoveWindowTo passes through here. Moving
    // the window thus leaves the selection and the destinations alone.
    if (paramId != mCurrentSourceParamId || mCurrentSourceParamId == -1 || !GetBindings()[1].mController)
        return;
    IParameterController& controller = *GetBindings()[1].mController;
    const int32_t count = controller.GetItemCount();
    int64_t source = -1;
    if (count >= 1) {
        // The normalised value is cut into equal steps. With 5 values, 0.5 gives 2.5, hence index
        // 2 and source 1; 1.0 gives 5, held to index 4 and source 3. Anything below 0.2 gives
        // index 0, which becomes -1, no source.
        const double scaled = std::trunc(static_cast<double>(count) * controller.GetValue());
        // NaN and out-of-range values land inside the list.
        const int64_t index = scaled >= 1.0 ? std::min<int64_t>(static_cast<int64_t>(scaled), count - 1) : 0;
        source = index - 1;
    }
    // The selection is stored before the views are told, because their callbacks may destroy the
    // manager. Nothing may touch a member after the next call.
    mCurrentSource = source;
    ShowSourceOnDests(source);
}

void ModulationManager::UnselectModSrc()
{
    if (mCurrentSourceParamId == -1 || !GetBindings()[1].mController)
        return;
    // Value 0 is index 0 in UpdateViewFromModel, so it means no source.
    GetBindings()[1].mController->SetValue(0.0f, true);
}

int32_t ModulationManager::GetModAmountParamId(size_t source, size_t destination) const
{
    // The sources of one destination lie side by side, and destinations follow each other in
    // blocks of the source count. With a first id of 100 and 4 sources, source 2 on destination 1
    // is 100 + 2 + 4 = 106. The sum is unsigned because signed overflow would be undefined.
    if (source < mSourceCount && destination < mDestinationCount)
        return static_cast<int32_t>(static_cast<uint32_t>(mFirstModAmountParam) + static_cast<uint32_t>(source) +
                                    static_cast<uint32_t>(destination * mSourceCount));
    NV_LOG("param", kLogError,
           source >= mSourceCount ? "ModulationManager: out of range src index."
                                  : "ModulationManager: out of range dest index.");
    return -1;
}

void ModulationManager::ShowSourceOnDests(int64_t source)
{
    // The calls into the views below can run code that deletes this manager, so its life is
    // checked again before each entry is used.
    const LifeWatch self = GetLifeWatch();
    for (const ModulationDestEntry& entry : mDestinations) {
        if (!self.IsAlive())
            return;
        if (!entry.mComponent.IsAlive())
            continue;
        // A negative source means none: the amounts are hidden, and the bindings stay on the
        // parameter they last had.
        if (source < 0) {
            entry.mDest->ShowModAmount(false);
            continue;
        }
        // The node index is used, not the place in the list, so components named by the same dest
        // node all show the same amount.
        const int32_t id = GetModAmountParamId(static_cast<size_t>(source), entry.mNodeIndex);
        if (id == -1)
            continue;
        // The component chooses which of its bindings is the amount. The index is checked against
        // the real bindings before it is used, and a bad one is logged and skips this destination
        // only.
        const int32_t binding = entry.mDest->GetModAmountParamIdx();
        if (binding < 0 || static_cast<size_t>(binding) >= entry.mView->GetBindings().size()) {
            NV_LOG_LOC("gui", kLogError, GetName(), ": destination ", entry.mView->GetOwnerName(), " has no binding ",
                       binding, " for the modulation amount");
            continue;
        }
        // The binding moves first, then the view is told of the new id, and only then does it
        // redraw; an earlier redraw would show the previous source's amount.
        entry.mView->SetParamIdForIndex(binding, id);
        entry.mView->OnParamIdChanged(binding, id);
        entry.mView->UpdateViewFromModel(id);
        // The update may have deleted the component, and mDest is a raw pointer into it, hence the
        // second check.
        if (entry.mComponent.IsAlive())
            entry.mDest->ShowModAmount(true);
    }
}

// ---------------------------------------------------------------------------
// Source colours

IParameterController* ModulationManager::MoveWindowTo(int32_t paramId)
{
    // Rebinds binding 0 to one cell of the matrix, so a single binding can reach every amount in
    // turn. The controller returned stands for that cell until the next move, and may be null.
    SetParamIdForIndex(0, paramId);
    OnParamIdChanged(0, paramId);
    UpdateViewFromModel(paramId);
    return GetBindings()[0].mController.get();
}

bool ModulationManager::ColoursSources() const
{
    // A skin that gives neither colour keeps its buttons' own backgrounds.
    return mAssignedSourceColour != kUnsetColour || mDefaultSourceColour != kUnsetColour;
}

void ModulationManager::ColourSource(const ModulationSourceEntry& entry, uint32_t colour) const
{
    // Does nothing for a component that is gone or is not a Button, since the cast then gives
    // null.
    if (auto* button = dynamic_cast<Button*>(entry.mComponent.Get()))
        button->SetBackgroundColorInactive(juce::Colour(colour));
}

void ModulationManager::HighlightSourcesOfDest(int64_t destination)
{
    if (!ColoursSources())
        return;
    // No destination, as after the mouse has left, puts every source back to the default colour.
    if (destination < 0) {
        for (const ModulationSourceEntry& entry : mSources)
            ColourSource(entry, mDefaultSourceColour);
        return;
    }
    const ModulationDestEntry* dest = nullptr;
    for (const ModulationDestEntry& entry : mDestinations)
        if (entry.mNodeIndex == static_cast<size_t>(destination)) {
            dest = &entry;
            break;
        }
    if (!dest || !dest->mComponent.IsAlive())
        return;
    // An amount counts as assigned when it differs from the destination's neutral value, which
    // need not be 0. The small tolerance below absorbs float rounding.
    const float neutral = dest->mDest->GetNeutralModAmount();
    // Visits the destination's whole block of amounts and leaves the window on the last one. With
    // 3 sources and a first id of 100, destination 1 reads 103, 104 and 105.
    for (size_t source = 0; source < mSourceCount; ++source) {
        const int32_t id = GetModAmountParamId(source, dest->mNodeIndex);
        if (id == -1)
            continue;
        IParameterController* amount = MoveWindowTo(id);
        const bool assigned = amount && std::fabs(amount->GetValue() - neutral) > 1e-6f;
        for (const ModulationSourceEntry& entry : mSources)
            if (entry.mNodeIndex == source)
                ColourSource(entry, assigned ? mAssignedSourceColour : mDefaultSourceColour);
    }
}

// ---------------------------------------------------------------------------
// Listeners

void ModulationManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The selected source is the one stored in the parameter, not one being previewed by hovering.
    // Without a selection there is no source to keep, so no amount is reset.
    if (mCurrentSource < 0)
        return;
    const ModulationDestEntry* dest = nullptr;
    for (const ModulationDestEntry& entry : mDestinations)
        if (entry.mComponent.PointsTo(component)) {
            dest = &entry;
            break;
        }
    if (!dest || !dest->mOnlyOneSource || !dest->mComponent.IsAlive())
        return;
    // The neutral value and index are copied before the loop, since SetValue may run callbacks
    // that delete the component or this manager; the entry is not read again afterwards.
    const float neutral = dest->mDest->GetNeutralModAmount();
    const size_t destination = dest->mNodeIndex;
    const LifeWatch self = GetLifeWatch();
    for (size_t source = 0; source < mSourceCount && self.IsAlive(); ++source) {
        // The selected source keeps its amount and all others return to neutral. With 3 sources, a
        // first id of 100, destination 1 and source 2 selected, 103 and 104 are reset and 105
        // stays.
        if (static_cast<int64_t>(source) == mCurrentSource)
            continue;
        const int32_t id = GetModAmountParamId(source, destination);
        if (id == -1)
            continue;
        if (IParameterController* amount = MoveWindowTo(id))
            amount->SetValue(neutral, false);
    }
}

void ModulationManager::StartHoverTimer(int timerId)
{
    // Enter and exit share one timer per kind, and each event restarts it. Moving from one source
    // to the next within the delay thus shows the new one directly, without falling back to the
    // selection between them.
    mDueAt[timerId] = SteadyMilliseconds() + kHoverDelayMs;
    startTimer(timerId, kHoverDelayMs);
}

void ModulationManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (!dynamic_cast<IViewControlled*>(component))
        return;
    // Sources are searched first, so a component listed as both acts as a source here and in the
    // exit handler.
    for (const ModulationSourceEntry& entry : mSources)
        if (entry.mComponent.PointsTo(component)) {
            mHoveredSource = static_cast<int64_t>(entry.mNodeIndex);
            StartHoverTimer(kSourceHoverTimer);
            return;
        }
    for (const ModulationDestEntry& entry : mDestinations)
        if (entry.mComponent.PointsTo(component)) {
            mHoveredDestination = static_cast<int64_t>(entry.mNodeIndex);
            StartHoverTimer(kDestHoverTimer);
            return;
        }
}

void ModulationManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (!dynamic_cast<IViewControlled*>(component))
        return;
    for (const ModulationSourceEntry& entry : mSources)
        if (entry.mComponent.PointsTo(component)) {
            // Only the target is cleared now; the display returns to the selection when the timer
            // fires.
            mHoveredSource = -1;
            StartHoverTimer(kSourceHoverTimer);
            return;
        }
    for (const ModulationDestEntry& entry : mDestinations)
        if (entry.mComponent.PointsTo(component)) {
            mHoveredDestination = -1;
            StartHoverTimer(kDestHoverTimer);
            return;
        }
}

void ModulationManager::timerCallback(int timerId)
{
    if (timerId != kSourceHoverTimer && timerId != kDestHoverTimer)
        return;
    // A callback that comes too early for the latest deadline, such as one left from before a
    // restart, is ignored; the timer keeps running and will call again.
    if (SteadyMilliseconds() < mDueAt[timerId] - kTimerSlackMs)
        return;
    // The timer repeats by itself, so it is stopped to act once per hover event.
    stopTimer(timerId);
    if (timerId == kSourceHoverTimer) {
        // A hovered source is shown without touching mCurrentSource, which is how leaving it can
        // restore the selection from the parameter.
        if (mHoveredSource != -1)
            ShowSourceOnDests(mHoveredSource);
        else
            UpdateViewFromModel(mCurrentSourceParamId);
    } else {
        HighlightSourcesOfDest(mHoveredDestination);
    }
}

void ModulationManager::onSmartComponentDeleted(SmartComponent* component)
{
    // The entry stays in its place, empty, so the others keep their indices.
    for (ModulationDestEntry& entry : mDestinations)
        if (entry.mComponent.PointsTo(component)) {
            // The raw pointers are cleared together with the watched one. Other methods test
            // mComponent before they use mView or mDest, so the three must stay in step.
            entry.mComponent.Reset();
            entry.mView = nullptr;
            entry.mDest = nullptr;
        }
    for (ModulationSourceEntry& entry : mSources)
        if (entry.mComponent.PointsTo(component)) {
            entry.mComponent.Reset();
            entry.mView = nullptr;
        }
}

} // namespace Norvane::JuceNorvaneLib
