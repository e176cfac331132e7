/*
 * Turns a skin's XML into the constants and predefined styles that the rest of the UI is built
 * from, all kept in mContext. A SkinDocument reads and checks the text, the constants node then
 * fills a numeric and a text table, and the styles node is read after that because its titles and
 * array items are resolved with those constants. The style table holds bare pointers into the
 * parsed documents, so a document releases its styles before it is cleared or parsed again.
 * Malformed skins mostly end in an exception; an unknown constant kind only makes the build return
 * false.
 */
#include "DeclarativeUI/UIBuilder.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/Utf8Check.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "Midi/IMidiAssignmentManager.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetVocabulary.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/ControllerServices.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "xml_tools.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// Every name and value of the parsed document, character references decoded.
void CheckSkinText(const rapidxml::xml_node<char>* node)
{
    // Goes by size rather than by terminator, so a zero character inside a text doesn't cut the
    // check short.
    const auto check = [](const char* text, size_t size) {
        if (!IsWellFormedUtf8(std::string(text, size)))
            // The text itself stays out of the message, which the log and the screen show.
            throw CException("The skin holds a text that is not well-formed UTF-8",
                             "Norvane::JuceNorvaneLib::DeclarativeUI::UIBuilder::SkinDocument", __LINE__);
    };
    check(node->name(), node->name_size());
    check(node->value(), node->value_size());
    for (const auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
        check(attribute->name(), attribute->name_size());
        check(attribute->value(), attribute->value_size());
    }
    // Recurses once per nesting level; the callers have run CheckXmlDepth on the text before
    // parsing it.
    for (const auto* child = node->first_node(); child; child = child->next_sibling())
        CheckSkinText(child);
}

