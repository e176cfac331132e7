/*
 * Keeps one current file or folder, which the user picks in a chooser or changes by stepping
 * through its neighbours. Clicks on the selector and the two buttons arrive through the listener
 * call; both routes end in SetCurrentFile, which checks the path, shows its name and emits the
 * signals. A chosen path also has its parent folder written to the bound parameter, and
 * UpdateViewFromModel turns that folder back into the chooser's starting place. Mode 0 works on
 * files and mode 1 on folders. Calls that reach outside handlers may destroy the navigator, so its
 * life is checked after them.
 */
#include "widgets/FileNavigator.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "dialogs/Presenter.h"
#include "platform/Platform.h"
#include "widgets/Button.h"

#include "CLog.h"
#include "PathTools.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;
namespace fs = boost::filesystem;

namespace {

// Paths are kept as UTF-8 text; boost's narrow paths on this platform are UTF-8.
fs::path ToPath(const std::string& text)
{
    return fs::path(Platform::ToNativeSeparators(text));
}

// Empty text counts as blank too, since all_of is true for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative values, which UTF-8 bytes above 0x7F would
// be as plain char.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

FileNavigator::FileNavigator(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                             Settings settings)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramId, this),
      mSettings(std::move(settings)), mParamId(paramId)
{
    // Done here and not in Create, so that a navigator constructed directly gets the same
    // fallback.
    if (IsBlank(mSettings.mWildcard))
        mSettings.mWildcard = "*";
    // Any other mode leaves the component disabled, and the click handler ignores a disabled
    // navigator. The choosing and stepping methods test the mode again because they can be called
    // directly.
    if (mSettings.mMode != 0 && mSettings.mMode != 1)
        setEnabled(false);
    RegisterSignal<void(const std::string&)>("FileChanged", &mFileChanged);
    RegisterSignal<void()>("FileChangedVoid", &mFileChangedVoid);
}

FileNavigator::~FileNavigator()
{
    EndLife();
    // Children that are still alive hold this object as a listener and would call into it after
    // its destruction. Those already gone read as null and are skipped.
    for (WatchedPointer<SmartComponent>* child : {&mSelector, &mNextButton, &mPreviousButton})
        if (SmartComponent* alive = child->Get())
            alive->RemoveListener(this);
}

FileNavigator* FileNavigator::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    Settings settings;
    if (const XmlAttribute* wildcard = node->first_attribute("wildcard"))
        settings.mWildcard = XmlTools::AttributeValue(wildcard);
    // The mode must begin with a number: std::stoi throws a standard exception for other text or
    // for a value out of range.
    if (const XmlAttribute* mode = node->first_attribute("mode"))
        settings.mMode = std::stoi(XmlTools::AttributeValue(mode));
    if (const XmlAttribute* selector = node->first_attribute("selector-name"))
        settings.mSelectorName = ResolveConstant(XmlTools::AttributeValue(selector), context.mConstants);
    if (const XmlAttribute* title = node->first_attribute("navigator-title"))
        settings.mTitle = ResolveConstant(XmlTools::AttributeValue(title), context.mConstants);

    // Set before the default paths are resolved, so that they can refer to this constant. It is
    // stored in the builder's own context and stays there after this element.
    std::string programData;
    if (GetSystemFolder(programData, 0))
        context.mConstants["__PROGRAM_DATA__"] = programData;
    std::vector<std::string> candidates;
    // The attribute may be repeated on one element. The order is kept, because the first path that
    // exists wins.
    for (const XmlAttribute* path = node->first_attribute("default-path"); path;
         path = path->next_attribute("default-path"))
        candidates.push_back(ResolveConstant(XmlTools::AttributeValue(path), context.mConstants));
    settings.mStartLocation = FirstExistingPath(candidates);

    // Without a parameter the id is -1 and the navigator works unbound: nothing stores the chosen
    // folder.
    if (!node->first_attribute("param"))
        return new FileNavigator(name, context.mParameterControllerGenerator, -1, std::move(settings));
    return CreateParamBoundWidget<FileNavigator>(node, name, builder,
                                                 [&](const ParametersAttributes& attributes) {
                                                     // Moves the settings out of the enclosing function,
                                                     // so this factory can deliver them only once.
                                                     return std::make_unique<FileNavigator>(
                                                         name, context.mParameterControllerGenerator,
                                                         attributes.mParamId, std::move(settings));
                                                 })
        .release();
}

