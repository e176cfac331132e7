// Import and export through the settings menu of the main window, driven
// through the X server: the menu is the plug-in's popup menu, the file chooser
// is JUCE's own dialog window (a top-level window of its own), the messages
// end in the window's message popup.
#include "BrowserHostSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

using namespace pvtest::browserhost;

namespace {

// The window whose title starts with the text, in the toolkit's rectangle.
std::optional<juce::Rectangle<int>> FindWindowTitled(const std::string& prefix)
{
    const auto area = pvtest::FindWindowTitled(prefix);
    if (!area)
        return std::nullopt;
    return juce::Rectangle<int>(area->x, area->y, area->w, area->h);
}

// The pointer moved and pressed without leaving the place: a popup menu opens
// a submenu while the pointer rests on its entry. The button is held down as
// long as a hand holds it: a menu looks at the button's state on a timer and
// takes an item only once it has seen the button down.
class HandPointer : private pvtest::XConnection {
  public:
    void MoveTo(juce::Point<int> at) const
    {
        XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 30);
        XFlush(mDisplay);
    }
    void ClickAt(juce::Point<int> at) const
    {
        MoveTo(at);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        XTestFakeButtonEvent(mDisplay, 1, False, 150);
        XFlush(mDisplay);
    }
};


// JUCE asks for the system's chooser, which on Linux is an outside program
// (zenity or kdialog) when one is installed; the folders holding one leave
// the search path, so the tests drive JUCE's own dialog wherever they run.
bool KeepOutsideChoosersAway()
{
    juce::StringArray kept;
    for (const juce::String& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", ""))
        if (!juce::File(folder).getChildFile("zenity").exists() && !juce::File(folder).getChildFile("kdialog").exists())
            kept.add(folder);
    return setenv("PATH", kept.joinIntoString(":").toRawUTF8(), 1) == 0;
}

// The user presets: name, bank, instrument and type, sorted.
std::vector<std::string> UserPresets()
{
    return Recorded("SELECT p.name, k.name, i.name, p.type FROM Preset_Id p JOIN Packs k ON p.pack = k.key_id "
                    "JOIN Instruments i ON p.instrument_key = i.key_id WHERE k.factory = 0 ORDER BY 1, 2, 3");
}

class BrowserHostExchange : public BrowserHost {
  protected:
    // Each test starts on a fresh database: the data root holds the factory
    // library alone, the documents folder is empty.
    void SetUp() override
    {
        ASSERT_TRUE(KeepOutsideChoosersAway());
        ASSERT_TRUE(FillDataRoot());
        Documents().deleteRecursively();
        ASSERT_TRUE(Documents().createDirectory());
        BrowserHost::SetUp();
    }
    // The window of another instance, open on the library, once the data
    // root has been changed between the two.
    void Reopen(const std::function<bool()>& change)
    {
        mHost->CloseEditor();
        mHost.reset();
        ASSERT_TRUE(change());
        mHost = std::make_unique<PvHost::PluginHost>();
        juce::String error;
        ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, pvtest::kRate, pvtest::kMaxBlock, error)) << error;
        OpenOnTheLibrary();
    }

    // A press where the pointer has rested: a window that appeared or lost
    // another window above it under a still pointer has seen it enter.
    void Press(int x, int y)
    {
        mPointer.MoveTo(OnScreen(x, y));
        pvtest::PumpFor(300);
        mPointer.ClickAt(OnScreen(x, y));
    }
    // Opens the settings menu and walks through the entries, resting on each
    // submenu entry, then clicks the last one. The menu takes a click from its
    // timer's look at the button; a menu still open on the highlighted entry
    // is given Return, as a user whose click went unnoticed would.
    void ChooseMenuEntry(const std::vector<juce::Point<int>>& entries)
    {
        using namespace pvtest;
        Press(kSettingsX, kSettingsY);
        PumpFor(600);
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            mPointer.MoveTo(OnScreen(entries[i].x, entries[i].y));
            PumpFor(600);
        }
        const juce::Point<int> last = entries.back();
        mPointer.MoveTo(OnScreen(last.x, last.y));
        PumpFor(300);
        const unsigned long highlighted = PixelAt(last.x - 30, last.y);
        Press(last.x, last.y);
        if (!PumpUntil([&] { return PixelAt(last.x - 30, last.y) != highlighted; }, 1500, 50)) {
            mKeys.FocusAt(OnScreen(last.x, last.y));
            mKeys.Press(XK_Return);
        }
        PumpFor(300);
    }

    // The file dialog whose title starts with the text, once it is drawn.
    std::optional<juce::Rectangle<int>> AwaitChooser(const std::string& title, int milliseconds = 5000)
    {
        std::optional<juce::Rectangle<int>> chooser;
        if (pvtest::PumpUntil([&] { return (chooser = FindWindowTitled(title)).has_value(); }, milliseconds, 100))
            pvtest::PumpFor(500);
        return chooser;
    }
    // The chooser the menu entries open.
    std::optional<juce::Rectangle<int>> OpenChooser(const std::vector<juce::Point<int>>& entries,
                                                    const std::string& title)
    {
        ChooseMenuEntry(entries);
        return AwaitChooser(title, 10000);
    }
    bool AwaitChooserClosed(const std::string& title)
    {
        return pvtest::PumpUntil([&] { return !FindWindowTitled(title); }, 5000, 100);
    }
    // Keys go to the dialog's window; the suggested file is taken as it is.
    void Accept(juce::Rectangle<int> chooser) const
    {
        mKeys.FocusAt(chooser.getCentre());
        mKeys.Press(XK_Return);
    }
    void Cancel(juce::Rectangle<int> chooser) const
    {
        mKeys.FocusAt(chooser.getCentre());
        mKeys.Press(XK_Escape);
    }
    // The whole path typed into the file-name field: the dialog goes to its
    // folder on the first Return and opens the file on the second.
    void Open(juce::Rectangle<int> chooser, const juce::File& file) const
    {
        const juce::Point<int> field(chooser.getX() + kChooserFileX, chooser.getBottom() - kChooserFileFromBottom);
        mPointer.MoveTo(field);
        pvtest::PumpFor(300);
        mPointer.ClickAt(field);
        pvtest::PumpFor(300);
        mKeys.FocusAt(field);
        mKeys.Press(XK_a, true);
        mKeys.TypeText(file.getFullPathName().toStdString());
        mKeys.Press(XK_Return);
        pvtest::PumpFor(500);
        mKeys.Press(XK_Return);
    }

    void ClosePopup()
    {
        const auto shape = Popup();
        if (!shape)
            return;
        Press(kPopupButtonColumn + 40, shape->mButtonTop + 14);
        pvtest::PumpUntil([&] { return !PopupShown(); }, 3000, 100);
    }
    std::vector<juce::File> DocumentFiles() const
    {
        std::vector<juce::File> files;
        for (const auto& entry : juce::RangedDirectoryIterator(Documents(), false, "*", juce::File::findFiles))
            files.push_back(entry.getFile());
        return files;
    }
    // Exports through the menu entries into the suggested file of the
    // documents folder; the file written.
    juce::File ExportThrough(const std::vector<juce::Point<int>>& entries, const std::string& title)
    {
        const size_t before = DocumentFiles().size();
        const auto chooser = OpenChooser(entries, title);
        if (!chooser)
            return {};
        SaveScreenSnapshot("browser_host_export_chooser.png", *chooser);
        Accept(*chooser);
        AwaitChooserClosed(title);
        std::vector<juce::File> files;
        if (!pvtest::PumpUntil([&] { return (files = DocumentFiles()).size() > before; }, 10000, 100)) {
            SaveEditorSnapshot("browser_host_export_failed.png");
            return {};
        }
        // The finished export says where it wrote; its Ok closes the popup.
        if (!pvtest::PumpUntil([&] { return PopupShown(); }, 3000, 100)) {
            ADD_FAILURE() << "no popup after the export";
            SaveEditorSnapshot("browser_host_export_no_popup.png");
        }
        SaveEditorSnapshot("browser_host_exported.png");
        ClosePopup();
        return *std::max_element(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
            return a.getLastModificationTime() < b.getLastModificationTime();
        });
    }
    // Imports the file through the menu's "Import..."; true when the popup
    // then shows (success or failure alike).
    bool ImportThrough(const juce::File& file)
    {
        const auto chooser = OpenChooser({{kMenuX, kImportY}}, "Import Presets");
        if (!chooser) {
            SaveEditorSnapshot("browser_host_import_no_chooser.png");
            return false;
        }
        Open(*chooser, file);
        AwaitChooserClosed("Import Presets");
        return pvtest::PumpUntil([&] { return PopupShown(); }, 10000, 100);
    }

    static juce::File Documents()
    {
        return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {})).getChildFile("Documents");
    }
    void SaveScreenSnapshot(const juce::String& name, juce::Rectangle<int> area) const
    {
        const auto origin = OnScreen(0, 0);
        SaveSnapshot(name, area.getX() - origin.x, area.getY() - origin.y, area.getWidth(), area.getHeight());
    }

    HandPointer mPointer;
    XKeyboard mKeys;
};

} // namespace

