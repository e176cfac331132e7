/*
 * Saves the parameters of a block of controls to small XML files and loads them back, from a
 * read-only factory folder and a writable user folder. Create turns the skin element into blocks
 * of targets, binds their parameters, scans the folders and connects the handler that is told of
 * preset names. Presets are addressed by one index that runs through the factory list and then the
 * user list, so a rescan can change what an index means. Loading and saving both start by
 * rebuilding the working list of parameter ids, whose order is the order of the values in the
 * file. Operations report failure by their return value and leave the reason in mLastError.
 */
#include "actions/LocalPresetManager.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "Params/Preferences.h"
#include "Params/XmlDocument.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "xml_tools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace fs = std::filesystem;

namespace {

constexpr const char* kCategory = "Local Preset Manager";
// These two words serve both as folder names under the preset path and as values of the protection
// flag inside a file, so changing one affects files already written.
constexpr const char* kFactory = "Factory";
constexpr const char* kUser = "User";

// The name is built with its length because rapidxml does not promise a terminating zero after it.
std::string NameOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// Six decimals with a '.' whatever the process locale.
std::string FormatValue(float value)
{
    // The longest float in this form has a sign, 39 digits, the point and six decimals, 47
    // characters, so the buffer is large enough. 0.5 becomes "0.500000".
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// The leading decimal number of the text (0 without one), read with a '.'
// whatever the process locale. Outside 0..1 is brought back into it.
float ParseValue(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand; "
    // +0.5" then reads as 0.5.
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars also understands "inf" and "nan", which must not reach a parameter; they give 0
    // like a text without a number. A finite 1.7 passes here and is clamped to 1.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// Leading decimal digits; 0 without any.
int32_t LeadingInteger(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string PathText(const fs::path& path)
{
    return path.generic_string();
}

// The error_code form does not throw for a missing or unreachable path; the answer is then simply
// false. IsDirectory works the same way.
bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

size_t ElementCount(const XmlNode* parent, const char* name)
{
    size_t count = 0;
    for (const XmlNode* child = parent->first_node(name); child; child = child->next_sibling(name))
        ++count;
    return count;
}

// Names that cannot leave the User folder nor make an unreadable file name.
bool IsAcceptableFileName(const std::string& name)
{
    // The two dots are refused anywhere in the name, so "a..b" is turned down as well.
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The comparison is made on the unsigned byte: where char is signed, the bytes of accented
        // UTF-8 letters are negative and would be taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

// ---------------------------------------------------------------------------
// GuiHandler

LocalPresetManager::GuiHandler::~GuiHandler()
{
    // Handler and manager point at each other, and either may be deleted first. The manager's
    // pointer is cleared only if it still designates this handler, since SetHandler may have given
    // it another one.
    if (LocalPresetManager* manager = mManager.Get())
        if (manager->mHandler.PointsTo(this))
            manager->mHandler.Reset();
}

// ---------------------------------------------------------------------------
// Creation

LocalPresetManager::LocalPresetManager(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<uint32_t>& paramIds, std::vector<Block> blocks,
                                       std::vector<int32_t> presetNameParams)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mBlocks(std::move(blocks)),
      mPresetNameParams(std::move(presetNameParams))
{
}

// Clears the handler's way back to this manager, the counterpart of what the handler's destructor
// does.
LocalPresetManager::~LocalPresetManager()
{
    EndLife();
    if (GuiHandler* handler = mHandler.Get())
        handler->mManager.Reset();
}

// Appends exactly one entry to blocks and one to names, so that both are read with the same block
// number; -1 in names marks a block without a preset name parameter. ids collects the parameters
// the manager has to bind itself, since loading and saving go through its own controllers.
void LocalPresetManager::ReadControlledBlock(const XmlNode* node, const std::string& name, UIBuilderContext& context,
                                             std::vector<Block>& blocks, std::vector<int32_t>& names,
                                             std::vector<uint32_t>& ids)
{
    // A parameter that cannot be resolved stops the creation, unlike a target name that is not
    // found further down.
    const auto lookUp = [&](const std::string& paramName) {
        bool internal = false;
        const uint32_t id = context.mGetParamId ? context.mGetParamId(name, paramName, internal) : kNoParamId;
        if (id == kNoParamId)
            NV_THROW(name + ": parameter " + paramName + " not found.");
        return id;
    };

    Block& block = blocks.emplace_back();
    const std::string presetName = GetStringAttribute("preset-name-param", node, nullptr, "", context.mConstants);
    if (!presetName.empty()) {
        const uint32_t id = lookUp(presetName);
        ids.push_back(id);
        names.push_back(static_cast<int32_t>(id));
    } else {
        names.push_back(-1);
    }

    for (const XmlNode* child = node->first_node("controlled"); child; child = child->next_sibling("controlled")) {
        const std::string targetName = GetStringAttribute("name", child, nullptr, "", context.mConstants);
        const std::string paramName = GetStringAttribute("param", child, nullptr, "", context.mConstants);
        if (!targetName.empty() && !paramName.empty())
            NV_THROW(name + ": " + "controlled" + " can't have both 'name' and 'param' attribute.");
        if (targetName.empty() && paramName.empty())
            NV_THROW(name + ": " + "controlled" + " requires either 'name' or 'param' attribute.");
        // A target given by "param" is stored as a fixed id without a view. One given by "name" is
        // stored as a view with id -1, and its parameters are read from its bindings when they are
        // needed.
        if (!paramName.empty()) {
            const uint32_t id = lookUp(paramName);
            ids.push_back(id);
            block.push_back({{}, static_cast<int32_t>(id)});
            continue;
        }
        // The name is searched among the components of the view first and among the actions only
        // if no controllable component was found, so a component hides an action of the same name.
        IViewControlled* view = nullptr;
        if (SmartComponent* component =
                context.mViewComponent ? context.mViewComponent->GetChildComponent(targetName, true, 0) : nullptr)
            view = dynamic_cast<IViewControlled*>(component);
        if (!view) {
            const auto action = context.mActions.find(targetName);
            if (action != context.mActions.end() && action->second)
                view = dynamic_cast<IViewControlled*>(action->second);
        }
        // An unknown name adds nothing to the block and raises no error. The block then has fewer
        // parameters, and a file holding more values than that is refused by LoadPreset.
        if (!view)
            continue;
        block.push_back({WatchedPointer<IViewControlled>(view), -1});
        // These are the bindings of the moment; FollowMovedTargets adds those the view takes
        // later.
        for (const ParamBinding& binding : view->GetBindings())
            if (binding.mParamId != kNoParamId)
                ids.push_back(binding.mParamId);
    }
}

// Blocks are numbered in document order, with the blocks produced by an "array" element taking
// their numbers where the array stands. The manager is held by a unique_ptr until the end, so an
// exception for a missing attribute or handler frees it; after that the caller owns it.
LocalPresetManager* LocalPresetManager::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context,
                                              SmartComponent* screen)
{
    std::vector<Block> blocks;
    std::vector<int32_t> names;
    std::vector<uint32_t> ids;
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        // Comments and text between the elements are nodes too and are passed over.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = NameOf(child);
        if (childName == "controlled-block")
            ReadControlledBlock(child, name, context, blocks, names, ids);
        else if (childName == "array")
            ReplaceNodeAliases(child, context, "controlled-block",
                               [&](XmlNode* block) { ReadControlledBlock(block, name, context, blocks, names, ids); });
    }

    auto manager = std::make_unique<LocalPresetManager>(name, context.mParameterControllerGenerator, ids,
                                                        std::move(blocks), std::move(names));
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    // The extension and the subfolder option must be set before SetPresetFolder, because that call
    // already scans the folders with them.
    manager->mExtension = GetMandatoryStringAttribute("extension", node, style, context.mConstants, name);
    const std::string path = GetMandatoryStringAttribute("path", node, style, context.mConstants, name);
    if (const XmlAttribute* show = FindAttribute("show-subfolders", node, style))
        manager->mShowSubFolders = XmlTools::ReadBoolAttribute(show, NameOf(node), &context.mConstants);
    manager->SetPresetFolder(path);

    const std::string handlerName = GetMandatoryStringAttribute("handler", node, style, context.mConstants, name);
    // The given screen is searched before the whole view, so that a handler belonging to this
    // screen is preferred to one with the same name elsewhere.
    SmartComponent* component = screen ? screen->GetChildComponent(handlerName, true, 0) : nullptr;
    if (!component && context.mViewComponent)
        component = context.mViewComponent->GetChildComponent(handlerName, true, 0);
    auto* handler = dynamic_cast<GuiHandler*>(component);
    if (!handler)
        NV_THROW("Local Preset Manager : handler " + handlerName + " not found.");
    manager->SetHandler(handler);
    if (const XmlAttribute* prioritary = node->first_attribute("prioritary-param"))
        manager->mPrioritaryBinding = LeadingInteger(XmlTools::AttributeValue(prioritary));
    return manager.release();
}

// The previous handler is released before the new one is connected. In the other order, setting
// the same handler again would leave it without its manager. A null handler just disconnects.
void LocalPresetManager::SetHandler(GuiHandler* handler)
{
    if (GuiHandler* previous = mHandler.Get())
        previous->mManager.Reset();
    mHandler = WatchedPointer<GuiHandler>(handler);
    if (handler)
        handler->mManager = WatchedPointer<LocalPresetManager>(this);
}

// ---------------------------------------------------------------------------
// Folders and lists

void LocalPresetManager::SetPresetFolder(const std::string& path)
{
    // For a path "Presets" the folders end in "Presets/Factory" and "Presets/User". An empty path
    // throws, and a folder that cannot be determined is kept as an empty string, which the scan
    // skips.
    if (path.empty())
        NV_THROW("Local Preset Manager : The preset path is empty.");
    Resources& resources = Resources::GetInstance();
    const std::string factory = path + "/" + kFactory;
    std::string found;
    // FindFile hands back in found the part that goes before the relative path, hence the
    // concatenation.
    mFactoryFolder = resources.FindFile(factory, found, false) ? found + factory : std::string();

    mUserFolder = resources.GetProgramDataFolder().empty()
                      ? std::string()
                      : PathText(fs::path(resources.GetProductDataFolder()) / path / kUser);
    // The result is not needed here: without a user folder the factory presets can still be listed
    // and loaded.
    EnsureUserFolder();
    ScanPresetFolders();
}

bool LocalPresetManager::EnsureUserFolder()
{
    if (mUserFolder.empty()) {
        NV_LOG_LOC(kCategory, kLogError, " No user data folder: user presets are not available.");
        return false;
    }
    std::error_code error;
    // create_directories returns false when the folder already exists, so success is judged by the
    // error code and by looking at the folder itself.
    fs::create_directories(mUserFolder, error);
    if (error || !IsDirectory(mUserFolder)) {
        NV_LOG_LOC(kCategory, kLogError, " Cannot create the preset folder ", mUserFolder, " : ", error.message());
        return false;
    }
    return true;
}

// Appends to the list without clearing or sorting it. The prefix is the subfolder's name: "Warm"
// found in "Pads" is stored as "Pads/Warm", from which GetPresetPathFromIdx can build the path
// again.
void LocalPresetManager::ScanFolder(const std::string& folder, std::vector<std::string>& list,
                                    const std::string& prefix) const
{
    const std::string wanted = "." + mExtension;
    std::error_code error;
    // The non-throwing increment sets the error code anew, so an entry that cannot be examined is
    // skipped, while a failure to advance ends the scan with what was found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const fs::path& file = it->path();
        // The comparison includes the dot and is case-sensitive. Only the last extension counts:
        // with "xml", "a.b.xml" is the preset "a.b".
        if (file.extension().string() != wanted)
            continue;
        const std::string stem = file.stem().string();
        list.push_back(prefix.empty() ? stem : prefix + "/" + stem);
    }
}

// The folder's own presets come first in sorted order, followed by those of its direct subfolders;
// deeper levels are not visited.
void LocalPresetManager::ScanInto(const std::string& folder, std::vector<std::string>& list) const
{
    if (folder.empty() || !IsDirectory(folder))
        return;
    ScanFolder(folder, list, {});
    std::sort(list.begin(), list.end());
    if (!mShowSubFolders)
        return;
    const auto own = static_cast<std::ptrdiff_t>(list.size());
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            ScanFolder(PathText(it->path()), list, it->path().filename().string());
    // Only the part added from the subfolders is sorted, by folder and then by name. A top-level
    // "Zen" therefore stays before "Bass/Deep".
    std::sort(list.begin() + own, list.end());
}

// Both lists are rebuilt from the disk, so an index obtained before this call may designate
// another preset after it.
void LocalPresetManager::ScanPresetFolders()
{
    mFactoryPresets.clear();
    mUserPresets.clear();
    ScanInto(mFactoryFolder, mFactoryPresets);
    ScanInto(mUserFolder, mUserPresets);
}

std::string LocalPresetManager::GetPresetNameFromIdx(size_t index)
{
    if (index >= mFactoryPresets.size() + mUserPresets.size()) {
        NV_LOG_LOC(kCategory, kLogError, " Preset idx out of bounds.");
        mLastError = kFileNotFound;
        return {};
    }
    // With three factory and two user presets, indices 0 to 2 are factory and index 3 is the first
    // user preset.
    const std::string& entry =
        index < mFactoryPresets.size() ? mFactoryPresets[index] : mUserPresets[index - mFactoryPresets.size()];
    // The subfolder is dropped from the name shown, so "Pads/Warm" and "Bass/Warm" both give
    // "Warm"; only the index tells them apart.
    const size_t slash = entry.find('/');
    return mShowSubFolders && slash != std::string::npos ? entry.substr(slash + 1) : entry;
}

std::string LocalPresetManager::GetPresetPathFromIdx(size_t index)
{
    const size_t factoryCount = mFactoryPresets.size();
    if (index >= factoryCount + mUserPresets.size()) {
        NV_LOG_LOC(kCategory, kLogError, " Preset idx out of bounds.");
        mLastError = kFileNotFound;
        return {};
    }
    const bool factory = index < factoryCount;
    const std::string& entry = factory ? mFactoryPresets[index] : mUserPresets[index - factoryCount];
    const fs::path path = fs::path(factory ? mFactoryFolder : mUserFolder) / (entry + "." + mExtension);
    // The lists date from the last scan and the file may have gone since. An entry without a file
    // gives an empty path and kCorrupted, an index out of range an empty path and kFileNotFound.
    if (IsRegularFile(path))
        return PathText(path);
    mLastError = kCorrupted;
    return {};
}

bool LocalPresetManager::IsInsideUserFolder(const std::string& path) const
{
    if (mUserFolder.empty())
        return false;
    std::error_code error;
    // Both paths are resolved first, symbolic links and ".." included, so that the comparison that
    // follows can work on the text alone. If either cannot be resolved, the answer is no.
    const fs::path folder = fs::weakly_canonical(mUserFolder, error);
    if (error)
        return false;
    const fs::path file = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path relative = file.lexically_relative(folder);
    // For the folder /d/User, /d/User/Pads/a.x gives "Pads/a.x" and is accepted, while
    // /d/Other/a.x gives "../Other/a.x" and is not. The folder itself gives "." and is refused
    // too, as is a path with no relative form.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// ---------------------------------------------------------------------------
// Reading and writing

XmlNode* LocalPresetManager::OpenPreset(const std::string& path, XmlDocument& document, std::string& text)
{
    // mLastError is left alone here: the empty path comes from GetPresetPathFromIdx, which has
    // already set a more precise code.
    if (path.empty()) {
        NV_LOG_LOC(kCategory, kLogError, " OpenPreset : specified path is empty.");
        return nullptr;
    }
    // The root returned belongs to the caller's document, so document and text have to stay alive
    // as long as nodes are used. Exceptions from reading or parsing end here and become a null
    // root with kCannotOpen.
    XmlNode* root = nullptr;
    std::string reason;
    try {
        std::error_code error;
        // The size is checked before reading, so an oversized file is not loaded into memory.
        const uintmax_t size = fs::file_size(path, error);
        if (error)
            reason = error.message();
        else if (size > kMaxPresetFileSize)
            reason = "file too large";
        else if (ReadFileToString(path, document, text, false))
            root = document.first_node("rootnode");
    } catch (const std::exception& e) {
        reason = e.what();
        root = nullptr;
    }
    if (!root) {
        NV_LOG_LOC(kCategory, kLogError, " Error on opening XML file (", path, ")", reason.empty() ? "" : " : ",
                   reason);
        mLastError = kCannotOpen;
    }
    return root;
}

// root must not be null. The number of "param" elements directly under it has to equal the number
// announced in "size": 12 announced and 11 present means a truncated or edited file and gives
// kCorrupted.
bool LocalPresetManager::IsPresetValid(const XmlNode* root)
{
    const XmlNode* size = root->first_node("size");
    const XmlAttribute* count = size ? size->first_attribute("nb-params") : nullptr;
    if (!size)
        NV_LOG_LOC(kCategory, kLogError, " Invalid preset : no size node found.");
    else if (!count)
        NV_LOG_LOC(kCategory, kLogError, " Invalid preset : invalid size node format.");
    else if (static_cast<long>(ElementCount(root, "param")) !=
             std::strtol(XmlTools::AttributeValue(count).c_str(), nullptr, 10))
        NV_LOG_LOC(kCategory, kLogError,
                   " Invalid preset : inconsistent nb of param between size node and param nodes.");
    else
        return true;
    mLastError = kCorrupted;
    return false;
}

// Accepts a null root. A missing flag or an unknown word counts as a user preset, so only the
// exact factory word protects a file.
bool LocalPresetManager::IsFactoryFlag(const XmlNode* root)
{
    const XmlNode* protection = root ? root->first_node("protection") : nullptr;
    const XmlAttribute* flag = protection ? protection->first_attribute("flag") : nullptr;
    if (!flag)
        return false;
    const std::string text = XmlTools::AttributeValue(flag);
    if (text == kFactory)
        return true;
    if (text != kUser)
        NV_LOG_LOC(kCategory, kLogError, " Unkonwn protection flag. Set to User by default");
    return false;
}

// A view may have been bound to other parameters since the manager was created. This gathers the
// parameters that the blocks need now and binds those the manager has no controller for yet;
// bindings no longer needed are kept.
void LocalPresetManager::FollowMovedTargets()
{
    std::vector<uint32_t> wanted;
    for (size_t b = 0; b < mBlocks.size(); ++b) {
        if (b < mPresetNameParams.size() && mPresetNameParams[b] != -1)
            wanted.push_back(static_cast<uint32_t>(mPresetNameParams[b]));
        for (const Target& target : mBlocks[b]) {
            if (IViewControlled* view = target.mView.Get()) {
                for (const ParamBinding& binding : view->GetBindings())
                    if (binding.mParamId != kNoParamId)
                        wanted.push_back(binding.mParamId);
            } else if (target.mParamId != -1) {
                wanted.push_back(static_cast<uint32_t>(target.mParamId));
            }
        }
    }
    std::vector<uint32_t> missing;
    // The second test keeps out duplicates, as several targets may share a parameter.
    for (const uint32_t id : wanted)
        if (!FindBindingController(static_cast<int32_t>(id)) &&
            std::find(missing.begin(), missing.end(), id) == missing.end())
            missing.push_back(id);
    // Appended, so that the manager's other bindings and its current one stay.
    if (!missing.empty())
        BuildBindings(missing);
}

// Throws rather than returning null, so callers can use the reference directly. The ids in the
// working list pass, because InitParamIdsFromTarget removes those without a controller.
IParameterController& LocalPresetManager::ControllerOf(int32_t paramId)
{
    IParameterController* controller = FindBindingController(paramId);
    if (!controller)
        NV_THROW("Local Preset Manager : no binding of parameter " + std::to_string(paramId));
    return *controller;
}

// Fills mWorkingList with the block's parameters in file order. A preset stores values without
// names or ids, so a change in the order of targets or bindings, or in the filter below, makes
// existing files load into the wrong parameters.
bool LocalPresetManager::InitParamIdsFromTarget(size_t block)
{
    if (block >= mBlocks.size()) {
        NV_LOG_LOC(kCategory, kLogError, " Trying to set param ids from an out of bounds target");
        mLastError = kBadBlock;
        return false;
    }
    // Has to come before the filter at the end, which would otherwise drop the parameters of a
    // view that has moved to new ones.
    FollowMovedTargets();
    mWorkingList.clear();
    for (const Target& target : mBlocks[block]) {
        if (target.mParamId != -1) {
            mWorkingList.push_back(target.mParamId);
            continue;
        }
        IViewControlled* view = target.mView.Get();
        // A view deleted since the creation contributes nothing.
        if (!view)
            continue;
        const std::vector<ParamBinding>& bindings = view->GetBindings();
        for (size_t position = 0; position < bindings.size(); ++position) {
            if (bindings[position].mParamId == kNoParamId)
                continue;
            const auto id = static_cast<int32_t>(bindings[position].mParamId);
            // The chosen binding of each view goes to the very front of the list. With binding 1
            // chosen and two views bound to 10, 11 and 20, 21, the list grows to 11, 10 and ends
            // as 21, 11, 10, 20. Empty bindings are skipped but still count as positions.
            if (static_cast<int32_t>(position) == mPrioritaryBinding)
                mWorkingList.insert(mWorkingList.begin(), id);
            else
                mWorkingList.push_back(id);
        }
    }
    // Parameters that are not meant for presets are removed here, so loading and saving agree on
    // what is left out.
    std::erase_if(mWorkingList, [this](int32_t id) {
        IParameterController* controller = FindBindingController(id);
        return !controller || !controller->IsPresetParam();
    });
    return true;
}

std::vector<int32_t> LocalPresetManager::GetParamOrder(size_t block)
{
    std::vector<int32_t> order;
    if (InitParamIdsFromTarget(block))
        order.swap(mWorkingList);
    // The swap also leaves the working list empty for the next operation. A bad block number gives
    // an empty order.
    return order;
}

// Works in two passes: the values are first collected from the whole file and only then written. A
// file with too many values or one without its attribute is thus refused before a parameter has
// changed.
bool LocalPresetManager::LoadPreset(size_t index, size_t block)
{
    mLastError = kNoError;
    if (!InitParamIdsFromTarget(block))
        return false;
    const auto fail = [this] {
        mWorkingList.clear();
        return false;
    };
    XmlDocument document;
    std::string text;
    const XmlNode* root = OpenPreset(GetPresetPathFromIdx(index), document, text);
    if (!root || !IsPresetValid(root))
        return fail();

    std::vector<std::string> values;
    for (const XmlNode* param = root->first_node("param"); param; param = param->next_sibling("param")) {
        const size_t k = values.size();
        const XmlAttribute* value = param->first_attribute("value");
        // A file with fewer values than the block has parameters is accepted, and the remaining
        // parameters keep what they have. One value more than the list can hold is an error.
        if (k >= mWorkingList.size() || !value) {
            if (value)
                NV_LOG_LOC(kCategory, kLogError, " Error while reading preset (idx = ", k, ")");
            else
                NV_LOG_LOC(kCategory, kLogError, " Error while reading preset (no value for param index ", k, ")");
            mLastError = kCannotRead;
            return fail();
        }
        values.push_back(XmlTools::AttributeValue(value));
    }

    for (size_t k = 0; k < values.size(); ++k) {
        const int32_t id = mWorkingList[k];
        IParameterController& controller = ControllerOf(id);
        if (!controller.IsData()) {
            controller.SetValue(ParseValue(values[k]), false);
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!WrapperLib::Preferences::DecodeBase64(values[k], bytes))
            NV_LOG_LOC(kCategory, kLogError, " Error while reading preset (bad data for param index ", k, " - name ",
                       controller.GetName(), ")");
        const DataBlock current = controller.GetDataValue();
        // The data keeps the size the parameter has now: five decoded bytes for a block of eight
        // are followed by three zeros, and longer data is cut.
        bytes.resize(static_cast<size_t>(std::max(current.mSize, 0)), 0);
        controller.SetData({bytes.data(), static_cast<int32_t>(bytes.size())}, false);
    }
    mWorkingList.clear();
    // Written last, so that the name of the loaded preset stands even if the block's own
    // parameters include the name parameter.
    SetParamFromText(block, GetPresetNameFromIdx(index));
    return true;
}

// New presets go directly into the user folder, since a name with a separator is refused. With
// refuseExisting false, a preset of the same name is replaced.
bool LocalPresetManager::SavePreset(const std::string& name, size_t block, bool refuseExisting)
{
    mLastError = kNoError;
    if (!IsAcceptableFileName(name)) {
        NV_LOG_LOC(kCategory, kLogError, " Refused preset name \"", name, "\"");
        mLastError = kCannotCreate;
        return false;
    }
    if (!InitParamIdsFromTarget(block))
        return false;
    const auto fail = [this](int32_t code) {
        mLastError = code;
        mWorkingList.clear();
        return false;
    };
    // Checked again at each save, because the folder may have been removed since it was created.
    if (!EnsureUserFolder())
        return fail(kCannotCreate);
    const std::string path = PathText(fs::path(mUserFolder) / (name + "." + mExtension));
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing also counts as an
    // existing preset.
    if (refuseExisting && fs::exists(fs::symlink_status(path, error)))
        return fail(kAlreadyExisting);

    try {
        auto document = std::make_unique<XmlTools::Document>();
        XmlTools::Element* root = XmlTools::CreateDocument(document.get());
        if (!root) {
            NV_LOG_LOC(kCategory, kLogError, " Error on creating XML document.");
            return fail(kCannotCreate);
        }
        // The user flag written here is what later lets DeletePreset remove the file.
        XmlTools::Element* protection = XmlTools::AddChildNode(*document, "protection", root);
        XmlTools::AddAttribute(*document, protection, "flag", kUser);
        XmlTools::Element* size = XmlTools::AddChildNode(*document, "size", root);
        // The count comes from the same list as the elements written below, which is the agreement
        // IsPresetValid checks on loading.
        XmlTools::AddAttribute(*document, size, "nb-params", std::to_string(mWorkingList.size()));
        for (const int32_t id : mWorkingList) {
            IParameterController& controller = ControllerOf(id);
            std::string value;
            if (controller.IsData()) {
                const DataBlock data = controller.GetDataValue();
                // A parameter without data is stored as an empty block, its size being taken as 0
                // whatever it reports.
                value = WrapperLib::Preferences::EncodeBase64(
                    static_cast<const uint8_t*>(data.mData),
                    data.mData ? static_cast<uint64_t>(std::max(data.mSize, 0)) : 0);
            } else {
                value = FormatValue(controller.GetValue());
            }
            XmlTools::Element* param = XmlTools::AddChildNode(*document, "param", root);
            XmlTools::AddAttribute(*document, param, "value", value);
        }
        if (!XmlTools::SaveDocumentToFile(path, document.get())) {
            NV_LOG_LOC(kCategory, kLogError, " Failed to save preset ", path);
            return fail(kCannotCreate);
        }
    } catch (const std::exception& e) {
        NV_LOG_LOC(kCategory, kLogError, "[XML] Error on write preset file ", path, " : ", e.what());
        return fail(kCannotWrite);
    } catch (...) {
        NV_LOG_LOC(kCategory, kLogError, "[XML] Error on write preset file ", path);
        return fail(kCannotWrite);
    }
    mWorkingList.clear();
    // The lists are renewed before the name parameter is written, so that code reacting to the new
    // name can already find the preset in them.
    ScanPresetFolders();
    SetParamFromText(block, name);
    return true;
}

// A preset is protected by its place in the factory list or by the flag in its file. A factory
// file copied into the user folder therefore still cannot be deleted here.
bool LocalPresetManager::DeletePreset(size_t index)
{
    mLastError = kNoError;
    if (index < mFactoryPresets.size()) {
        mLastError = kFactoryProtected;
        return false;
    }
    const std::string path = GetPresetPathFromIdx(index);
    if (path.empty())
        return false;
    // A file that cannot be read has no protection flag: it counts as a user preset.
    XmlDocument document;
    std::string text;
    // OpenPreset sets kCannotOpen for an unreadable file, which is no failure for a deletion, so
    // the earlier code is put back.
    const int32_t before = mLastError;
    const XmlNode* root = OpenPreset(path, document, text);
    mLastError = before;
    if (IsFactoryFlag(root)) {
        mLastError = kFactoryProtected;
        return false;
    }
    // A subfolder may be a link leading elsewhere. The resolved path must lie in the user folder
    // before the file is removed.
    if (!IsInsideUserFolder(path)) {
        NV_LOG_LOC(kCategory, kLogError, " Refused to remove ", path, " : not inside ", mUserFolder);
        mLastError = kFileNotFound;
        return false;
    }
    std::error_code error;
    if (!fs::remove(path, error)) {
        NV_LOG_LOC(kCategory, kLogError, " Failed to remove preset ", path, " : ", error.message());
        // remove returns false without an error when the file was already gone, and that case is
        // reported as not found.
        mLastError = error ? kCannotWrite : kFileNotFound;
        return false;
    }
    ScanPresetFolders();
    return true;
}

// ---------------------------------------------------------------------------
// Errors and preset names

std::string LocalPresetManager::GetErrorText(int32_t code)
{
    switch (code) {
    case kNoError:
        return "No error.";
    case kBadBlock:
        return "Could not load/save parameters.";
    case kFileNotFound:
        return "File not found.";
    case kCannotOpen:
        return "Could not open file.";
    case kCorrupted:
        return "Corrupted file.";
    case kCannotRead:
        return "Could not read file.";
    case kAlreadyExisting:
        return "Preset already existing. Please choose another name.";
    case kCannotCreate:
        return "Could not create file.";
    case kCannotWrite:
        return "Could not write in file.";
    case kFactoryProtected:
        return "Removing factory presets is not allowed.";
    // A code outside the list gives an empty text.
    default:
        return {};
    }
}

std::string LocalPresetManager::GetLastErrorText() const
{
    return GetErrorText(mLastError);
}

std::string LocalPresetManager::GetParamValueText(size_t block)
{
    // Blocks without a name parameter, and block numbers out of range, give an empty text rather
    // than an error.
    if (block >= mPresetNameParams.size() || mPresetNameParams[block] == -1)
        return {};
    return ControllerOf(mPresetNameParams[block]).GetValueString();
}

void LocalPresetManager::SetParamFromText(size_t block, const std::string& name)
{
    if (block >= mPresetNameParams.size() || mPresetNameParams[block] == -1)
        return;
    IParameterController& controller = ControllerOf(mPresetNameParams[block]);
    std::vector<char> bytes(name.begin(), name.end());
    // The name parameter holds a text block of fixed size. For 32 bytes, "Piano" is followed by 27
    // zeros, and a name of 40 bytes loses its last 8.
    bytes.resize(static_cast<size_t>(std::max(controller.GetDataValue().mSize, 0)), '\0');
    controller.SetData({bytes.data(), static_cast<int32_t>(bytes.size())}, false);
}

void LocalPresetManager::UpdateViewFromModel(int32_t paramId)
{
    GuiHandler* handler = mHandler.Get();
    // -1 has to be turned away here, because it marks blocks without a name parameter and the
    // search below would match the first of them.
    if (!handler || paramId == -1)
        return;
    const auto found = std::find(mPresetNameParams.begin(), mPresetNameParams.end(), paramId);
    if (found == mPresetNameParams.end())
        return;
    // The position in the list is the block number. If two blocks share a name parameter, the
    // handler is told of the first one only.
    const auto block = static_cast<size_t>(found - mPresetNameParams.begin());
    handler->OnPresetNameChanged(block, ControllerOf(paramId).GetValueString());
}

} // namespace Norvane::JuceNorvaneLib
