/*
 * Lets the user pick, delete and save velocity curves kept as small XML files in a factory and a
 * user folder. A click on the list button reads both folders, builds one popup row per curve and
 * shows the menu; the chosen id comes back to MenuAnswered, which loads a curve, deletes one or
 * opens the save dialog. Row ids are one-based positions in the list, so the names, the user flags
 * and the rows must keep the same order. Menu and dialog are owned by the editor and are released
 * through asynchronous calls, after their own callbacks have returned.
 */
#include "widgets/vestrin1/BrowsableVelocityEditor.h"

#include "DeclarativeUI/UIBuilder.h"
#include "dialogs/OkCancelDialog.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"
#include "widgets/vestrin1/DeprecatedVelocityCurveEditor.h"

#include "AFont.h"
#include "CException.h"
#include "CLog.h"
#include "Params/XmlDocument.h"
#include "Resources.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

// ------------------------------------------------------------------ files

namespace VelocityCurveFiles {

// FindFile fills in the part in front of the relative path, so the two are joined without a
// separator. An empty result means that the folder was not found, and callers test for that.
std::string FactoryFolder()
{
    const std::string relative = "resources/vel_profiles/Factory";
    std::string folder;
    if (!Resources::GetInstance().FindFile(relative, folder, false))
        return {};
    return folder + relative;
}

std::string UserFolder()
{
    // Without a data root nothing is written anywhere.
    Resources& resources = Resources::GetInstance();
    if (resources.GetProgramDataFolder().empty())
        return {};
    return resources.GetProductDataFolder() + "vel_profiles/User";
}

// Keeps a name usable as a single file name directly inside a folder: "Soft 2" passes, while "a/b"
// and ".." are refused. A NUL is refused because it would end the path early in system calls.
// Loading, saving and deleting all check this before they build a path.
bool IsValidName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Returns names without the extension, in whatever order the file system delivers them. The
// error_code overloads make a missing or unreadable folder give an empty or shorter list rather
// than an exception from the file system calls.
std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == kExtension)
            names.push_back(it->path().stem().string());
    return names;
}

// Returns at least one point, with both coordinates within 0 to 1, or throws. Points keep the
// order of the file; they are not sorted here.
std::vector<std::pair<float, float>> Read(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        NV_THROW("Velocity curve file not found: " + path);
    // The size is checked before anything is loaded, so an oversized file never reaches memory.
    const uintmax_t size = fs::file_size(path, error);
    if (error || size == 0 || size > kMaxFileBytes)
        NV_THROW("Velocity curve file empty or larger than " + std::to_string(kMaxFileBytes) + " bytes: " + path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string buffer = text.str();
    rapidxml::xml_document<char> document;
    try {
        // rapidxml parses in place: it writes into the buffer, and the nodes point into it. The
        // buffer therefore has to be a modifiable, zero-terminated copy that lives as long as the
        // document is used.
        document.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error& e) {
        NV_THROW(std::string("Velocity curve file malformed (") + e.what() + "): " + path);
    }
    const rapidxml::xml_node<char>* root = document.first_node("rootnode");
    if (!root)
        NV_THROW("Velocity curve file without rootnode: " + path);
    std::vector<std::pair<float, float>> points;
    for (const rapidxml::xml_node<char>* point = root->first_node("velocity-curve-point"); point;
         point = point->next_sibling("velocity-curve-point")) {
        const rapidxml::xml_attribute<char>* x = point->first_attribute("x");
        const rapidxml::xml_attribute<char>* y = point->first_attribute("y");
        if (!x || !y)
            NV_THROW("Velocity curve point without x or y: " + path);
        try {
            // Out-of-range numbers are pulled to the nearest limit, so x="1.7" becomes 1.0. Text
            // without a leading number, or a number too large for a float, makes stof throw and
            // rejects the whole file.
            points.emplace_back(std::clamp(std::stof(x->value()), 0.0f, 1.0f),
                                std::clamp(std::stof(y->value()), 0.0f, 1.0f));
        } catch (const std::exception&) {
            NV_THROW("Velocity curve point is not a number: " + path);
        }
        // stof accepts "nan", and clamp passes it through because its comparisons are false. NaN
        // is the one value that differs from itself, which is what this test relies on.
        if (points.back().first != points.back().first || points.back().second != points.back().second)
            NV_THROW("Velocity curve point is not a number: " + path);
    }
    if (points.empty())
        NV_THROW("Velocity curve file without points: " + path);
    return points;
}

// Reports failure through the log and the return value. Coordinates are written with six decimals,
// so 0.5 becomes "0.500000", and finer differences are lost on the way through a file.
bool Write(const std::string& path, const std::vector<std::pair<float, float>>& points)
{
    XmlTools::Document document;
    XmlTools::Element* root = XmlTools::CreateDocument(&document);
    if (!root) {
        NV_LOG_LOC("midi", kLogError, " Error on opening XML document.");
        return false;
    }
    for (const auto& [x, y] : points) {
        XmlTools::Element* point = XmlTools::AddChildNode(document, "velocity-curve-point", root);
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(x));
        XmlTools::AddAttribute(document, point, "x", text);
        std::snprintf(text, sizeof text, "%f", static_cast<double>(y));
        XmlTools::AddAttribute(document, point, "y", text);
    }
    if (!XmlTools::SaveDocumentToFile(path, &document)) {
        NV_LOG_LOC("midi", kLogError, " Failed to save midi config pref on file ", path);
        return false;
    }
    return true;
}

} // namespace VelocityCurveFiles