// The user presets' files below the data root, by their path there, with their contents.
std::map<std::string, juce::MemoryBlock> UserPresetFiles()
{
    std::map<std::string, juce::MemoryBlock> files;
    const juce::File presets = DataRoot().getChildFile("Norvane/Presets");
    for (const auto& entry : juce::RangedDirectoryIterator(presets, true, "*", juce::File::findFiles)) {
        const juce::String path = entry.getFile().getRelativePathFrom(presets);
        if (!path.contains("/User/") || path.startsWith("User/"))
            continue;
        entry.getFile().loadFileAsData(files[path.toStdString()]);
    }
    return files;
}

// The two preset files hold the same bytes but for one number of the same
// length (the time of the last save, stamped by each import).
bool SameButTheSaveTime(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a.getSize() != b.getSize())
        return false;
    const auto* x = static_cast<const char*>(a.getData());
    const auto* y = static_cast<const char*>(b.getData());
    size_t i = 0;
    while (i < a.getSize() && x[i] == y[i])
        ++i;
    if (i == a.getSize())
        return true;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(x[i - 1])))
        --i;
    while (i < a.getSize() && std::isdigit(static_cast<unsigned char>(x[i])) &&
           std::isdigit(static_cast<unsigned char>(y[i])))
        ++i;
    return std::memcmp(x + i, y + i, a.getSize() - i) == 0;
}

