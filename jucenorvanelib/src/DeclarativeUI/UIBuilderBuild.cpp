// The UI builder's document steps: BuildUI, the included skin files, the
// attaching and registering of components, the lookups by name, writing a
// component's position back into its skin file, and the used-elements list.
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "Params/XmlDocument.h"
#include "widgets/AboutPanel.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "ScopeTiming.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

namespace fs = std::filesystem;

// Built-in generated files: an instrument screen skips their actions.
constexpr const char* kGeneratedFiles[] = {
    "gui_xml/gui-preset-info-generated.xml",
    "gui_xml/gui-preset-save-generated.xml",
    "gui_xml/gui-about-generated.xml",
    "gui_xml/gui-preset-browser-generated.xml",
    "gui_xml/gui-preset-browser-common-generated.xml",
    "gui_xml/gui-preset-browser-with-info-generated.xml",
    "gui_xml/gui-toolbar-generated.xml",
    "gui_xml/gui-bottom-toolbar-generated.xml",
};

// The comparison is with the name exactly as the skin writes it in "filename", not with the path
// it is found under. The same file reached through another spelling is therefore not recognised.
bool IsGeneratedFile(const std::string& name)
{
    for (const char* generated : kGeneratedFiles)
        if (name == generated)
            return true;
    return false;
}

// The full path of a file found through the resource folders; empty when it is nowhere.
std::string FindResourceFile(const std::string& name)
{
    std::string folder;
    if (!Resources::GetInstance().FindFile(name, folder, true))
        return {};
    // The two parts are joined without a separator, so the folder has to carry its own trailing
    // one.
    return folder + name;
}

// Every element under root, depth-first in document order, without recursion,
// until visit returns false.
template <typename Visit> void ForEachElementInOrder(XmlNode* root, Visit visit)
{
    std::vector<XmlNode*> stack;
    // Children are pushed in document order and the new part of the stack is then reversed, so the
    // first child is popped first. Children a, b, c lie as c, b, a and come off as a, b, c. Text
    // and comment nodes are left out.
    const auto pushChildren = [&stack](XmlNode* node) {
        const size_t mark = stack.size();
        for (XmlNode* child = node->first_node(); child; child = child->next_sibling())
            if (child->type() == rapidxml::node_element)
                stack.push_back(child);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    };
    // The walk starts from the root's children, so the root itself is never passed to visit.
    pushChildren(root);
    while (!stack.empty()) {
        XmlNode* node = stack.back();
        stack.pop_back();
        // A node is visited before its children are pushed, which puts a parent ahead of its
        // descendants. False ends the whole walk, not just this branch.
        if (!visit(node))
            return;
        pushChildren(node);
    }
}

bool IsWritableFolder(const std::string& folder)
{
    // Creating a file in a folder needs both write and search permission on it, hence the two
    // flags.
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The bundle is read-only whatever its folder's permissions say: a skin in it
// is edited through a copy of the developer's own.
bool IsInsideBundle(const std::string& path)
{
    const std::string bundle = Resources::GetInstance().GetBundleFolder();
    if (bundle.empty() || path.empty())
        return false;
    std::error_code ec;
    // Resolving both paths first removes symbolic links and ".." parts that would hide a common
    // root. The weak form also accepts a path whose last parts do not exist yet, such as a list
    // about to be written.
    const fs::path root = fs::weakly_canonical(bundle, ec);
    if (ec)
        return false;
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    // The paths are compared part by part, not as text: /a/App holds /a/App/x.xml but not
    // /a/App2/x.xml. The file lies inside when the bundle's parts run out without a difference.
    // Giving both ends keeps the comparison within the shorter path.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end();
}

} // namespace

// ---------------------------------------------------------------------------
// BuildUI

