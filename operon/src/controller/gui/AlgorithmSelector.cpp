/*
 * Lets the user pick an operator routing from XML files and sends it to the synth as a small bit
 * matrix. ReloadAlgorithmList rebuilds the shared entry list from the factory and user folders,
 * and the menu, the step buttons or the number parameter choose a position in it. All of them end
 * in LoadAlgorithm, which writes the data parameter only after the file has been read in full. The
 * folders must be set before UpdateAfterChildrenLoading, which throws when the factory folder
 * yields no entry.
 */
#include "AlgorithmSelector.h"

#include "OperonParams.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/AColour.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/LocalPresetComboboxBrowser.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace Norvane::Operon {

using JuceNorvaneLib::Button;
using JuceNorvaneLib::DataBlock;

namespace {

namespace fs = std::filesystem;

// The id of a "dest" or "src": leading white space skipped, an optional
// sign, digits up to the first other character; no digit or a value outside
// the 32-bit range throws (std::invalid_argument, std::out_of_range).
int ReadId(const rapidxml::xml_attribute<char>* attribute)
{
    // Copied with its explicit size, since a rapidxml value need not end in a zero.
    return std::stoi(std::string(attribute->value(), attribute->value_size()));
}

} // namespace

// Packs the connections into bits, six sources for each of the seven destinations, 42 in all. A
// missing id sets the flag and gives an empty matrix; an unreadable or out-of-range id throws. A
// half-filled matrix is not returned in either case.
AlgorithmMatrix MatrixFromDocument(const UI::XmlNode* root, bool& missingId)
{
    missingId = false;
    // Zeroed, so a pair the document does not list stays unconnected.
    AlgorithmMatrix matrix{};
    for (const UI::XmlNode* dest = root->first_node("dest"); dest; dest = dest->next_sibling("dest")) {
        const auto* destId = dest->first_attribute("id");
        if (!destId) {
            missingId = true;
            return {};
        }
        const int d = ReadId(destId);
        // Destinations start at 0 and sources at 1, hence the different lower bounds and the s - 1
        // below. Without these checks the bit index could leave the matrix.
        if (d < 0 || d > kAlgorithmOperators)
            throw std::out_of_range("dest id " + std::to_string(d) + " outside 0..6");
        for (const UI::XmlNode* src = dest->first_node("src"); src; src = src->next_sibling("src")) {
            const auto* srcId = src->first_attribute("id");
            if (!srcId) {
                missingId = true;
                return {};
            }
            const int s = ReadId(srcId);
            if (s < 1 || s > kAlgorithmOperators)
                throw std::out_of_range("src id " + std::to_string(s) + " outside 1..6");
            // Destination 2 with source 3 gives 2 * 6 + 2 = 14, which is bit 6 of byte 1. A pair
            // listed twice sets the same bit again.
            const int bit = d * kAlgorithmOperators + (s - 1);
            matrix[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    return matrix;
}

// Turns failures in reading and parsing into a status, so LoadAlgorithm needs no handler of its
// own. The matrix is meaningful only with kOk.
AlgorithmFileResult ReadAlgorithmFile(const std::string& path)
{
    AlgorithmFileResult result;
    std::error_code error;
    // With an error code, a missing or unreachable path gives false and does not throw.
    if (!fs::is_regular_file(fs::path(path), error)) {
        result.mStatus = AlgorithmFileResult::Status::kNotAFile;
        return result;
    }
    try {
        // This overload throws, which the handler below catches. The size is checked before the
        // file is read into memory.
        const uintmax_t size = fs::file_size(fs::path(path));
        if (size > kMaxAlgorithmFileBytes)
            throw std::length_error("file of " + std::to_string(size) + " bytes, more than " +
                                    std::to_string(kMaxAlgorithmFileBytes));
        rapidxml::xml_document<char> document;
        // rapidxml nodes point into the parsed text, so it has to live until the matrix is built.
        std::string text;
        const UI::XmlNode* root = nullptr;
        if (ReadFileToString(path, document, text, false))
            root = document.first_node("rootnode");
        // Reached both when the file could not be read and when it has no "rootnode".
        if (!root) {
            result.mStatus = AlgorithmFileResult::Status::kNoRoot;
            return result;
        }
        bool missingId = false;
        result.mMatrix = MatrixFromDocument(root, missingId);
        result.mStatus = missingId ? AlgorithmFileResult::Status::kMissingId : AlgorithmFileResult::Status::kOk;
    } catch (const std::exception& e) {
        // Drops whatever was filled in before the exception, so an error carries no matrix.
        result = {};
        result.mStatus = AlgorithmFileResult::Status::kError;
        result.mMessage = e.what();
    } catch (...) {
        // Leaves the message empty, which LoadAlgorithm tests before it logs.
        result = {};
        result.mStatus = AlgorithmFileResult::Status::kError;
    }
    return result;
}

// Gives the names without extension, in whatever order the directory yields them;
// ReloadAlgorithmList does the sorting. Subfolders are not entered, and the extension has to match
// in case too.
std::vector<std::string> ListAlgorithmNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    const std::string extension = std::string(".") + kAlgorithmExtension;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the loop
    // with the names found so far.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        // Kept apart from the loop's own error, so an entry whose type cannot be read is skipped
        // and does not end the listing.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const fs::path& file = it->path();
        if (file.extension().string() != extension)
            continue;
        names.push_back(file.stem().string());
    }
    return names;
}

// ------------------------------------------------------------ AlgorithmSelector

AlgorithmSelector::AlgorithmSelector(const std::string& name, UI::IParameterControllerGenerator* generator,
                                     const std::vector<uint32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), ISmartComponentListener(name)
{
    // Guards the two accesses below. Any further ids go to the base class but are not used here.
    if (ids.size() < 2)
        NV_THROW("[Algorithm Selector] " + name + " needs the algorithm number and data parameters, got " +
                 std::to_string(ids.size()));
    mNumberId = ids[0];
    mDataId = ids[1];
}

AlgorithmSelector::~AlgorithmSelector()
{
    // Comes before the rest of the teardown, as a menu callback guarded by this object's life
    // token may still be pending.
    EndLife();
    // A button can outlive the selector and must not keep a listener that is gone; one that went
    // first has a null pointer and is passed over.
    for (const JuceNorvaneLib::WatchedPointer<UI::SmartComponent>* button :
         {&mListButton, &mPreviousButton, &mNextButton})
        if (UI::SmartComponent* component = button->Get())
            component->RemoveListener(this);
}

AlgorithmSelector* AlgorithmSelector::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    const UI::ParametersAttributes attributes(node, name, builder.GetContext());
    std::vector<uint32_t> ids = ParamIdList(attributes);
    // Held by a unique_ptr so that an exception below frees it; at the end ownership passes to the
    // caller.
    auto selector = std::make_unique<AlgorithmSelector>(name, &builder, ids);
    Resources& resources = Resources::GetInstance();
    // Without a resources folder or a data root there is no such folder: a
    // relative path would read the working folder instead.
    const std::string resourcesFolder = resources.GetResourcesFolder();
    selector->SetAlgorithmFolders(resourcesFolder.empty() ? std::string() : resourcesFolder + "algorithms/Factory",
                                  resources.GetProgramDataFolder().empty()
                                      ? std::string()
                                      : resources.GetProductDataFolder() + "algorithms/User");
    return selector.release();
}