// A bank exported into a bundle and imported into a fresh database gives the
// same presets. The user bank is made first: a factory preset exported and
// imported back as a user preset.
TEST_F(BrowserHostExchange, ABankExportedToABundleImportsIntoAFreshDatabaseAsTheSamePresets)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const Loaded factory = Current();
    Press(kRowX, kFirstRowY + kRowH);
    ASSERT_EQ(AwaitChange(factory).mName, "Bass and Keys");
    const juce::File preset = ExportThrough({{kMenuX, kExportY}, {kSubmenuX, kExportPresetY}}, "Export Preset ");
    ASSERT_TRUE(preset.existsAsFile());
    ASSERT_TRUE(ImportThrough(preset));
    SaveEditorSnapshot("browser_host_import_success.png");
    ASSERT_TRUE(Popup());
    EXPECT_EQ(Popup()->Lines(), 1) << "Presets imported successfully.";
    ClosePopup();
    const std::vector<std::string> exported = UserPresets();
    ASSERT_EQ(exported.size(), 1u);
    const std::map<std::string, juce::MemoryBlock> exportedFiles = UserPresetFiles();
    ASSERT_EQ(exportedFiles.size(), 1u);

    // The bank's entry: the first user bank of the bank submenu.
    const juce::File bank = ExportThrough(
        {{kMenuX, kExportY}, {kSubmenuX, kExportBankY}, {kBankX, kExportBankY}}, "Export Bank ");
    ASSERT_TRUE(bank.existsAsFile());
    SaveEditorSnapshot("browser_host_bank_exported.png");

    // Another instance on a data root holding the factory library alone.
    Reopen(FillDataRoot);
    ASSERT_TRUE(UserPresets().empty());
    ASSERT_TRUE(ImportThrough(bank));
    SaveEditorSnapshot("browser_host_bank_imported.png");
    ClosePopup();
    EXPECT_EQ(UserPresets(), exported);
    const std::map<std::string, juce::MemoryBlock> importedFiles = UserPresetFiles();
    EXPECT_EQ(importedFiles.size(), exportedFiles.size());
    for (const auto& [path, data] : exportedFiles) {
        const auto found = importedFiles.find(path);
        ASSERT_NE(found, importedFiles.end()) << path;
        EXPECT_TRUE(SameButTheSaveTime(found->second, data)) << path;
    }
}

