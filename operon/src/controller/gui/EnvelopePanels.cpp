/*
 * Opens and closes envelope components as parameters change. Two of the classes share a base that
 * reads a selector parameter, picks a candidate parameter by it and passes that one to the derived
 * ApplyWatched, which decides what opens; the tabbed group combines a page parameter with a
 * variant parameter instead. The Create functions look components up by name, so these must exist
 * by then. The owners listen to the components they switch, and when one is deleted they stop
 * listening to the rest.
 */
#include "EnvelopePanels.h"

#include "ModDestManager.h"

#include "OperonParams.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"

#include "CException.h"
#include "xml_tools.h"

#include <memory>

namespace Norvane::Operon {

namespace {

std::vector<uint32_t> IdsOf(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    const UI::ParametersAttributes attributes(node, name, builder.GetContext());
    return ParamIdList(attributes);
}

// The component a child element names in its attribute; throws prefix +
// "Component <name> does not exist." when there is none.
UI::SmartComponent* Named(const UI::XmlNode* child, const char* attribute, UI::UIBuilder& builder,
                          const std::string& prefix, bool resolve)
{
    const UI::XmlAttribute* found = child->first_attribute(attribute);
    XmlTools::RequireAttribute(found, __FILE__, __LINE__, attribute, "");
    std::string name = XmlTools::AttributeValue(found);
    if (resolve)
        name = UI::ResolveConstant(name, builder.GetContext().mConstants);
    UI::ViewComp* root = builder.GetContext().mViewComponent;
    // A missing root view ends in the same exception as an unknown name, so callers never get
    // null.
    UI::SmartComponent* component = root ? root->GetChildComponent(name, true, 0) : nullptr;
    if (!component)
        NV_THROW(prefix + " Component " + name + " does not exist.");
    return component;
}

void RequireCount(const std::vector<uint32_t>& ids, size_t expected, const std::string& prefix)
{
    if (ids.size() != expected)
        NV_THROW(prefix + std::to_string(expected) + ", actual : " + std::to_string(ids.size()));
}

} // namespace

// ------------------------------------------------------------ SelectorPanelManager

SelectorPanelManager::SelectorPanelManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                                           const std::vector<uint32_t>& ids)
    : ISmartComponentListener(name), IViewControlled(generator, ids, nullptr), mIds(ids)
{
    // The fixed count lets UpdateViewFromModel index mIds with each selector value it accepts.
    RequireCount(ids, kParameterCount, "[Envelope Panel Manager] Wrong number of parameters, expected : ");
}

SelectorPanelManager::~SelectorPanelManager()
{
    EndLife();
    for (const WatchedComponent& entry : mWatchedComponents)
        if (UI::SmartComponent* component = entry.Get())
            component->RemoveListener(this);
}

// The component goes into two lists: the caller's, whose order gives its index when switching, and
// the common one used to take the listener off again.
void SelectorPanelManager::Watch(std::vector<WatchedComponent>& list, UI::SmartComponent* component)
{
    list.emplace_back(component);
    mWatchedComponents.emplace_back(component);
    component->AddListener(this);
}

void SelectorPanelManager::SetOpen(const WatchedComponent& component, bool open)
{
    if (UI::SmartComponent* target = component.Get()) {
        if (open)
            target->Open({});
        else
            target->Close({});
    }
}

void SelectorPanelManager::UpdateViewFromModel(int32_t paramId)
{
    const auto id = static_cast<uint32_t>(paramId);
    if (id == mIds[0]) {
        const int s = IntegerValue(GetParameterController(paramId));
        // Only candidates 1..9 exist.
        if (s < 1 || s >= static_cast<int>(kParameterCount))
            return;
        // Candidates count from 0 here but start at 1 in mIds. Selector 3 stores 2 and applies
        // mIds[3] at once; later a change of mIds[3] passes the test 3 == 2 + 1 below, while one
        // of mIds[5] is ignored. An out-of-range selector has already returned and leaves the
        // earlier choice in force.
        mSelectedCandidate = s - 1;
        ApplyWatched(GetParameterController(static_cast<int32_t>(mIds[static_cast<size_t>(s)])));
        return;
    }
    for (size_t p = 1; p < mIds.size(); ++p)
        if (mIds[p] == id) {
            if (static_cast<int>(p) == mSelectedCandidate + 1)
                ApplyWatched(GetParameterController(paramId));
            return;
        }
}