// ------------------------------------------------------------------ rows and menu

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& name, bool user, VelocityCurvePopupMenu& owner)
    : SmartComponent(name), mGlyphFont(AFont::GetInstance().GetTypeface("Norvane.ttf")), mUser(user), mOwner(owner)
{
    SetText(name);
}

// Only records that the press fell on the right edge of a user row; the deletion waits until the
// menu answers with the row's id. In a row 200 wide, the rounded x has to exceed 186.
void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& event)
{
    if (mUser && juce::roundToInt(event.position.x) > 0.93 * getWidth())
        mOwner.mDeleteRequested = true;
}

void VelocityCurvePopupItem::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const bool over = isMouseOver(true);
    const bool highlighted = mCurrent || over;
    // A current row that is not under the mouse gets a brighter shade, which keeps it distinct
    // from the hovered one. A fully transparent hover colour turns both fills off.
    if (mHoverBackground.getAlpha() > 0 && (over || mCurrent))
        g.fillAll(mCurrent && !over ? mHoverBackground.brighter(0.2f) : mHoverBackground);
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(highlighted ? mHighlightTextColour : mTextColour);
    g.setFont(juce::Font(0.55f * static_cast<float>(h)));
    g.drawText(getName(), static_cast<int>(0.09 * w), 0, static_cast<int>(0.9 * w), h,
               juce::Justification::centredLeft, true);
    if (mUser) {
        g.setFont(mGlyphFont.withHeight(0.7f * static_cast<float>(h)));
        g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)), static_cast<int>(0.9 * w), 0,
                   static_cast<int>(0.1 * w), h, juce::Justification::centred, false);
    }
}

// The menu refers to the row components without owning them, so it is emptied before the rows are
// destroyed.
VelocityCurvePopupMenu::~VelocityCurvePopupMenu()
{
    mMenu = juce::PopupMenu();
    mItems.clear();
}

// The menu's background colour serves as the hover fill of the row. Without a visible fill, the
// row is not asked to repaint on mouse activity.
void VelocityCurvePopupMenu::ApplyItemLook(VelocityCurvePopupItem& item)
{
    item.mTextColour = mTextColour;
    item.mHoverBackground = mBackgroundColour;
    item.mHighlightTextColour = mHighlightTextColour;
    item.setRepaintsOnMouseActivity(mBackgroundColour.getAlpha() != 0);
}