bool UIBuilder::BuildUI(const std::string& skinFile, const std::string& instrumentName, bool addResourceFolders)
{
    const ScopeTiming timing("Norvane::JuceNorvaneLib::DeclarativeUI::UIBuilder::BuildUI");
    mSkinFile = skinFile;
    mInstrumentName = instrumentName;
    // The error text and the used elements describe the latest build, so both start empty.
    // Constants and registered components are not cleared here and carry over from an earlier
    // call.
    mErrorText.clear();
    mContext.mUsedElements.clear();
    bool result = false;
    if (!CanOpenForReading(skinFile)) {
        mErrorText = "[XML] File not existing " + skinFile;
        NV_LOG_LOC("gui", kLogError, mErrorText);
    } else {
        NV_LOG("gui", kLogNotice, "[XML] Parse file ", skinFile);
        if (addResourceFolders)
            AddResourceFolders(skinFile, instrumentName);
        // The document is declared outside the try block but inside this branch. It is released,
        // and its styles leave the builder, once the build or its error handling is over.
        SkinDocument document(*this);
        try {
            result = BuildDocument(document, skinFile);
        } catch (const std::exception& e) {
            mErrorText = "[XML] Error on parse file " + skinFile + " : " + e.what();
            NV_LOG_LOC("gui", kLogError, mErrorText);
            result = false;
        } catch (...) {
            mErrorText = "[XML] Error on parse file " + skinFile;
            NV_LOG_LOC("gui", kLogError, mErrorText);
            result = false;
        }
    }
    // This runs after a failed build too, and then lists the elements met up to the failure. It
    // does nothing unless recording is switched on.
    SaveUsedComponents();
    return result;
}

void UIBuilder::AddResourceFolders(const std::string& skinFile, const std::string& instrumentName)
{
    Resources& resources = Resources::GetInstance();
    const fs::path skin(skinFile);
    // Without an instrument name the skin's own folder is the one folder added.
    if (instrumentName.empty()) {
        resources.AddNewResourcesPath(skin.parent_path().string());
        return;
    }
    // The instrument's own resources beside its skin tree, and the copy under
    // the product's data folder when the skin is not already in it.
    const fs::path base = skin.parent_path().parent_path().parent_path();
    // For /u/p/base/a/b/skin.xml and instrument Inst, base is /u/p/base and parent is /u/p, so
    // second is /u/p/base/Inst/resources and first is /u/Inst/resources. For
    // /u/data/base/a/b/skin.xml the parent's last part is "data", and both become
    // /u/data/base/Inst/resources.
    const fs::path parent = base.parent_path();
    const fs::path second = base / instrumentName / "resources";
    const fs::path first = parent.filename() == "data" ? second : parent.parent_path() / instrumentName / "resources";
    NV_LOG("init", kLogNotice, "[BuildUI Slot] Polyvault : instrument_resources_path : ", first.string());
    resources.AddNewResourcesPath(first.string());
    resources.AddNewResourcesPath(second.string());
}