// An entry that is empty, missing or cannot be examined is passed over, as the error code keeps
// exists from throwing. The result is empty when no candidate remains.
std::string FileNavigator::FirstExistingPath(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates) {
        boost::system::error_code error;
        if (!candidate.empty() && fs::exists(ToPath(candidate), error))
            return Platform::ToNativeSeparators(candidate);
    }
    return {};
}

// Returns a block of fixed size, padded with zeros. At most kFolderDataSize - 1 bytes are copied,
// so at least one zero always ends the text.
std::vector<uint8_t> FileNavigator::FolderDataBlock(const std::string& folder)
{
    std::vector<uint8_t> block(kFolderDataSize, 0);
    size_t length = std::min(folder.size(), kFolderDataSize - 1);
    // Back off continuation bytes so that the cut falls in front of a character.
    if (length < folder.size())
        while (length > 0 && (static_cast<unsigned char>(folder[length]) & 0xC0) == 0x80)
            --length;
    std::copy_n(folder.begin(), length, block.begin());
    return block;
}

// ---------------------------------------------------------------------------
// Children

void FileNavigator::UpdateAfterChildrenLoading()
{
    SmartComponent* selector = GetChildComponent(mSettings.mSelectorName, false, 0);
    SmartComponent* next = GetChildComponent("next_file", false, 0);
    SmartComponent* previous = GetChildComponent("previous_file", false, 0);
    mSelector = WatchedPointer<SmartComponent>(selector);
    // The stepping children count only if they really are Buttons, whereas the selector may be any
    // component. A child that was not found stays null and its function is simply unavailable.
    mNextButton = WatchedPointer<SmartComponent>(dynamic_cast<Button*>(next) ? next : nullptr);
    mPreviousButton = WatchedPointer<SmartComponent>(dynamic_cast<Button*>(previous) ? previous : nullptr);
    for (WatchedPointer<SmartComponent>* child : {&mSelector, &mNextButton, &mPreviousButton})
        if (SmartComponent* alive = child->Get())
            alive->AddListener(this);
}

void FileNavigator::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!component || !isEnabled())
        return;
    if (component == mSelector.Get())
        ChooseFile();
    else if (component == mNextButton.Get())
        SelectNextFile(1);
    else if (component == mPreviousButton.Get())
        SelectNextFile(-1);
}

// ---------------------------------------------------------------------------
// Choosing and stepping

bool FileNavigator::ChooseFile()
{
    if (mSettings.mMode != 0 && mSettings.mMode != 1)
        return false;
    FileChooserRequest request;
    request.mMode = mSettings.mMode == 0 ? FileChooserRequest::Mode::kOpen : FileChooserRequest::Mode::kFolder;
    request.mTitle = mSettings.mTitle;
    request.mStart = mSettings.mStartLocation;
    request.mFilter = mSettings.mWildcard;
    request.mParent = this;
    // The callback captures this, so it is wrapped by the life token's guard. An empty optional
    // means that nothing was chosen, and the current file stays.
    GetPresenter().ChooseFile(request, GetLifeToken().Guard([this](std::optional<std::string> path) {
        if (path)
            OnChosen(*path);
    }));
    // Means that the chooser was requested, not that a file was picked.
    return true;
}

void FileNavigator::OnChosen(const std::string& path)
{
    if (IsBound()) {
        // Stores the parent in both modes: "/kits/rock/kick.wav" gives "/kits/rock", and choosing
        // the folder "/kits/rock" gives "/kits".
        const std::vector<uint8_t> block = FolderDataBlock(PathToUtf8(ToPath(path).parent_path()));
        IParameterController& controller = GetParameterController(-1);
        const LifeWatch self = SmartComponent::GetLifeWatch();
        controller.BeginEdit();
        controller.SetData(DataBlock{block.data(), static_cast<int32_t>(block.size())}, true);
        // Writing the data can lead to code that destroys this navigator. The controller was
        // obtained through it, so neither may be touched after that.
        if (!self.IsAlive())
            return;
        controller.EndEdit();
    }
    SetCurrentFile(path);
}