// Ids start at 1 because JUCE uses 0 for a dismissed menu; lower ids are ignored. Row size and
// colours are read here, so the owner has to set them before adding rows.
void VelocityCurvePopupMenu::AddItem(int id, const std::string& name, bool user, bool current)
{
    if (id < 1)
        return;
    const size_t at = static_cast<size_t>(id - 1);
    // Growing to a higher id leaves empty slots in between. RebuildMenu dereferences every slot,
    // so ids have to be filled without gaps before it runs.
    if (mItems.size() <= at)
        mItems.resize(at + 1);
    mItems[at] = std::make_unique<VelocityCurvePopupItem>(name, user, *this);
    VelocityCurvePopupItem& item = *mItems[at];
    item.mCurrent = current;
    item.setSize(mItemWidth, mItemHeight);
    ApplyItemLook(item);
    mMenu.addCustomItem(id, item, mItemWidth, mItemHeight, true);
}

// Numbers the rows afresh from their position. After the second of four rows is erased, the former
// rows 3 and 4 answer with 2 and 3. It starts from an empty menu, so entries added earlier by
// AddItem do not appear twice.
void VelocityCurvePopupMenu::RebuildMenu()
{
    mMenu = juce::PopupMenu();
    mMenu.addSectionHeader(kHeader);
    for (size_t i = 0; i < mItems.size(); ++i)
        mMenu.addCustomItem(static_cast<int>(i) + 1, *mItems[i], mItemWidth, mItemHeight, true);
    mMenu.addSeparator();
    mMenu.addItem(GetSaveAsId(), "Save As", true);
}

// Returns true only when the file is gone and its row is erased. In every other case, such as id
// 0, a factory row or a failed removal, the rows stay unchanged. Ids behind the erased row shift
// down by one, so the menu must be rebuilt before it is shown again.
bool VelocityCurvePopupMenu::DeleteUserCurve(int id)
{
    if (id < 1 || static_cast<size_t>(id) > mItems.size() || !mItems[static_cast<size_t>(id - 1)] ||
        !mItems[static_cast<size_t>(id - 1)]->IsUser())
        return false;
    const std::string name = mItems[static_cast<size_t>(id - 1)]->getName().toStdString();
    // Only the listed file of the user folder, never a file of that name elsewhere.
    const std::string folder = VelocityCurveFiles::UserFolder();
    if (!VelocityCurveFiles::IsValidName(name) || folder.empty())
        return false;
    const fs::path path = fs::path(folder) / (name + VelocityCurveFiles::kExtension);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        NV_LOG_LOC("gui", kLogWarning, "Velocity curve to delete not found: ", path.string());
        return false;
    }
    if (!fs::remove(path, error)) {
        NV_LOG_LOC("gui", kLogError, "Velocity curve not deleted: ", path.string(), " : ", error.message());
        return false;
    }
    mItems.erase(mItems.begin() + (id - 1));
    return true;
}

// ------------------------------------------------------------------ editor

BrowsableVelocityEditor* BrowsableVelocityEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // The unique_ptr frees the editor if reading an attribute throws; on success, ownership passes
    // to the caller as a raw pointer.
    auto editor = std::make_unique<BrowsableVelocityEditor>(name);
    editor->mBrowserTextColour = reader.Colour("browser-text-color", editor->mBrowserTextColour);
    editor->mBrowserHoverColour = reader.Colour("browser-hover-color", editor->mBrowserHoverColour);
    return editor.release();
}

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name)
{
}

// The listener is removed first so that the button keeps no pointer to this editor. Dialog and
// menu go next, while the members their callbacks use still exist.
BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    if (mListButton)
        mListButton->RemoveListener(this);
    mSaveDialog.reset();
    mMenu.reset();
    EndLife();
}