void AlgorithmSelector::SetAlgorithmFolders(const std::string& factoryFolder, const std::string& userFolder)
{
    mFactoryFolder = factoryFolder;
    mUserFolder = userFolder;
}

Button* AlgorithmSelector::GetListButton() const
{
    return dynamic_cast<Button*>(mListButton.Get());
}

void AlgorithmSelector::UpdateAfterChildrenLoading()
{
    // ShowMenu multiplies this by the height at that time, so rows are about 52 high at the
    // present height and follow later resizing. With no height yet, rows are as high as the
    // component.
    mMenuItemScale = getHeight() > 0 ? 52.0f / static_cast<float>(getHeight()) : 1.0f;
    const std::string name = getName().toStdString();
    const std::pair<JuceNorvaneLib::WatchedPointer<UI::SmartComponent>*, const char*> buttons[] = {
        {&mListButton, kListButton}, {&mPreviousButton, kPreviousButton}, {&mNextButton, kNextButton}};
    for (const auto& [field, suffix] : buttons) {
        // A button that is absent or of another type gives null, which is allowed: without the
        // list button, Step goes through the number parameter.
        auto* button = dynamic_cast<Button*>(GetChildComponent(name + suffix, true, 0));
        *field = JuceNorvaneLib::WatchedPointer<UI::SmartComponent>(button);
        if (button)
            button->AddListener(this);
    }
    if (!ReloadAlgorithmList())
        NV_THROW("Failed to load algorithm");
    // Filling the list selects nothing, so no entry counts as current until one is loaded.
    mCurrentName.clear();
    mCurrentIndex = -1;
}