// The user's playlists at indexes 0 and 2, in the playlist file an instance
// reads at its start.
bool WritePlaylistFile()
{
    const juce::File file = DataRoot().getChildFile("Norvane/Presets/User/plugin.playlist.xml");
    return file.getParentDirectory().createDirectory() &&
           file.replaceWithText("<rootnode>\n"
                                "  <playlist idx=\"0\" name=\"Stage\">\n"
                                "    <item idx=\"0\" path=\"/Polyvault 3/Factory/Factory/Bell Garden\"/>\n"
                                "    <item idx=\"1\" path=\"/Polyvault 3/Factory/Factory/Pluck Duo\"/>\n"
                                "  </playlist>\n"
                                "  <playlist idx=\"2\" name=\"Studio\">\n"
                                "    <item idx=\"0\" path=\"/Polyvault 3/Factory/Factory/Tide and Tines\"/>\n"
                                "  </playlist>\n"
                                "</rootnode>\n");
}

// Each playlist: its index, name and the names of its presets in order.
std::vector<std::string> Playlists()
{
    return Recorded("SELECT l.idx, l.name, GROUP_CONCAT(p.name, ',') FROM Playlists l LEFT JOIN "
                    "(SELECT e.playlist_key, e.idx, i.name FROM Preset_Playlists e JOIN Preset_Id i ON "
                    "e.preset_key = i.key_id ORDER BY e.idx) p ON p.playlist_key = l.key_id GROUP BY l.key_id "
                    "ORDER BY l.idx");
}

// All playlists exported into a playlist file and imported back take the
// first free indexes (1 and 3 beside 0 and 2), with their names and presets.
// The playlist file is given to the second instance: the first makes the
// database.
TEST_F(BrowserHostExchange, AllPlaylistsExportedImportBackIntoTheFirstFreeIndexes)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    Reopen(WritePlaylistFile);
    ASSERT_TRUE(PumpUntil([&] { return Playlists().size() == 2; }, 10000, 200));

    const juce::File file =
        ExportThrough({{kMenuX, kExportY}, {kSubmenuX, kExportPlaylistsY}}, "Export All Playlists");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getFileExtension(), ".playlist");
    ASSERT_TRUE(ImportThrough(file));
    SaveEditorSnapshot("browser_host_playlists_imported.png");
    ClosePopup();
    const std::vector<std::string> expected = {"0|Stage|Bell Garden,Pluck Duo", "1|Stage|Bell Garden,Pluck Duo",
                                               "2|Studio|Tide and Tines", "3|Studio|Tide and Tines"};
    EXPECT_EQ(Playlists(), expected);
}

// A file the import refuses ends in the message popup with its failure text,
// which takes more than the one line of the success text.
TEST_F(BrowserHostExchange, AFailedImportShowsItsFailureInTheMessagePopup)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const std::vector<std::string> before = UserPresets();
    const struct {
        const char* mFile;
        const char* mContent;
        int mLines;
    } cases[] = {
        {"not a preset", "these are not the bytes of a preset", 3},
        {"BANK.SYX", "\xF0\x43\x00\x09\x20\x00\xF7", 2},
        {"cut bundle", "PK\x03\x04 and nothing after", 3},
    };
    for (const auto& c : cases) {
        const juce::File file = Documents().getChildFile(c.mFile);
        ASSERT_TRUE(file.replaceWithText(c.mContent));
        ASSERT_TRUE(ImportThrough(file)) << c.mFile;
        PumpFor(300);
        SaveEditorSnapshot("browser_host_import_failed_" + file.getFileNameWithoutExtension().replaceCharacter(' ', '_') + ".png");
        const auto popup = Popup();
        ASSERT_TRUE(popup) << c.mFile;
        EXPECT_GE(popup->Lines(), c.mLines) << c.mFile;
        ClosePopup();
    }
    EXPECT_EQ(UserPresets(), before);
}