// These names are in the numeric table from construction on, so the substring rule of
// CheckNameConflict holds against them as well: a skin can define neither "PWIDTH" (contains "PW")
// nor "W" (contained in it).
constexpr const char* kParentConstants[] = {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"};
// Reserved for the parameter block selector.
constexpr const char* kBlockMacro = "BLOCK_IDX";

std::string NameOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

const XmlAttribute* AttributeOf(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

void CheckConstantName(const std::string& name)
{
    // The empty test comes first because the others read the first character. The cast is needed
    // since std::isdigit is undefined for negative char values, which bytes beyond ASCII can have.
    if (name.empty() || name[0] == '-' || std::isdigit(static_cast<unsigned char>(name[0])))
        NV_THROW("Constants can't begin with a '-' or a number: " + name);
}

// A new name may neither contain an existing one nor be contained in one, so
// that at most one name matches at any position of a resolved text.
template <typename Table> void CheckNameConflict(const std::string& name, const Table& table)
{
    // Equal names count as a conflict too, so a plain redefinition throws. With "KNOB" in the
    // table, "KNOB_W" and "NOB" are both refused. The cost is one pass over the table per new
    // constant.
    for (const auto& entry : table)
        if (entry.first.find(name) != std::string::npos || name.find(entry.first) != std::string::npos)
            NV_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " + entry.first +
                     " ");
}

bool IgnoreIfExists(const XmlNode* element)
{
    // Exactly "1" turns the option on; "true" or "yes" doesn't.
    return XmlTools::AttributeValue(AttributeOf(element, "ignore-if-exists")) == "1";
}

template <typename Visit> void ForEachElement(XmlNode* parent, Visit visit)
{
    // Comments and text between the tags are nodes of their own in rapidxml and are passed over
    // here.
    for (XmlNode* child = parent->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            visit(child);
}

} // namespace

UIBuilder::UIBuilder(IPresetManager* presetManager, IMidiAssignmentManager* midiAssignmentManager, ViewComp* rootView,
                     int32_t slotIndex)
    : mContext(slotIndex), mPresetManager(presetManager), mMidiAssignmentManager(midiAssignmentManager),
      mRootView(rootView), mComponentTable(StandardComponentTable()), mActionTable(StandardActionTable()),
      mSharedTable(StandardSharedComponentTable()), mSharedCreators(StandardSharedComponentCreators())
{
    ResetParentConstants();
    mContext.mViewComponent = rootView;
    mContext.mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
    mContext.mParameterControllerGenerator = this;
    // The callback captures this, so the context must not be used through it after the builder is
    // gone.
    mContext.mGetParamId = [this](const std::string& component, const std::string& param, bool& internal) {
        return GetParamIdFromName(component, param, internal);
    };
    // Both sides must agree on the number of channels and controllers; a mismatch stops
    // construction. Without a MIDI assignment manager there is nothing to compare.
    if (mMidiAssignmentManager &&
        !mMidiAssignmentManager->CheckMIDIAssignmentConfig(MidiAssignmentConfig::kNbChannels,
                                                           MidiAssignmentConfig::kNbControllersPerChannel))
        throw CException("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side",
                         "Norvane::JuceNorvaneLib::DeclarativeUI::UIBuilder::UIBuilder", __LINE__);
    // The root view is entered as a component like the others, through a watched pointer, so the
    // table doesn't own it.
    if (mRootView)
        mComponents[kRootViewName] = WatchedPointer<SmartComponent>(mRootView);
}

UIBuilder::~UIBuilder()
{
    // The table is emptied before the actions go: an action's destructor may
    // look actions up.
    std::map<std::string, ISmartComponentListener*> actions = std::move(mContext.mActions);
    // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly
    // before the first action is deleted.
    mContext.mActions.clear();
    for (auto& [name, action] : actions)
        delete action;
    // The copies' storage belongs to their documents.
    mStyleCopies.clear();
    mSizeParamController.reset();
    mColorSelector.reset();
    mMidiAssignDialog.reset();
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
    mContext.mParamTooltipManager = nullptr;
    DeleteMessageManager();
    mContext.mPredefinedStyles.clear();
    mLayouts.clear();
    mComponents.clear();
}

WrapperLib::IMidiAssignmentTable* UIBuilder::GetMidiAssignmentTable() const
{
    // A cross-cast: the result is null both without a manager and when the manager doesn't
    // implement this interface, so callers have to test it.
    return dynamic_cast<WrapperLib::IMidiAssignmentTable*>(mMidiAssignmentManager);
}

WrapperLib::IControllerPresetManager* UIBuilder::GetControllerPresetManager() const
{
    return dynamic_cast<WrapperLib::IControllerPresetManager*>(mPresetManager);
}

uint32_t UIBuilder::GetParamIdFromName(const std::string& componentName, const std::string& paramName, bool& internal)
{
    // The name must start with a number: "12" gives 12, while a text without one makes std::stoi
    // throw. The component name plays no part and internal is left as the caller set it.
    return static_cast<uint32_t>(std::stoi(paramName));
}

// ---------------------------------------------------------------------------
// Constants

void UIBuilder::ResetParentConstants()
{
    // Assignment rather than emplace, so values left by an earlier build are overwritten as well.
    for (const char* name : kParentConstants)
        mContext.mNumericConstants[name] = 0.0;
}

void UIBuilder::DefineBrowserCounts()
{
    // Only the builder of slot 0 with a preset browser defines the counts; for others the two
    // names stay undefined, and a skin using them has to bring its own.
    if (mContext.mSlotIndex != 0 || !mPresetManager)
        return;
    const PresetBrowserController* browser = mPresetManager->FindPresetBrowserController();
    if (!browser)
        return;
    const std::vector<std::string>& instruments = browser->GetConfiguredInstrumentKeys();
    // Defined once: later reads keep the first values.
    if (!mContext.mNumericConstants.count("INSTRUMENTS_NB"))
        mContext.mNumericConstants.emplace("INSTRUMENTS_NB", static_cast<double>(instruments.size() + 1));
    if (!mContext.mNumericConstants.count("VARIATIONS_NB"))
        mContext.mNumericConstants.emplace("VARIATIONS_NB", static_cast<double>(CountVariations(instruments)));
}

bool UIBuilder::BuildConstantsAndMacrosNode(XmlNode* element, bool reset)
{
    const auto start = std::chrono::steady_clock::now();
    // Runs before the skin's own constants are read, so these can refer to the predefined names
    // and are checked against them. Other constants from earlier builds stay in the tables. A null
    // element still gets this reset and counts as success.
    if (reset) {
        ResetParentConstants();
        DefineBrowserCounts();
    }
    if (element) {
        for (XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            const XmlAttribute* nameAttribute = AttributeOf(child, "name");
            XmlTools::RequireAttribute(nameAttribute, __FILE__, __LINE__, "name", "");
            const std::string name = XmlTools::AttributeValue(nameAttribute);
            CheckConstantName(name);
            const std::string kind = NameOf(child);
            if (kind == "double") {
                ReadNumericConstant(child, name);
            } else if (kind == "string") {
                ReadTextConstant(child, name);
            } else {
                // Stops at the first unknown kind; constants read before it remain defined.
                NV_LOG_LOC("gui", kLogError, "[XML] Constants Node not existing ", kind, " title = ", name);
                return false;
            }
        }
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    NV_LOG("timing", kLogInfo, "BuildConstants  : ", FormatFixed(elapsed.count()), " ms");
    return true;
}

void UIBuilder::ReadNumericConstant(XmlNode* element, const std::string& name)
{
    // An existing name is passed over only with ignore-if-exists; without it the conflict check
    // below finds the name itself and throws.
    if (mContext.mNumericConstants.count(name) && IgnoreIfExists(element))
        return;
    double value = 0.0;
    if (AttributeOf(element, "param")) {
        // The text chosen by the parameter may be an expression over the numeric constants read so
        // far, so the order of constants in the skin matters.
        value = ArithmeticExpression::evaluate(ReadMacroValue(element, name), mContext.mNumericConstants);
    } else {
        const XmlAttribute* valueAttribute = AttributeOf(element, "value");
        XmlTools::RequireAttribute(valueAttribute, __FILE__, __LINE__, "value", "");
        // A plain number, read as atof reads it: no constants, no expression.
        value = std::strtod(XmlTools::AttributeValue(valueAttribute).c_str(), nullptr);
    }
    CheckNameConflict(name, mContext.mNumericConstants);
    mContext.mNumericConstants.emplace(name, value);
}

void UIBuilder::ReadTextConstant(XmlNode* element, const std::string& name)
{
    if (mContext.mConstants.count(name) && IgnoreIfExists(element))
        return;
    CheckNameConflict(name, mContext.mConstants);
    // Checked in both directions like the other names: "IDX" is refused because the macro contains
    // it, "BLOCK_IDX2" because it contains the macro.
    if (name.find(kBlockMacro) != std::string::npos || std::string(kBlockMacro).find(name) != std::string::npos)
        NV_THROW("Constant " + name + " conflicts with macro " + kBlockMacro + " reserved by ParamBlockSelector.");
    const XmlAttribute* valueAttribute = AttributeOf(element, "value");
    // This name and "__SIZE__" below are settings, not constants: they return before the table is
    // filled, so a later skin can set them again without a name conflict. A value attribute wins
    // over a parameter.
    if (name == "__SKIN__") {
        // The raw text: the image manager takes the skin name as written.
        if (valueAttribute) {
            mContext.mCurrentSkin = XmlTools::AttributeValue(valueAttribute);
        } else {
            int32_t id = -1;
            std::string paramName;
            mContext.mCurrentSkin = CreateConstantParamController(element, name, id, paramName)->GetValueText();
        }
        NorvaneImageManager::GetInstance().SetSkin(mContext.mCurrentSkin);
        NV_LOG("gui", kLogNotice, "[XML] Set Current skin to ", mContext.mCurrentSkin);
        return;
    }
    if (name == "__SIZE__") {
        ReadSizeConstant(element, name);
        return;
    }
    std::string raw;
    if (AttributeOf(element, "param")) {
        raw = ReadMacroValue(element, name);
    } else {
        XmlTools::RequireAttribute(valueAttribute, __FILE__, __LINE__, "value", "");
        raw = XmlTools::AttributeValue(valueAttribute);
    }
    // Resolved once, at definition, with the text constants known by then. Later constants don't
    // reach into this value, so a constant has to come after those it uses.
    std::string value = ResolveConstant(raw, mContext.mConstants);
    mContext.mConstants.emplace(name, std::move(value));
}

std::unique_ptr<IParameterController> UIBuilder::CreateConstantParamController(const XmlNode* element,
                                                                               const std::string& constantName,
                                                                               int32_t& paramId, std::string& paramName)
{
    const ParametersAttributes attributes(element, constantName, mContext);
    paramId = attributes.mParamId;
    paramName = attributes.mParamName;
    // The generator returns a raw pointer that the caller owns; it goes into the unique_ptr at
    // once so that the throw below can't leak one.
    std::unique_ptr<IParameterController> controller(
        mContext.mParameterControllerGenerator->CreateParameterController(paramId, nullptr, nullptr));
    if (!controller)
        NV_THROW("No parameter controller for parameter " + paramName + " of constant " + constantName);
    return controller;
}

void UIBuilder::ReadSizeConstant(const XmlNode* element, const std::string& name)
{
    const ParametersAttributes attributes(element, name, mContext);
    mContext.mSizeParamId = attributes.mParamId;
    // Unlike the short-lived controllers of other constants, this one is kept as a member, created
    // at the first size constant and reused for later ones.
    if (!mSizeParamController) {
        mSizeParamController.reset(
            mContext.mParameterControllerGenerator->CreateParameterController(attributes.mParamId, nullptr, nullptr));
        if (!mSizeParamController)
            NV_THROW("No parameter controller for parameter " + attributes.mParamName + " of constant " + name);
    } else if (mSizeParamController->GetId() != attributes.mParamId) {
        // A later skin names another size parameter: the kept controller follows it.
        mContext.mParameterControllerGenerator->RebindParameterController(mSizeParamController.get(),
                                                                          attributes.mParamId);
    }
    // Read after a possible rebind, so the text belongs to the parameter named by this skin.
    mContext.mCurrentSize = mSizeParamController->GetValueText();
}

std::string UIBuilder::ReadMacroValue(const XmlNode* element, const std::string& name)
{
    int32_t id = -1;
    std::string paramName;
    const std::unique_ptr<IParameterController> controller =
        CreateConstantParamController(element, name, id, paramName);
    const int32_t count = controller->GetItemCount();
    const int32_t index = controller->GetItemIndex();
    int32_t position = 0;
    std::string chosen;
    // Element children stand for the parameter's discrete values in order: with "S", "M", "L" and
    // index 1 the result is "M". Each child needs a val, even those not chosen.
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* val = AttributeOf(child, "val");
        XmlTools::RequireAttribute(val, __FILE__, __LINE__, "val", "");
        if (position == index)
            chosen = XmlTools::AttributeValue(val);
        ++position;
    }
    // The whole list is counted before this test, so a skin with 3 values for a parameter of 4
    // throws ("3 vs 4") even when the current index has a value.
    if (position != count)
        NV_THROW("Number of values node of constant " + name + " doesn't match with nb of discrete values of param " +
                 paramName + " : " + std::to_string(position) + " vs " + std::to_string(count) + " ");
    return chosen;
}

// ---------------------------------------------------------------------------
// Predefined styles

std::string UIBuilder::StyleTitle(const XmlNode* style) const
{
    const XmlAttribute* title = AttributeOf(style, "title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    // The resolved title is the key of the style table, so removing a style finds it only while
    // the constants give the same title as when it was added.
    return ResolveConstant(XmlTools::AttributeValue(title), mContext.mConstants);
}

void UIBuilder::AddPredefinedStyle(XmlNode* style)
{
    const std::string title = StyleTitle(style);
    // Stores the pointer, not the node: its document must stay alive and unparsed until the style
    // is erased. Two styles with the same resolved title throw instead of one hiding the other.
    if (!mContext.mPredefinedStyles.emplace(title, style).second)
        NV_THROW("Style    " + title + " already found    in predefined styles");
}

void UIBuilder::WalkPredefinedStyles(XmlNode* element, const std::function<void(XmlNode*)>& onStyle,
                                     const std::function<void(XmlNode*)>& onItemStyles)
{
    // Shared by building and removing, so both visit the same elements and differ just in the two
    // callbacks. Each item of an array must yield a predefined-styles node, which the callback
    // walks again; arrays can therefore be nested.
    ForEachElement(element, [&](XmlNode* child) {
        const std::string kind = NameOf(child);
        if (kind == "predefined-style") {
            onStyle(child);
        } else if (kind == "array") {
            for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(child, mContext.mNumericConstants)) {
                ReplaceNodeConstants(item, mContext.mConstants);
                XmlNode* styles = item.mTarget->first_node("predefined-styles");
                if (!styles)
                    XmlTools::ThrowMissingNode(__FILE__, __LINE__, "predefined-styles", "");
                onItemStyles(styles);
            }
        } else {
            NV_THROW("predefined-styles    - Node not existing    " + kind);
        }
    });
}

bool UIBuilder::BuildPredefinedStylesNode(XmlNode* element)
{
    if (!element)
        return true;
    // Array items are registered from a copy with its attributes already resolved, so the table
    // doesn't point into the expanded item. Plain styles are registered in place.
    WalkPredefinedStyles(
        element, [this](XmlNode* style) { AddPredefinedStyle(style); },
        [this](XmlNode* styles) { BuildPredefinedStylesNode(CopyWithResolvedAttributes(styles)); });
    return true;
}

bool UIBuilder::RemovePredefinedStylesNode(XmlNode* element)
{
    if (!element)
        return true;
    // An array's items are expanded again and their own elements (not the copies) walked.
    WalkPredefinedStyles(
        element, [this](XmlNode* style) { mContext.mPredefinedStyles.erase(StyleTitle(style)); },
        [this](XmlNode* styles) { RemovePredefinedStylesNode(styles); });
    return true;
}

XmlDocument* UIBuilder::OwningDocument(const XmlNode* node)
{
    const XmlNode* root = node;
    // A node of a parsed document climbs up to its document node. A copy made by clone_node has no
    // parent, so the climb ends at the copy itself, which is then looked up in mStyleCopies. Null
    // means neither case applies, or a copy recorded without a document.
    while (root->parent())
        root = root->parent();
    if (root->type() == rapidxml::node_document)
        return static_cast<XmlDocument*>(const_cast<XmlNode*>(root));
    for (const StyleCopy& copy : mStyleCopies)
        if (copy.mCopy == root)
            return const_cast<XmlDocument*>(copy.mDocument);
    return nullptr;
}

XmlNode* UIBuilder::CopyWithResolvedAttributes(const XmlNode* source)
{
    XmlDocument* owner = OwningDocument(source);
    XmlDocument& document = owner ? *owner : mDetachedStyles;
    // The copy takes its memory from the owner's pool, so it goes when that document is cleared.
    // clone_node shares the name and value texts with the source; ResolveAttributes then gives
    // each attribute value a text of its own. Sources without an owner use the builder's
    // mDetachedStyles.
    XmlNode* copy = document.clone_node(source);
    ResolveAttributes(copy, document);
    mStyleCopies.push_back({copy, owner});
    return copy;
}

void UIBuilder::ResolveAttributes(XmlNode* node, XmlDocument& document)
{
    for (XmlAttribute* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
        const std::string value = ResolveConstant(XmlTools::AttributeValue(attribute), mContext.mConstants);
        // The string is allocated from the document because rapidxml keeps only the pointer, and
        // value would be gone at the end of the loop body. One extra character carries the
        // terminating zero, which the attribute's size leaves out.
        attribute->value(document.allocate_string(value.c_str(), value.size() + 1), value.size());
    }
    ForEachElement(node, [&](XmlNode* child) { ResolveAttributes(child, document); });
}

void UIBuilder::ReleaseDocumentStyles(const XmlDocument* document)
{
    auto& styles = mContext.mPredefinedStyles;
    for (auto it = styles.begin(); it != styles.end();) {
        // The styles go before the copy records: OwningDocument needs those records to tell which
        // document a copied style belongs to. Erased first, they would leave the table pointing
        // into a cleared document.
        if (OwningDocument(it->second) == document)
            it = styles.erase(it);
        else
            ++it;
    }
    std::erase_if(mStyleCopies, [document](const StyleCopy& copy) { return copy.mDocument == document; });
}

bool UIBuilder::SkinDocument::ReadFile(const std::string& path, bool keepComments)
{
    // Done before the file is even opened, so a failed read leaves an empty document and none of
    // its old styles in the table.
    mBuilder.ReleaseDocumentStyles(&mDocument);
    mDocument.clear();
    mText.clear();
    // Read as the other XML readers read (lines joined without their breaks),
    // then checked before any text of it reaches the framework.
    std::ifstream file(path);
    if (!file.is_open())
        return false;
    std::string text;
    for (std::string line; std::getline(file, line);) {
        // Files with Windows line ends can keep the carriage return after getline, which drops
        // only the newline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += line;
    }
    if (text.empty())
        return false;
    // rapidxml parses in place: it writes into this buffer and its nodes point into it. mText
    // therefore has to live unchanged as long as the document does.
    mText = std::move(text);
    // Comes before the parse because rapidxml descends recursively, one level per nested element.
    XmlTools::CheckXmlDepth(mText.data(), mText.size());
    // parse_full also keeps comments, declarations and the like as nodes and validates closing
    // tags, which parse_default doesn't.
    if (keepComments)
        mDocument.parse<rapidxml::parse_full>(mText.data());
    else
        mDocument.parse<rapidxml::parse_default>(mText.data());
    CheckSkinText(&mDocument);
    return true;
}

void UIBuilder::SkinDocument::Parse(std::string text)
{
    // Same order as in ReadFile: styles released, nodes cleared, and only then the old text
    // replaced. The parse uses mText after the move, since moving a short string can change its
    // address. An exception from the checks leaves through the caller.
    mBuilder.ReleaseDocumentStyles(&mDocument);
    mDocument.clear();
    mText = std::move(text);
    XmlTools::CheckXmlDepth(mText.data(), mText.size());
    mDocument.parse<rapidxml::parse_default>(mText.data());
    CheckSkinText(&mDocument);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
