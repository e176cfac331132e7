// The UI builder's factories: the components of a components element, the
// actions of an actions element, the shared components, and the arrays that
// repeat blocks of components or actions. What each element name makes is in
// the builder's tables (ElementTables.h); the rules the rows carry are coded
// here once.
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "Midi/IMidiAssignmentManager.h"

#include "CException.h"
#include "CLog.h"
#include "ScopeTiming.h"
#include "xml_tools.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// The product whose instrument screens keep the legacy widgets.
constexpr const char* kLegacyProduct = "Vestrin";

// Element names that belong to their parent widget.
constexpr const char* kSkippedElements[] = {"graphics", "multiple_params", "input-submenu", "output-submenu",
                                            "submenu"};

bool IsSkippedElement(const std::string& name)
{
    for (const char* skipped : kSkippedElements)
        if (name == skipped)
            return true;
    return false;
}

// The whole text as a double (strtod's reading, nothing left over, in range).
bool ReadsAsNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

template <typename Visit> void ForEachChildElement(XmlNode* parent, Visit visit)
{
    for (XmlNode* child = parent->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            visit(child);
}

} // namespace

// ---------------------------------------------------------------------------
// Components

bool UIBuilder::BuildComponentsNode(XmlNode* node, SmartComponent* parent, int depth)
{
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    int index = 0;
    for (XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const int childIndex = index++;
        const std::string name = ElementName(child);
        if (mContext.mRecordUsedElements)
            mContext.mUsedElements.insert(name);
        if (IsSkippedElement(name))
            continue;
        if (name == "array") {
            BuildArrayComponentsNode(child, parent, depth);
            continue;
        }
        if (name == "xmlfile_component") {
            BuildXMLFileComponentNode(parent, depth, child);
            continue;
        }
        const std::string title = ResolvedTitle(child, mContext.mConstants);
        NV_LOG("gui", kLogNotice, "[XML] ", indent, "(", depth, ") Add node ", childIndex, ":", name,
               ", attribute = ", title);
        bool buildChildren = true;
        const ComponentElementRow* row = mComponentTable.Find(name);
        SmartComponent* component = CreateComponent(row, child, title, buildChildren);
        if (!component)
            NV_THROW("[XML] " + indent + "(" + std::to_string(depth) + ") Node not existing " + name +
                     " title = " + title);
        AddXMLFileComponent(parent, component, child);
        if (row && row->mAfterAdd)
            row->mAfterAdd(*component, *this);
        if (buildChildren)
            BuildComponentsNode(child, component, depth + 1);
        component->UpdateAfterChildrenLoading();
    }
    return true;
}

SmartComponent* UIBuilder::CreateComponent(const ComponentElementRow* row, XmlNode* element, const std::string& title,
                                           bool& buildChildren)
{
    buildChildren = true;
    if (!row)
        return BuildProductComponent(element, title);
    const bool instrumentSlot = mContext.mSlotIndex != 0;
    if (instrumentSlot && (row->mRules & kSlot0Only)) {
        buildChildren = false;
        return new SmartComponent(title);
    }
    const ComponentInputs inputs{element, title, mMidiAssignmentManager, mPresetManager, mContext, *this};
    const ComponentCreator* creator = &row->mCreate;
    if (instrumentSlot && mInstrumentName == kLegacyProduct) {
        if (row->mVestrinBlank) {
            buildChildren = false;
            return new SmartComponent(title);
        }
        if (row->mVestrinCreate)
            creator = &row->mVestrinCreate;
    }
    if (!*creator)
        return BuildProductComponent(element, title);
    if (row->mRules & kNoChildren)
        buildChildren = false;
    if ((row->mRules & kChildrenInSlot0Only) && instrumentSlot)
        buildChildren = false;
    return (*creator)(inputs);
}