// Has to run once the children exist, since it finds them by names built from its own: an editor
// named "Vel" needs "Vel Editor" and "Vel List Button". A child of the wrong type counts as
// missing, because the cast then gives null.
void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    mVelocityEditor = dynamic_cast<DeprecatedVelocityCurveEditor*>(GetChildComponent(name + " Editor", false, 0));
    mListButton = dynamic_cast<Button*>(GetChildComponent(name + " List Button", false, 0));
    if (!mVelocityEditor || !mListButton)
        NV_THROW("browsablevelocityeditor " + name + " needs the children \"" + name + " Editor\" (velocitycurveeditor) and \"" +
                 name + " List Button\" (a button)");
    mListButton->AddListener(this);
    RefreshCurveList();
    mCurrentCurveName.clear();
    // Ties the row height to the editor's height at load time: 52 pixels at that size, then in
    // proportion. Loaded at a height of 208, the factor is 0.25, and a later height of 416 gives
    // rows of 104. The max avoids a division by zero.
    mItemHeightFactor = 52.0f / static_cast<float>(std::max(getHeight(), 1));
}

void BrowsableVelocityEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component && component == mListButton)
        OpenMenu();
}

// Fills two parallel lists, factory curves first. With three factory and two user curves, indices
// 0 to 2 are factory and 3 to 4 are user, which makes their menu ids 1 to 5. Without a factory
// folder both lists stay empty.
void BrowsableVelocityEditor::RefreshCurveList()
{
    mCurveNames.clear();
    mUserFlags.clear();
    const std::string factory = VelocityCurveFiles::FactoryFolder();
    if (factory.empty())
        return;
    for (const std::string& name : VelocityCurveFiles::List(factory)) {
        mCurveNames.push_back(name);
        mUserFlags.push_back(false);
    }
    for (const std::string& name : VelocityCurveFiles::List(VelocityCurveFiles::UserFolder())) {
        mCurveNames.push_back(name);
        mUserFlags.push_back(true);
    }
}

void BrowsableVelocityEditor::OpenMenu()
{
    if (!mVelocityEditor || !mListButton)
        return;
    // The folders are read again at each opening, so curves saved or removed since the last one
    // are taken into account.
    RefreshCurveList();
    mMenu = std::make_unique<VelocityCurvePopupMenu>();
    mMenu->mBackgroundColour = mBrowserHoverColour;
    mMenu->mHighlightTextColour = mBrowserTextColour;
    mMenu->mItemHeight = std::max(static_cast<int>(static_cast<float>(getHeight()) * mItemHeightFactor), 1);
    mMenu->mItemWidth = std::max(mListButton->getWidth(), 160);
    // A row is marked current only while the loaded curve is unedited; after a change by the user
    // no row matches the shown points any more.
    for (size_t i = 0; i < mCurveNames.size(); ++i)
        mMenu->AddItem(static_cast<int>(i) + 1, mCurveNames[i], mUserFlags[i],
                       !mVelocityEditor->IsCurveChanged() && static_cast<int>(i) == mSelectedIndex);
    mMenu->RebuildMenu();
    ShowMenu();
}

void BrowsableVelocityEditor::ShowMenu()
{
    juce::PopupMenu::Options options;
    if (mListButton)
        options = options.withTargetComponent(mListButton);
    // The callback holds a raw pointer to this editor and runs after this method has returned, so
    // it is wrapped by the life token.
    GetPresenter().ShowMenu(mMenu->GetMenu(), options, GetLifeToken().Guard([this](int id) { MenuAnswered(id); }));
}

void BrowsableVelocityEditor::MenuAnswered(int id)
{
    // An answer can find the menu already released, and there is nothing left to act on then.
    if (!mMenu)
        return;
    if (mMenu->mDeleteRequested) {
        // The delete mark of a user row: remove it and show the menu again.
        mMenu->DeleteUserCurve(id);
        // The flag is cleared whether or not a file was removed; otherwise the next plain choice
        // would be taken as a deletion.
        mMenu->mDeleteRequested = false;
        mMenu->RebuildMenu();
        ShowMenu();
        return;
    }
    const int saveAs = mMenu->GetSaveAsId();
    // Deleting erases a row from the menu but not from the name lists. Reading the folders again
    // brings the lists back in step with the rows before the id is used as an index.
    RefreshCurveList();
    // A dismissed menu answers 0, which matches neither branch, so only the release of the menu
    // follows.
    if (id == saveAs) {
        OpenSaveDialog();
    } else if (id >= 1 && id < saveAs && static_cast<size_t>(id) <= mCurveNames.size()) {
        const size_t index = static_cast<size_t>(id - 1);
        LoadProfile(mCurveNames[index], mUserFlags[index], id - 1);
    }
    // The rows die with the menu once it has answered.
    juce::MessageManager::callAsync(GetLifeToken().Guard([this] { mMenu.reset(); }));
}