// Replaying the selector is enough, because that branch also applies the candidate it picks.
void SelectorPanelManager::InitAfterAllGUILoaded()
{
    UpdateViewFromModel(static_cast<int32_t>(mIds[0]));
}

// The component being deleted is left alone, and the manager takes itself off the others. With the
// common list empty, the destructor has nothing left to unregister.
void SelectorPanelManager::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (const WatchedComponent& entry : mWatchedComponents)
        if (UI::SmartComponent* other = entry.Get(); other && other != component)
            other->RemoveListener(this);
    mWatchedComponents.clear();
    Forget();
}

// ------------------------------------------------------------ EnvelopePanelManager

EnvelopePanelManager::EnvelopePanelManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                                           const std::vector<uint32_t>& ids)
    : SelectorPanelManager(name, generator, ids)
{
}

// If a lookup or the panel limit throws, the unique_ptr destroys the half-built manager, whose
// destructor takes the listener off the panels already added. On success the caller receives
// ownership. The XML order decides which value shows which panel.
EnvelopePanelManager* EnvelopePanelManager::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    auto manager = std::make_unique<EnvelopePanelManager>(name, &builder, IdsOf(node, name, builder));
    for (const UI::XmlNode* child = node->first_node("panel"); child; child = child->next_sibling("panel")) {
        if (manager->mPanels.size() == 3)
            NV_THROW("[Envelope Panel Manager] Trying to have more than 3 panels.");
        manager->AddPanel(Named(child, "name", builder, "[Env Panel Manager]", false));
    }
    return manager.release();
}

void EnvelopePanelManager::AddPanel(UI::SmartComponent* panel)
{
    Watch(mPanels, panel);
}

void EnvelopePanelManager::ApplyWatched(JuceNorvaneLib::IParameterController& watched)
{
    const int w = IntegerValue(watched);
    // Create accepts fewer than three panels, but then nothing is switched and mShownPanel keeps
    // its value.
    if (mPanels.size() != 3)
        return;
    // Value 1 closes panel 0, opens 1 and closes 2; a value outside 0 to 2 closes all three.
    for (size_t i = 0; i < mPanels.size(); ++i)
        SetOpen(mPanels[i], static_cast<int>(i) == w);
    mShownPanel = w;
}

// ------------------------------------------------------------ MsegPanelManager

MsegPanelManager::MsegPanelManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                                   const std::vector<uint32_t>& ids)
    : SelectorPanelManager(name, generator, ids)
{
}

MsegPanelManager* MsegPanelManager::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    auto manager = std::make_unique<MsegPanelManager>(name, &builder, IdsOf(node, name, builder));
    // Panels and presets may be mixed in any order, so all nodes are walked; text and comments are
    // skipped and other elements ignored. The first of each kind forms pair 0, the second pair 1.
    for (const UI::XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = UI::ElementName(child);
        if (element == "panel") {
            if (manager->mPanels.size() == 2)
                NV_THROW("[Envelope Panel Manager] Trying to have more than 2 panels.");
            manager->AddPanel(Named(child, "name", builder, "[Mseg Panel Manager]", false));
        } else if (element == "presets") {
            if (manager->mPresets.size() == 2)
                NV_THROW("[Envelope Panel Manager] Trying to have more than 2 presets.");
            manager->AddPresets(Named(child, "name", builder, "[Mseg Panel Manager]", false));
        }
    }
    return manager.release();
}

void MsegPanelManager::AddPanel(UI::SmartComponent* panel)
{
    Watch(mPanels, panel);
}

void MsegPanelManager::AddPresets(UI::SmartComponent* presets)
{
    Watch(mPresets, presets);
}

void MsegPanelManager::ApplyWatched(JuceNorvaneLib::IParameterController& watched)
{
    // A value above 0 picks pair 1, so 0.01 is enough; 0 and below pick pair 0.
    const size_t f = watched.GetValue() > 0.0f ? 1 : 0;
    // Both pairs are needed: a half-declared scheme switches nothing.
    if (mPresets.size() != 2 || mPanels.size() != 2)
        return;
    // The other pair is closed before the chosen one opens, so a switch does not ask for both at
    // the same time.
    SetOpen(mPanels[1 - f], false);
    SetOpen(mPresets[1 - f], false);
    SetOpen(mPanels[f], true);
    SetOpen(mPresets[f], true);
    mShownIndex = static_cast<int>(f);
}