bool UIBuilder::BuildDocument(SkinDocument& document, const std::string& path)
{
    bool opened = false;
    try {
        opened = document.ReadFile(path);
    } catch (const std::exception& e) {
        // This is the XML parser's own message text, matched only to log a more helpful hint. The
        // bare throw then passes the exception on unchanged, and BuildUI turns it into the error
        // text.
        if (std::string(e.what()) == "expected element name")
            NV_LOG_LOC("gui", kLogError, " Error parsing the XML document, you might have too many closing brackets ",
                       path);
        throw;
    }
    // A file that could not be opened, an empty one and one without "rootnode" all end in the same
    // exception.
    XmlNode* root = opened ? document.Root() : nullptr;
    if (!root) {
        NV_LOG_LOC("gui", kLogError, " Error on opening XML document ", path);
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "rootnode", "");
    }
    if (!mRootView)
        NV_THROW("The UI builder has no root view to build " + path + " into");

    // A step that returns false marks the build as failed but does not stop it; only an exception
    // does. That is why the calls below stand to the left of "&& result": the other way round, an
    // earlier false would skip them.
    bool result = true;
    if (mContext.mSlotIndex == 0)
        result = BuildLookAndFeelNode(root->first_node("lookandfeel")) && result;
    // Results go into separate variables so that all four steps run whatever the others return.
    // Constants come first because the later steps resolve titles and values through them. An
    // absent element arrives as null, which still has an effect: the shared components of an
    // earlier build are deleted.
    const bool constants = BuildConstantsAndMacrosNode(root->first_node("constants"), true);
    const bool resolutions = BuildResolutionsNode(root->first_node("resolutions"));
    const bool styles = BuildPredefinedStylesNode(root->first_node("predefined-styles"));
    const bool shared = BuildSharedComponentsNode(root->first_node("sharedcomponents"));
    result = result && constants && resolutions && styles && shared;

    {
        const ScopeTiming componentsTiming("BuildComponentsNode");
        XmlNode* components = root->first_node("components");
        if (!components)
            XmlTools::ThrowMissingNode(__FILE__, __LINE__, "components", "");
        // A root view without a parent has no surrounding size to measure against, so its own size
        // stands in: at 800 x 600, PW becomes 800 and PH 600. A side that is still 0 is not
        // written. This has to follow the constants step, which sets both back to 0.
        if (!mRootView->getParentComponent()) {
            if (mRootView->getWidth() != 0)
                mContext.mNumericConstants["PW"] = mRootView->getWidth();
            if (mRootView->getHeight() != 0)
                mContext.mNumericConstants["PH"] = mRootView->getHeight();
        }
        // The attributes of the "components" element itself are applied to the root view, before
        // its children are built.
        SmartComponent::GetSmartComponentAttribute(components, mRootView, mContext);
        result = BuildComponentsNode(components, mRootView, 0) && result;
    }
    if (XmlNode* actions = root->first_node("actions"))
        result = BuildActionsNode(actions) && result;

    // The message manager is made with the shared components, before the screen's components
    // exist, so its parent can be looked up by name only now. The parent shows it but does not own
    // it; the builder keeps it in mMessageManager. The false given to toFront raises it without
    // taking the keyboard focus.
    if (mMessageManager) {
        if (!mMessageManagerParent.empty()) {
            SmartComponent* parent = FindComponent(mMessageManagerParent);
            if (!parent)
                NV_THROW("Couldn't find component " + mMessageManagerParent + " (parent of messagemanager)");
            parent->addAndMakeVisible(mMessageManager.get());
            mMessageManager->toFront(false);
        }
        mMessageManager->UpdateAfterChildrenLoading();
    }
    // This comes after the components, the actions and the message manager's attachment, so a
    // notified object can find the others by name.
    NotifyAllLoaded();
    NV_LOG("timing", kLogNotice, "[Images] Loading time : ", NorvaneImageManager::GetInstance().GetLoadingTimeMs(),
           " ms.");
    NV_LOG("timing", kLogNotice, "[XML] Parse file OK. (", mComponents.size(), " Components)");
    return result;
}

void UIBuilder::NotifyAllLoaded()
{
    // Copies of the registry: a notification may register or remove components.
    std::vector<WatchedPointer<SmartComponent>> components;
    // The copies are watched pointers, so a component destroyed by an earlier notification reads
    // as null and is skipped. One registered during the notifications is not in the list and is
    // not told in this round.
    for (const auto& [name, component] : mComponents)
        components.push_back(component);
    {
        const ScopeTiming timing("InitAfterAllGUILoaded");
        for (const WatchedPointer<SmartComponent>& component : components)
            if (SmartComponent* alive = component.Get())
                alive->InitAfterAllGUILoaded(mRootView);
        // The list of actions is taken after the components were told, so an action added by one
        // of them is still included.
        std::vector<WatchedPointer<ISmartComponentListener>> actions;
        for (const auto& [name, action] : mContext.mActions)
            if (action)
                actions.emplace_back(action);
        for (const WatchedPointer<ISmartComponentListener>& action : actions)
            if (ISmartComponentListener* alive = action.Get())
                alive->InitAfterAllGUILoaded();
    }
    // The second pass starts when components and actions have all finished the first, and uses the
    // same list of components. The calls run right here, before BuildUI returns.
    const ScopeTiming timing("InitAsynchronouslyAtTheEnd (not asynchronous for now)");
    for (const WatchedPointer<SmartComponent>& component : components)
        if (SmartComponent* alive = component.Get())
            alive->InitAsynchronouslyAtTheEnd();
}