bool UIBuilder::BuildArrayComponentsNode(XmlNode* array, SmartComponent* parent, int depth)
{
    const std::string title = XmlTools::AttributeValue(array->first_attribute("title"));
    const ScopeTiming timing("Build Array " + title + " - parent : " + parent->getName().toStdString());
    for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(array, mContext.mNumericConstants)) {
        // Such an item lists parameters of the parent widget.
        if (item.mTarget->first_node("params"))
            continue;
        ReplaceNodeConstants(item, mContext.mConstants);
        for (const auto& [alias, value] : item.mAliases) {
            double number = 0.0;
            if (ReadsAsNumber(value, number))
                mContext.mNumericConstants[alias] = number;
        }
        XmlNode* components = item.mTarget->first_node("components");
        if (!components)
            XmlTools::ThrowMissingNode(__FILE__, __LINE__, "components", "");
        BuildComponentsNode(components, parent, depth);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Actions

bool UIBuilder::BuildActionsNode(XmlNode* element)
{
    mLayouts.clear();
    const bool legacyScreen = mContext.mSlotIndex != 0 && mInstrumentName == kLegacyProduct;
    for (XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        std::string name = ElementName(child);
        if (mContext.mRecordUsedElements)
            mContext.mUsedElements.insert(name);
        if (name == "array") {
            BuildArrayActionsNode(child);
            continue;
        }
        const ActionElementRow* row = mActionTable.Find(name);
        if (legacyScreen && row && !row->mVestrinName.empty()) {
            name = row->mVestrinName;
            row = mActionTable.Find(name);
        }
        const std::string title = ResolvedTitle(child, mContext.mConstants);
        NV_LOG("gui", kLogNotice, "[XML] Add actions ", name, " (", title, ")");
        std::unique_ptr<ISmartComponentListener> action;
        if (row && row->mConnect) {
            row->mConnect(child, *this);
        } else {
            action.reset(CreateAction(row, child, title));
            if (!action)
                NV_THROW("Actions - Node not existing " + name + " title = " + title);
        }
        if (FindComponent(title)) {
            action.reset();
            NV_THROW("Name already used for component " + title + ".");
        }
        if (mContext.mActions.count(title)) {
            action.reset();
            NV_THROW("ComponentListener " + title + " already found.");
        }
        if (row && (row->mRules & kLayoutAction) && action)
            mLayouts.push_back(action.get());
        mContext.mActions[title] = action.release();
    }
    return true;
}

ISmartComponentListener* UIBuilder::CreateAction(const ActionElementRow* row, XmlNode* element,
                                                 const std::string& title)
{
    if (!row || !row->mCreate)
        return BuildProductAction(element, title);
    SmartComponent* component = nullptr;
    if (row->mRules & kNeedsComponent)
        component = GetComponent(element->first_attribute("component"), "component", ElementName(element), true);
    const ActionInputs inputs{element, title, mPresetManager, mContext, *this, component};
    return row->mCreate(inputs);
}

bool UIBuilder::BuildArrayActionsNode(XmlNode* array)
{
    for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(array, mContext.mNumericConstants)) {
        ReplaceNodeConstants(item, mContext.mConstants);
        XmlNode* actions = item.mTarget->first_node("actions");
        if (!actions)
            XmlTools::ThrowMissingNode(__FILE__, __LINE__, "actions", "");
        BuildActionsNode(actions);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Shared components

void UIBuilder::DeleteMessageManager()
{
    if (mMessageManager) {
        const auto found = mComponents.find(kMessageManagerName);
        if (found != mComponents.end() && found->second.Get() == mMessageManager.get())
            mComponents.erase(found);
    }
    mMessageManager.reset();
    mMessageManagerParent.clear();
    mContext.mMessageManagerComponent = nullptr;
}

void UIBuilder::DeleteSharedComponents()
{
    mContext.mParamTooltipManager = nullptr;
    mParamTooltipManager.reset();
    mTextTooltipManager.reset();
    DeleteMessageManager();
    mColorSelector.reset();
    mMidiAssignDialog.reset();
}

bool UIBuilder::BuildSharedComponentsNode(XmlNode* element)
{
    const ScopeTiming timing("Norvane::JuceNorvaneLib::DeclarativeUI::UIBuilder::BuildSharedComponentsNode");
    DeleteSharedComponents();
    // A rebuilt skin that no longer asks for the toolbar goes without it.
    mContext.mShowDebugToolbar = false;
    if (!element)
        return true;
    ForEachChildElement(element, [this](XmlNode* child) {
        const std::string name = ElementName(child);
        if (mContext.mRecordUsedElements)
            mContext.mUsedElements.insert(name);
        const SharedComponentRow* row = mSharedTable.Find(name);
        if (row && row->mBuild) {
            row->mBuild(child, *this);
            return;
        }
        if (!BuildProductSharedComponent(child))
            NV_THROW("sharedcomponent - Node not existing " + name);
    });
    return true;
}

void UIBuilder::BuildTextTooltipNode(XmlNode* element)
{
    if (!mSharedCreators.mTextTooltip) {
        NV_LOG("gui", kLogWarning, "[XML] No text tooltip manager in this build: text_tooltip ignored");
        return;
    }
    mTextTooltipManager = mSharedCreators.mTextTooltip(element, mContext);
}

void UIBuilder::BuildMessageManagerNode(XmlNode* element)
{
    if (mTextTooltipManager)
        NV_THROW("Can't have both \"text_tooltip\" and \"messagemanager\".");
    if (!mSharedCreators.mMessageManager) {
        NV_LOG("gui", kLogWarning, "[XML] No message manager in this build: messagemanager ignored");
        return;
    }
    SharedMessageManager made = mSharedCreators.mMessageManager(element, kMessageManagerName, mContext);
    if (!made.mComponent)
        NV_THROW("sharedcomponent - Node not existing messagemanager");
    DeleteMessageManager();
    mMessageManager = std::move(made.mComponent);
    SmartComponent* manager = mMessageManager.get();
    if (mRootView)
        manager->SetRenderContext(mRootView->GetRenderContext());
    mContext.mMessageManagerComponent = manager;
    mComponents[kMessageManagerName] = WatchedPointer<SmartComponent>(manager);
    if (const XmlAttribute* parent = element->first_attribute("parent")) {
        mMessageManagerParent = XmlTools::AttributeValue(parent);
    } else if (mRootView) {
        mRootView->addAndMakeVisible(manager);
        manager->toFront(false);
    }
    mParamTooltipManager = std::move(made.mParamTooltipManager);
    mContext.mParamTooltipManager = mParamTooltipManager.get();
    mTextTooltipManager = std::move(made.mTextTooltipManager);
}

void UIBuilder::BuildMidiAssignDialogNode(XmlNode* element)
{
    if (!mSharedCreators.mMidiAssignDialog) {
        NV_LOG("gui", kLogWarning, "[XML] No MIDI-assign dialog in this build: dialog_midi_assign ignored");
        return;
    }
    std::vector<int32_t> ids;
    if (mMidiAssignmentManager)
        ids = {static_cast<int32_t>(mMidiAssignmentManager->GetMIDIAssignmentChangedParamId()),
               static_cast<int32_t>(mMidiAssignmentManager->GetMIDIAssignParamId())};
    mMidiAssignDialog =
        mSharedCreators.mMidiAssignDialog(mMidiAssignmentManager, mContext.mParameterControllerGenerator, ids);
    if (mMidiAssignDialog)
        AddChildToRootView(mMidiAssignDialog.get(), false);
}

void UIBuilder::BuildColorSelectorNode(XmlNode* element)
{
    if (!mSharedCreators.mColorSelector) {
        NV_LOG("gui", kLogWarning, "[XML] No colour selector in this build: color_selector ignored");
        return;
    }
    mColorSelector = mSharedCreators.mColorSelector();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