// ------------------------------------------------------------ EnvelopeTabbedGroup

EnvelopeTabbedGroup::EnvelopeTabbedGroup(const std::string& name, UI::IParameterControllerGenerator* generator,
                                         const std::vector<uint32_t>& ids)
    : ISmartComponentListener(name), IViewControlled(generator, ids, nullptr), mIds(ids)
{
    if (ids.size() != 2)
        NV_THROW("[Envelope tabbed group] Wrong number of parameters, expected : 2, actual : " +
                 std::to_string(ids.size()));
}

EnvelopeTabbedGroup::~EnvelopeTabbedGroup()
{
    EndLife();
    for (const WatchedComponent& entry : mEnvelopes)
        if (UI::SmartComponent* component = entry.Get())
            component->RemoveListener(this);
}

EnvelopeTabbedGroup* EnvelopeTabbedGroup::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    auto group = std::make_unique<EnvelopeTabbedGroup>(name, &builder, IdsOf(node, name, builder));
    for (const UI::XmlNode* child = node->first_node("envelope"); child; child = child->next_sibling("envelope")) {
        // The lookup comes before the limit: an envelope past the fourth is dropped without a
        // message, but a name that does not exist still throws. Unlike the panel managers, this
        // one resolves constants in the name.
        UI::SmartComponent* envelope = Named(child, "component", builder, "[EnvTabbedGroup]", true);
        if (group->mEnvelopes.size() < 4)
            group->AddEnvelope(envelope);
    }
    return group.release();
}

void EnvelopeTabbedGroup::AddEnvelope(UI::SmartComponent* envelope)
{
    mEnvelopes.emplace_back(envelope);
    envelope->AddListener(this);
}

void EnvelopeTabbedGroup::SetOpen(size_t envelope, bool open)
{
    if (UI::SmartComponent* target = mEnvelopes[envelope].Get()) {
        if (open)
            target->Open({});
        else
            target->Close({});
    }
}

void EnvelopeTabbedGroup::UpdateViewFromModel(int32_t paramId)
{
    const auto id = static_cast<uint32_t>(paramId);
    // The scheme needs its four envelopes: with fewer nothing opens or closes.
    const bool complete = mEnvelopes.size() == 4;
    if (id == mIds[0]) {
        const int g = IntegerValue(GetParameterController(paramId));
        // Pages 0 and 1 open the envelope of that index and close the other three. Page 2 shares
        // envelopes 2 and 3: with mVariant set it closes 0, 1 and 2, opens 3 and stores state 3;
        // otherwise 2 takes that part. Other values change nothing.
        if (g == 0 || g == 1) {
            if (complete)
                for (size_t i = 0; i < 4; ++i)
                    SetOpen(i, static_cast<int>(i) == g);
            mPageState = g;
        } else if (g == 2) {
            if (complete) {
                SetOpen(0, false);
                SetOpen(1, false);
                SetOpen(mVariant ? 2 : 3, false);
                SetOpen(mVariant ? 3 : 2, true);
            }
            mPageState = mVariant ? 3 : 2;
        }
    } else if (id == mIds[1]) {
        // The variant is remembered on pages 0 and 1 too, where it shows nothing, and takes effect
        // when page 2 is next chosen. In state 2 or 3 the envelopes swap right away.
        mVariant = GetParameterController(paramId).GetValue() >= 0.5f;
        if (mPageState == 2 || mPageState == 3) {
            mPageState = mVariant ? 3 : 2;
            if (complete) {
                SetOpen(2, !mVariant);
                SetOpen(3, mVariant);
            }
        }
    }
}

// The variant goes first, so that page 2 opens the matching envelope at once; the other way round
// it could open one and then swap.
void EnvelopeTabbedGroup::InitAfterAllGUILoaded()
{
    UpdateViewFromModel(static_cast<int32_t>(mIds[1]));
    UpdateViewFromModel(static_cast<int32_t>(mIds[0]));
}

// Emptying the list makes the scheme incomplete, so later parameter changes still update the page
// and variant but open or close nothing.
void EnvelopeTabbedGroup::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (const WatchedComponent& entry : mEnvelopes)
        if (UI::SmartComponent* other = entry.Get(); other && other != component)
            other->RemoveListener(this);
    mEnvelopes.clear();
}

} // namespace Norvane::Operon