bool UIBuilder::BuildLookAndFeelNode(XmlNode* element)
{
    // The look-and-feel is a single shared instance. BuildDocument comes here for slot 0 only, so
    // building an instrument's screen does not read into it.
    return ALookAndFeel::GetInstance().InitFromXML(element, mContext);
}

void UIBuilder::SetOptions(uint8_t flags)
{
    // The flags replace the earlier ones instead of adding to them. SetOptions(6) turns on strict
    // names (2) and recording (4); a following SetOptions(4) turns strict names off again.
    mDebugFlags = flags;
    mContext.mThrowOnUnknownParam = (flags & kStrictParamNames) != 0;
    mContext.mRecordUsedElements = (flags & kRecordUsedElements) != 0;
    if (mRootView)
        mRootView->mDebugFlags = flags;
    for (const auto& [name, component] : mComponents)
        if (SmartComponent* alive = component.Get())
            alive->mDebugFlags = flags;
}

// ---------------------------------------------------------------------------
// Included files and the attaching of components

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, int depth, XmlNode* element)
{
    // The title is resolved before the included file is read, so constants defined in that file
    // have no influence on it.
    const std::string title = ResolvedTitle(element, mContext.mConstants);
    // The content comes from the included file, so children written in the including element are
    // an error and are not silently dropped.
    if (element->first_node())
        NV_THROW("XML File component " + title + " Should not have children");
    const XmlAttribute* filenameAttribute = element->first_attribute("filename");
    XmlTools::RequireAttribute(filenameAttribute, __FILE__, __LINE__, "filename", "");
    // Unlike the title, the file name is taken as written; constants in it are not resolved.
    const std::string filename = XmlTools::AttributeValue(filenameAttribute);
    const std::string path = FindResourceFile(filename);
    NV_LOG("gui", kLogInfo, "Read xmlfilecomponent ", path);
    if (path.empty())
        NV_THROW("File not found " + filename);

    SkinDocument document(*this);
    XmlNode* root = document.ReadFile(path) ? document.Root() : nullptr;
    if (!root)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "rootnode in file " + path, "");
    // Passing false leaves the parent-geometry constants as they are, since the build of the
    // including document is still under way. Constants read here stay defined after the include.
    if (XmlNode* constants = root->first_node("constants"))
        BuildConstantsAndMacrosNode(constants, false);
    XmlNode* styles = root->first_node("predefined-styles");
    if (styles)
        BuildPredefinedStylesNode(styles);
    XmlNode* components = root->first_node("components");
    if (!components)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "components", path);
    // Any attribute on the file's "components" element calls for a container, because the
    // attributes need a component to apply to. Without one the children go straight into the
    // parent.
    if (!components->first_attribute()) {
        BuildComponentsNode(components, parent, depth);
    } else {
        // The plain pointer is not leaked on failure: AddXMLFileComponent takes ownership at once.
        // The container gets its attributes from the included file's "components" element, not
        // from the including element, and is told its children are loaded only after they are
        // built.
        auto* container = new SmartComponent(title);
        AddXMLFileComponent(parent, container, components);
        BuildComponentsNode(components, container, depth);
        container->UpdateAfterChildrenLoading();
    }
    // The file's styles serve its components only. They are withdrawn here, before its actions are
    // built.
    RemovePredefinedStylesNode(styles);
    if (XmlNode* actions = root->first_node("actions")) {
        // An instrument's screen gets a component bearing the title as a child of the parent, in
        // place of the actions. It does not pass through RegisterComponent here, so this step does
        // not make it findable by name.
        if (mContext.mSlotIndex != 0 && IsGeneratedFile(filename))
            parent->AddChildComponent(new SmartComponent(title));
        else
            BuildActionsNode(actions);
    }
}