void AlgorithmSelector::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
}

void AlgorithmSelector::AddAlgorithmEntry(const std::string& name, bool user)
{
    mEntries.push_back({name, user});
}

// Reads the list from disk again. The factory folder is required and the user folder optional; on
// false the list is empty. Positions held from before may not fit the new list.
bool AlgorithmSelector::ReloadAlgorithmList()
{
    mEntries.clear();
    std::error_code error;
    if (mFactoryFolder.empty() || !fs::is_directory(fs::path(mFactoryFolder), error))
        return false;
    for (const std::string& name : ListAlgorithmNames(mFactoryFolder))
        AddAlgorithmEntry(name, false);
    if (mEntries.empty())
        return false;
    if (!mUserFolder.empty() && fs::is_directory(fs::path(mUserFolder), error))
        for (const std::string& name : ListAlgorithmNames(mUserFolder))
            AddAlgorithmEntry(name, true);
    // Factory entries come first, so user files do not shift their positions. Names compare by
    // character code, capitals before small letters, and the same name in both folders gives two
    // entries.
    std::stable_sort(mEntries.begin(), mEntries.end(), [](const AlgorithmEntry& a, const AlgorithmEntry& b) {
        if (a.mUser != b.mUser)
            return !a.mUser;
        return a.mName < b.mName;
    });
    return true;
}

// The index is only remembered as the current position; the file is found by the entry's name and
// folder. If the folder is gone, nothing changes.
void AlgorithmSelector::LoadAlgorithm(const AlgorithmEntry& entry, int index)
{
    const std::string folder = entry.mUser ? mUserFolder : mFactoryFolder;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(fs::path(folder), error))
        return;
    const std::string path = (fs::path(folder) / (entry.mName + "." + kAlgorithmExtension)).string();
    const AlgorithmFileResult result = ReadAlgorithmFile(path);
    // No failure touches the data parameter. A path that is no file, or a read error, also clears
    // the current name and index, while a missing root or id keeps the previous selection.
    switch (result.mStatus) {
    case AlgorithmFileResult::Status::kNotAFile:
        NV_LOG_LOC("description", kLogError, "[XML] Error on parse algorithm file ", path);
        mCurrentName.clear();
        mCurrentIndex = -1;
        return;
    case AlgorithmFileResult::Status::kNoRoot:
        NV_LOG_LOC("midi", kLogError, " Error on opening XML file : algorithm = ", path);
        return;
    case AlgorithmFileResult::Status::kMissingId:
        return;
    case AlgorithmFileResult::Status::kError:
        if (result.mMessage.empty())
            NV_LOG_LOC("description", kLogError, "[XML] Error on parse algorithm file ", path);
        else
            NV_LOG_LOC("description", kLogError, "[XML] Error on parse algorithm file ", path, " : ", result.mMessage);
        mCurrentName.clear();
        mCurrentIndex = -1;
        return;
    case AlgorithmFileResult::Status::kOk:
        break;
    }
    GetParameterController(static_cast<int32_t>(mDataId))
        .SetData(DataBlock{result.mMatrix.data(), static_cast<int32_t>(result.mMatrix.size())}, false);
    mCurrentName = entry.mName;
    if (Button* list = GetListButton()) {
        list->SetText(entry.mName);
        list->repaint();
    }
    // Step counts from this position, so it is set only once the load has succeeded.
    mCurrentIndex = index;
}

void AlgorithmSelector::UpdateViewFromModel(int32_t paramId)
{
    // Only the number parameter selects a file; a change of the data parameter leaves the shown
    // name alone.
    if (static_cast<uint32_t>(paramId) != mNumberId)
        return;
    const int k = GetParameterController(static_cast<int32_t>(mNumberId)).GetItemIndex();
    // Uses the list as last loaded. An index outside it is ignored.
    if (k >= 0 && static_cast<size_t>(k) < mEntries.size()) {
        // A copy, so the reference LoadAlgorithm works on stays valid even if the list is rebuilt
        // meanwhile.
        const AlgorithmEntry entry = mEntries[static_cast<size_t>(k)];
        LoadAlgorithm(entry, k);
    }
}