bool FileNavigator::SetCurrentFile(const std::string& path)
{
    // An empty path clears the selection and shows the placeholder text. It returns false and
    // emits no signal.
    if (path.empty()) {
        mCurrentPath.clear();
        if (SmartComponent* selector = mSelector.Get())
            selector->SetText(kNoFileText);
        return false;
    }
    const fs::path file = ToPath(path);
    boost::system::error_code error;
    // A path that is missing or of the wrong kind is refused before any state changes, so the
    // previous file and its text remain.
    if (!fs::exists(file, error))
        return false;
    const bool folder = fs::is_directory(file, error);
    if ((mSettings.mMode == 1 && !folder) || (mSettings.mMode == 0 && folder) ||
        (mSettings.mMode != 0 && mSettings.mMode != 1))
        return false;
    mCurrentPath = PathToUtf8(file);
    const LifeWatch self = SmartComponent::GetLifeWatch();
    if (SmartComponent* selector = mSelector.Get()) {
        selector->SetText(PathToUtf8(file.filename()));
        // Still true, because the path had been accepted before the navigator went away.
        if (!self.IsAlive())
            return true;
    }
    // Handlers receive a reference, so they are given a local copy: one that selects another file
    // or destroys the navigator would otherwise alter the text it is reading.
    const std::string changed = mCurrentPath;
    mFileChanged(changed);
    if (self.IsAlive())
        mFileChangedVoid();
    return true;
}

// Moves by step among the entries of the current folder, wrapping at both ends. The folder is read
// afresh on each call, so files added or removed since the last step are taken into account.
bool FileNavigator::SelectNextFile(int step)
{
    if (mCurrentPath.empty() || (mSettings.mMode != 0 && mSettings.mMode != 1))
        return false;
    const fs::path current = ToPath(mCurrentPath);
    const fs::path folder = current.parent_path();
    boost::system::error_code error;
    if (!fs::is_directory(folder, error))
        return false;

    // The extension is looked up as plain text inside the wildcard, both in lower case: with
    // "*.wav;*.aif", "Kick.WAV" is kept because ".wav" occurs in it. The part of the pattern
    // before the extension is not compared.
    const std::string wildcard = Lower(mSettings.mWildcard);
    std::vector<fs::path> candidates;
    try {
        for (fs::directory_iterator entry(folder), end; entry != end; ++entry) {
            boost::system::error_code kindError;
            const bool isFolder = fs::is_directory(entry->path(), kindError);
            if (mSettings.mMode == 1) {
                if (isFolder)
                    candidates.push_back(entry->path());
            } else if (!isFolder && wildcard.find(Lower(PathToUtf8(entry->path().extension()))) != std::string::npos) {
                candidates.push_back(entry->path());
            }
        }
    } catch (const std::exception& exception) {
        // The iterator throws when the folder cannot be read. The entries gathered up to then are
        // still used.
        NV_LOG_LOC("gui", kLogError, "an error occured while trying to iter through the path: ", PathToUtf8(folder),
                   " (", exception.what(), ")");
    }
    if (candidates.empty())
        return false;
    // The system's listing order is arbitrary: stepping follows the names.
    std::sort(candidates.begin(), candidates.end());
    const auto found = std::find(candidates.begin(), candidates.end(), current);
    // Signed, because the index can be negative until it is wrapped.
    const int64_t count = static_cast<int64_t>(candidates.size());
    // With three candidates, stepping back from 0 gives -1, raised to 2, the last; stepping on
    // from 2 gives 3, and 3 % 3 is 0, the first. A current file no longer in the list counts as
    // -1, so a step of 1 lands on the first.
    int64_t index = (found == candidates.end() ? -1 : found - candidates.begin()) + step;
    while (index < 0)
        index += count;
    // The signals are emitted as for a chosen file, but the parameter is not written: the parent
    // folder is still the same.
    return SetCurrentFile(PathToUtf8(candidates[static_cast<size_t>(index % count)]));
}

// Only the starting place of the next chooser follows the parameter; the current file and the
// displayed name do not change. An empty value keeps the earlier place, such as the one found from
// the default paths.
void FileNavigator::UpdateViewFromModel(int32_t paramId)
{
    if (paramId == -1 || !IsBound())
        return;
    IParameterController& controller = GetParameterController(-1);
    if (!controller.IsData())
        return;
    const std::string folder = controller.GetValueString();
    if (!folder.empty())
        mSettings.mStartLocation = Platform::ToNativeSeparators(folder);
}

} // namespace Norvane::JuceNorvaneLib