void UIBuilder::AddXMLFileComponent(SmartComponent* parent, SmartComponent* component, XmlNode* element)
{
    // Reading the attributes can throw. Until the parent takes the component over further down,
    // this pointer deletes it, and a deleted JUCE component detaches itself from its parent.
    std::unique_ptr<SmartComponent> owned(component);
    component->setVisible(true);
    parent->addAndMakeVisible(component);
    component->InitRenderContext();
    // Without the reset, parent measures left from the component attached before could enter this
    // one's size and position expressions.
    ResetParentConstants();
    SmartComponent::GetSmartComponentAttribute(element, component, mContext);
    // This follows the attributes so that a tooltip they set is seen. Components without a tooltip
    // text are not registered.
    if (mTextTooltipManager && !component->mTooltip.empty())
        mTextTooltipManager->RegisterTooltipComponent(component);
    parent->AddChildComponent(owned.release());
    // Registration comes last because it uses the component's name, which the attributes may have
    // set. If the name is taken, this throws with the component already owned by the parent.
    RegisterComponent(component);
}

void UIBuilder::RegisterComponent(SmartComponent* component)
{
    const std::string name = component->getName().toStdString();
    const auto found = mComponents.find(name);
    // Only a living component blocks a name. An entry whose component was destroyed is
    // overwritten, so a part of the screen can be built again under the same names.
    if (found != mComponents.end() && found->second.IsAlive())
        NV_THROW("Component " + name + " already found.");
    // Options and listener set before this component existed are handed over here, which keeps
    // late components in step with the earlier ones.
    component->mDebugFlags = mDebugFlags;
    mComponents[name] = WatchedPointer<SmartComponent>(component);
    if (ISmartComponentListener* listener = mComponentsListener.Get())
        component->AddListener(listener);
}

void UIBuilder::AddChildToRootView(SmartComponent* component, bool visible)
{
    if (!mRootView)
        return;
    // Both calls attach without taking ownership; the second leaves the component's visibility as
    // it was. The render context is then set by hand from the root view.
    if (visible)
        mRootView->addAndMakeVisible(component);
    else
        mRootView->addChildComponent(component);
    component->SetRenderContext(mRootView->GetRenderContext());
}

// ---------------------------------------------------------------------------
// Lookups

SmartComponent* UIBuilder::FindComponent(const std::string& name) const
{
    const auto found = mComponents.find(name);
    // An entry whose component has been destroyed gives null, just like a name that was never
    // registered.
    return found == mComponents.end() ? nullptr : found->second.Get();
}

SmartComponent* UIBuilder::GetComponent(const XmlAttribute* attribute, const std::string& attributeName,
                                        const std::string& elementName, bool required) const
{
    if (required)
        XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, attributeName, "");
    if (!attribute)
        return nullptr;
    // The value is resolved with the constants as they stand at the time of the call, so a
    // constant redefined later does not change a component already found.
    const std::string name = ResolveConstant(XmlTools::AttributeValue(attribute), mContext.mConstants);
    SmartComponent* component = FindComponent(name);
    if (!component)
        NV_THROW("Widget (" + name + ") not found on node " + elementName);
    return component;
}

ISmartComponentListener* UIBuilder::FindAction(const std::string& name) const
{
    const auto found = mContext.mActions.find(name);
    return found == mContext.mActions.end() ? nullptr : found->second;
}

std::vector<std::string> UIBuilder::GetComponentNames() const
{
    std::vector<std::string> names;
    // Entries of destroyed components are skipped here but still counted by GetComponentCount, so
    // the list can be shorter than that count.
    for (const auto& [name, component] : mComponents)
        if (component.IsAlive())
            names.push_back(name);
    return names;
}