void AlgorithmSelector::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    // Without this a null component would match a button that is absent, whose pointer is null
    // too.
    if (!component)
        return;
    if (mListButton.Get() == component)
        ShowMenu();
    else if (mPreviousButton.Get() == component)
        StepPrevious();
    else if (mNextButton.Get() == component)
        StepNext();
}

// Forgets a button that is going away, so the destructor does not call RemoveListener on it.
void AlgorithmSelector::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (JuceNorvaneLib::WatchedPointer<UI::SmartComponent>* button : {&mListButton, &mPreviousButton, &mNextButton})
        if (button->PointsTo(component))
            button->Reset();
}

// With a list button it steps through the files and loads one directly; without it, it moves the
// number parameter.
void AlgorithmSelector::Step(int direction)
{
    if (GetListButton()) {
        ReloadAlgorithmList();
        const int count = static_cast<int>(mEntries.size());
        if (count == 0)
            return;
        // The remainder takes the sign of its left side in C++, so count is added and the
        // remainder taken again: with 5 entries, stepping back from 0 gives -1, then 4.
        const int index = ((mCurrentIndex + direction) % count + count) % count;
        const AlgorithmEntry entry = mEntries[static_cast<size_t>(index)];
        LoadAlgorithm(entry, index);
        return;
    }
    JuceNorvaneLib::IParameterController& number = GetParameterController(static_cast<int32_t>(mNumberId));
    const int a = number.GetItemIndex();
    const int b = number.GetItemCount();
    // Sends the wrapped index divided by the item count: of 8 items, one back from 0 is (0 + 7) %
    // 8 = 7, sent as 0.875. No items give 0 and no division.
    const float value =
        b <= 0 ? 0.0f : static_cast<float>(((a + (direction < 0 ? b - 1 : 1)) % b + b) % b) / static_cast<float>(b);
    SetParamValue(static_cast<int32_t>(mNumberId), value, true);
}

void AlgorithmSelector::ShowMenu()
{
    Button* list = GetListButton();
    if (!list)
        return;
    ReloadAlgorithmList();
    // Shared because the callback holds it too, which keeps the menu alive after this method
    // returns.
    auto menu = std::make_shared<JuceNorvaneLib::LocalPresetPopupMenu>();
    menu->mMenu.setLookAndFeel(&list->getLookAndFeel());
    menu->mFont = list->GetFont();
    menu->mTextColour = list->mTextColour;
    const JuceNorvaneLib::AColour& colours = JuceNorvaneLib::AColour::GetInstance();
    menu->mHighlightedBackgroundColour = colours.GetColour("popupmenu-active-bg");
    menu->mHighlightedTextColour = colours.GetColour("popupmenu-active-text");
    menu->mItemHeight = std::max(1, static_cast<int>(static_cast<float>(getHeight()) * mMenuItemScale));
    menu->mItemWidth = std::max(1, list->getWidth());
    // Item ids are the position plus 1, because JUCE reports 0 for a menu closed without a choice.
    const size_t count = mEntries.size();
    // Rows are not offered for deletion: nothing here removes a file.
    for (size_t i = 0; i < count; ++i)
        menu->AddItem(static_cast<int>(i) + 1, mEntries[i].mName, false, false);
    if (menu->mMenu.getNumItems() > 0)
        menu->mMenu.addSeparator();
    menu->mMenu.addColouredItem(static_cast<int>(count) + 1, kSaveAsText, juce::Colours::black, true);
    const juce::PopupMenu::Options options =
        juce::PopupMenu::Options().withTargetComponent(list).withStandardItemHeight(menu->mItemHeight);
    // The count goes along with the callback, so the choice is judged by the rows that were on
    // show.
    JuceNorvaneLib::GetPresenter().ShowMenu(
        menu->mMenu, options, GetLifeToken().Guard([this, menu, count](int choice) { OnMenuChoice(choice, count); }));
}

void AlgorithmSelector::OnMenuChoice(int choice, size_t entryCount)
{
    ReloadAlgorithmList();
    if (choice < 1 || static_cast<size_t>(choice) > entryCount)
        return;
    const size_t position = static_cast<size_t>(choice) - 1;
    // The list was read again and may have shrunk: with 4 rows shown and 2 files left, choice 3 is
    // position 2 and is dropped.
    if (position >= mEntries.size())
        return;
    const AlgorithmEntry entry = mEntries[position];
    LoadAlgorithm(entry, static_cast<int>(position));
}

} // namespace Norvane::Operon