// A chooser cancelled ends the export or the import without a message, and
// neither writes a file nor adds a preset.
TEST_F(BrowserHostExchange, ACancelledChooserIsSilent)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const std::vector<std::string> before = UserPresets();
    const struct {
        std::vector<juce::Point<int>> mEntries;
        const char* mTitle;
    } cases[] = {
        {{{kMenuX, kExportY}, {kSubmenuX, kExportPresetY}}, "Export Preset "},
        {{{kMenuX, kImportY}}, "Import Presets"},
    };
    for (const auto& c : cases) {
        const auto chooser = OpenChooser(c.mEntries, c.mTitle);
        ASSERT_TRUE(chooser) << c.mTitle;
        SaveEditorSnapshot("browser_host_please_wait.png");
        Cancel(*chooser);
        EXPECT_TRUE(AwaitChooserClosed(c.mTitle)) << c.mTitle;
        EXPECT_TRUE(PumpUntil([&] { return !PopupShown(); }, 3000, 100)) << c.mTitle;
        PumpFor(500);
        EXPECT_FALSE(PopupShown()) << c.mTitle;
    }
    EXPECT_TRUE(DocumentFiles().empty());
    EXPECT_EQ(UserPresets(), before);
}
// The export's chooser opens with the keyboard on its name field: with the
// focus given to its window (as a window manager gives it to a new window),
// Ctrl+A and the typed name replace the suggested one there, and Return
// writes the file under the typed name.
TEST_F(BrowserHostExchange, ANameTypedIntoTheExportChooserIsTheExportsName)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const auto chooser = OpenChooser({{kMenuX, kExportY}, {kSubmenuX, kExportPresetY}}, "Export Preset ");
    ASSERT_TRUE(chooser);
    mKeys.FocusAt(chooser->getCentre());
    mKeys.Press(XK_a, true);
    mKeys.TypeText("typed name");
    PumpFor(300);
    SaveScreenSnapshot("browser_host_export_chooser_typed.png", *chooser);
    mKeys.Press(XK_Return);
    EXPECT_TRUE(AwaitChooserClosed("Export Preset ")) << "Return acted in the chooser";
    const juce::File typed = Documents().getChildFile("typed name.pvbundle");
    EXPECT_TRUE(PumpUntil([&] { return typed.existsAsFile(); }, 10000, 100))
        << "the files written: "
        << (DocumentFiles().empty() ? juce::String("none") : DocumentFiles().front().getFileName());
    EXPECT_TRUE(PumpUntil([&] { return PopupShown(); }, 3000, 100)) << "the export says where it wrote";
    ClosePopup();
}

// An instance removed while its chooser is open takes the chooser's window
// with it and leaves the host running; a new instance chooses again.
TEST_F(BrowserHostExchange, AnInstanceRemovedWithItsChooserOpenTakesTheChooserAlong)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    ASSERT_TRUE(OpenChooser({{kMenuX, kImportY}}, "Import Presets"));
    mHost->CloseEditor();
    mHost.reset();
    EXPECT_TRUE(AwaitChooserClosed("Import Presets"));

    mHost = std::make_unique<PvHost::PluginHost>();
    juce::String error;
    ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    OpenOnTheLibrary();
    const auto chooser = OpenChooser({{kMenuX, kImportY}}, "Import Presets");
    ASSERT_TRUE(chooser);
    Cancel(*chooser);
    EXPECT_TRUE(AwaitChooserClosed("Import Presets"));
}

// Without a documents folder the export's chooser starts in the home folder;
// no please-wait box stands behind the chooser; the file takes the bundle's
// extension and imports back as the exported preset.
TEST_F(BrowserHostExchange, WithoutADocumentsFolderTheExportGoesHomeAndImportsBack)
{
    using namespace pvtest;
    ASSERT_TRUE(Documents().deleteRecursively());
    OpenOnTheLibrary();
    const Loaded factory = Current();
    Press(kRowX, kFirstRowY + kRowH);
    ASSERT_NE(AwaitChange(factory), factory);
    const juce::File home(juce::SystemStats::getEnvironmentVariable("HOME", {}));
    const auto bundles = [&] { return home.findChildFiles(juce::File::findFiles, false, "*"); };
    const int before = static_cast<int>(bundles().size());

    const auto chooser = OpenChooser({{kMenuX, kExportY}, {kSubmenuX, kExportPresetY}}, "Export Preset ");
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(PopupShown()) << "the please-wait box waits for the choice";
    Accept(*chooser);
    AwaitChooserClosed("Export Preset ");
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(bundles().size()) > before; }, 10000, 100))
        << "a file in the home folder";
    EXPECT_TRUE(PumpUntil([&] { return PopupShown(); }, 3000, 100)) << "the export says where it wrote";
    ClosePopup();
    EXPECT_FALSE(Documents().exists());
    juce::File exported;
    for (const juce::File& file : bundles())
        if (file.getFileExtension() == ".pvbundle")
            exported = file;
    ASSERT_TRUE(exported.existsAsFile()) << "the bundle's extension";

    ASSERT_TRUE(ImportThrough(exported));
    ASSERT_TRUE(Popup());
    EXPECT_EQ(Popup()->Lines(), 1) << "Presets imported successfully.";
    ClosePopup();
    EXPECT_EQ(UserPresets().size(), 1u);
}