Signals* UIBuilder::FindSignals(const std::string& name) const
{
    // A component hides an action of the same name. The cast below gives null both when there is
    // no such action and when the action has no signals.
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Signals*>(FindAction(name));
}

Slots* UIBuilder::FindSlots(const std::string& name) const
{
    // The same precedence as in FindSignals: the action is tried only when no living component
    // bears the name.
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Slots*>(FindAction(name));
}

void UIBuilder::SetComponentsListener(ISmartComponentListener* listener)
{
    ISmartComponentListener* previous = mComponentsListener.Get();
    // Setting the same listener again must not add it to the components a second time.
    if (previous == listener)
        return;
    for (const auto& [name, component] : mComponents)
        if (SmartComponent* alive = component.Get())
            if (previous)
                alive->RemoveListener(previous);
    // The listener is watched, not owned. RegisterComponent reads it from here for components that
    // come later.
    mComponentsListener =
        listener ? WatchedPointer<ISmartComponentListener>(listener) : WatchedPointer<ISmartComponentListener>();
    if (!listener)
        return;
    for (const auto& [name, component] : mComponents)
        if (SmartComponent* alive = component.Get())
            alive->AddListener(listener);
}

void UIBuilder::SetMissingSamplePopup(SmartComponent* popup)
{
    mMissingSamplePopup = popup ? WatchedPointer<SmartComponent>(popup) : WatchedPointer<SmartComponent>();
}

void UIBuilder::OpenAboutBox()
{
    // The panel must be registered under exactly this name and be an AboutPanel; a component of
    // another type is treated as absent and logged.
    if (auto* panel = dynamic_cast<AboutPanel*>(FindComponent("AboutPanel"))) {
        panel->Open({});
        return;
    }
    NV_LOG_LOC("gui", kLogError, "No component called AboutPanel");
}

// ---------------------------------------------------------------------------
// Positions written back into the skin

bool UIBuilder::SaveComponentBoundsInFile(SmartComponent* component, const std::string& skinFile)
{
    if (!component)
        return false;
    return SaveBoundsInDocument(component, skinFile);
}