// The early returns leave the current selection untouched, whereas a file that fails to read
// clears it. Since Read throws before SetPoints is called, the points on screen survive a bad
// file.
void BrowsableVelocityEditor::LoadProfile(const std::string& name, bool user, int index)
{
    if (!mVelocityEditor || !VelocityCurveFiles::IsValidName(name))
        return;
    const std::string folder = user ? VelocityCurveFiles::UserFolder() : VelocityCurveFiles::FactoryFolder();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return;
    const std::string path = (fs::path(folder) / (name + VelocityCurveFiles::kExtension)).string();
    try {
        mVelocityEditor->SetPoints(VelocityCurveFiles::Read(path));
        // Comes after SetPoints so that the freshly loaded curve counts as unedited, which
        // OpenMenu requires for marking its row.
        mVelocityEditor->SetCurveChanged(false);
        mCurrentCurveName = name;
        mSelectedIndex = index;
    } catch (const std::exception& e) {
        NV_LOG_LOC("description", kLogError, "[XML] Error on parse midi config file ", path, " : ", e.what());
        mCurrentCurveName.clear();
        mSelectedIndex = -1;
    }
}

// The name field starts with the last loaded curve's name, or empty if there is none.
void BrowsableVelocityEditor::OpenSaveDialog()
{
    mSaveDialog = std::make_unique<OkCancelDialog>(
        "Save current velocity curve", "Please choose a new name \nfor this velocity curve",
        // The dialog is owned here: it never outlives this editor.
        [this](NorvaneDialog* dialog) { return SaveVelocityCurveFile(dialog); });
    mSaveDialog->setSize(300, 130);
    mSaveDialog->SetDescription("Please choose a new name \nfor this velocity curve", 50);
    mSaveDialog->AddTextEditor("velcurve", "", mCurrentCurveName, {});
    mSaveDialog->ShowModal(GetLifeToken().Guard([this](int) {
        // The dialog is still running this callback, so its destruction is put off to a later
        // message.
        juce::MessageManager::callAsync(GetLifeToken().Guard([this] { mSaveDialog.reset(); }));
    }));
}

// Serves as the dialog's confirm callback and returns whether the file was written. An empty
// attribute falls back to the text of the first editor field; a name still empty after that fails
// the validity check.
bool BrowsableVelocityEditor::SaveVelocityCurveFile(NorvaneDialog* dialog)
{
    if (!dialog || !mVelocityEditor)
        return false;
    const std::string folder = VelocityCurveFiles::UserFolder();
    std::string name = dialog->GetAttributeValue("velcurve");
    if (name.empty())
        if (juce::TextEditor* editor = dialog->GetEditor(0))
            name = editor->getText().toStdString();
    // Declared outside the try block so that the handler can log it; it is still empty when the
    // name or the folder was the reason for the failure.
    std::string path;
    try {
        if (folder.empty() || !VelocityCurveFiles::IsValidName(name))
            NV_THROW("No valid name or user folder for the velocity curve \"" + name + "\"");
        std::error_code error;
        // The user folder may not exist before the first save. An existing folder is no error
        // here.
        fs::create_directories(folder, error);
        if (error)
            NV_THROW("Cannot create " + folder + " : " + error.message());
        path = (fs::path(folder) / (name + VelocityCurveFiles::kExtension)).string();
        return VelocityCurveFiles::Write(path, mVelocityEditor->GetPoints());
    } catch (const std::exception& e) {
        NV_LOG_LOC("description", kLogError, "[XML] Error on write midi config file ", path, " : ", e.what());
        return false;
    }
}

} // namespace Norvane::JuceNorvaneLib