bool UIBuilder::SaveBoundsInDocument(SmartComponent* component, const std::string& skinFile)
{
    SkinDocument document(*this);
    bool opened = false;
    try {
        // Comments are kept because this tree is written back to the file. Parsing errors and
        // missing nodes leave as exceptions here, with no guard like the one in BuildUI.
        opened = document.ReadFile(skinFile, true);
    } catch (const std::exception& e) {
        if (std::string(e.what()) == "expected element name")
            NV_LOG_LOC("gui", kLogError, " Error parsing the XML document, you might have too many closing brackets ",
                       skinFile);
        throw;
    }
    XmlNode* root = opened ? document.Root() : nullptr;
    if (!root) {
        NV_LOG_LOC("gui", kLogError, " Error on opening XML document ", skinFile);
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "rootnode", "");
    }
    XmlNode* components = root->first_node("components");
    if (!components)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "components", "");

    const std::string name = component->getName().toStdString();
    XmlNode* found = nullptr;
    std::vector<XmlNode*> includes;
    {
        const ScopeTiming timing("BuildComponentsNode");
        ForEachElementInOrder(components, [&](XmlNode* node) {
            const XmlAttribute* title = node->first_attribute("title");
            if (!title)
                return true;
            const std::string raw = XmlTools::AttributeValue(title);
            // A title matches either as written or after its constants are resolved. The first
            // match in document order wins, even when later elements bear the same title.
            if (raw != name && ResolveConstant(raw, mContext.mConstants) != name)
                return true;
            found = node;
            return false;
        });
        // Includes are gathered only when this file has no match, so an element in the file itself
        // goes before one in an included file.
        if (!found)
            ForEachElementInOrder(components, [&](XmlNode* node) {
                if (ElementName(node) == "xmlfile_component")
                    includes.push_back(node);
                return true;
            });
    }

    if (found) {
        const double displayScale = GetWindowMetrics(component->getScreenPosition()).mScale;
        // On a display of scale 1 with a context scale of 2 the factor is 0.5: x = 25 gives 12.5
        // and is written as 12, and -25 as -12, since fractions are cut towards zero. A context
        // scale of 0 or less counts as 1.
        const double factor = displayScale / static_cast<double>(mContext.mScale > 0.0f ? mContext.mScale : 1.0f);
        XmlDocument& xml = document.Document();
        const auto write = [&](const char* attributeName, int value) {
            XmlAttribute* attribute = found->first_attribute(attributeName);
            // Only attributes the element already has are changed; a missing x or y is not added.
            // An expression in the attribute is replaced by the plain number.
            if (!attribute)
                return;
            const std::string text = std::to_string(static_cast<int64_t>(std::trunc(value * factor)));
            // The attribute stores a pointer, not a copy, so the text has to live in the
            // document's own memory until the file is saved. The extra byte copies the terminating
            // null, which the length given to value leaves out.
            attribute->value(xml.allocate_string(text.c_str(), text.size() + 1), text.size());
        };
        write("x", component->getX());
        write("y", component->getY());
        // By now the change exists in the parsed tree alone, which is dropped on return, so the
        // file stays untouched.
        if (IsInsideBundle(skinFile)) {
            NV_LOG_LOC("gui", kLogError, "Could not write the position of ", name, " into ", skinFile,
                       ": the file lies in the read-only bundle; edit a copy of the skin outside it");
            return false;
        }
        if (!XmlTools::SaveDocumentToFile(skinFile, &xml)) {
            NV_LOG_LOC("gui", kLogError, "Could not write the position of ", name, " into ", skinFile);
            return false;
        }
        return true;
    }

    for (const XmlNode* include : includes) {
        const XmlAttribute* filename = include->first_attribute("filename");
        XmlTools::RequireAttribute(filename, __FILE__, __LINE__, "filename", "");
        const std::string file = XmlTools::AttributeValue(filename);
        const std::string path = FindResourceFile(file);
        if (path.empty()) {
            NV_LOG_LOC("gui", kLogError, "Could not get xml file: ", file);
            continue;
        }
        // Each included file goes through the same search, its own includes too. False, whether
        // the element was not found or not written, moves on to the next include; the first
        // successful write ends the search.
        if (SaveBoundsInDocument(component, path))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Used elements

std::string UIBuilder::SaveUsedComponents()
{
    if (!mContext.mRecordUsedElements)
        return {};
    const fs::path skin(mSkinFile);
    // A skin named main.xml gives usedcomponents_main.csv.
    const std::string fileName = "usedcomponents_" + skin.stem().string() + ".csv";
    std::string text;
    // Each name is followed by a comma, the last one included, all on one line.
    for (const std::string& name : mContext.mUsedElements)
        text += name + ",";
    std::string path = skin.parent_path().string() + "/" + fileName;
    std::string reason;
    if (IsWritableFolder(skin.parent_path().string()) && !IsInsideBundle(path)) {
        NV_LOG("description", kLogNotice, "Record all used components on file ", path);
        // If the write fails although the folder looked writable, control falls through to the
        // product data folder.
        if (WriteFileReplacing(path, text, reason))
            return path;
    }
    // A read-only skin (inside the bundle): the list goes to the user's data.
    const std::string folder = RemoveTrailingSeparators(Resources::GetInstance().GetProductDataFolder());
    std::error_code ec;
    // The error code is not examined: if the folder could not be made, the write below fails and
    // reports the reason.
    fs::create_directories(folder, ec);
    path = folder + "/" + fileName;
    NV_LOG("description", kLogNotice, "Record all used components on file ", path);
    if (!WriteFileReplacing(path, text, reason)) {
        NV_LOG_LOC("description", kLogError, "Could not write the used components into ", path, ": ", reason);
        return {};
    }
    return path;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
