// Saving through the main window driven through the X server: the settings
// menu's "Save As..." writes user presets into the data root, never into the
// bundle, and the browser lists them.
#include "BrowserHostSupport.h"

using namespace pvtest::browserhost;

// Save As from the settings menu: the popup opens with its name field taking
// the keys, a new name typed there is saved as a user preset in the data
// root, the toolbar shows it, and searching its name lists its row alone.
TEST_F(BrowserHost, SaveAsWithANewNameWritesAUserPresetListedInTheBrowser)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const juce::String name = "host saved tide";
    ASSERT_TRUE(FilesNamed(name).empty());
    const std::vector<unsigned long> nameBefore = NameField();

    const XKeyboard keys;
    ClickAt(kSettingsX, kSettingsY);
    PumpFor(600);
    ClickAt(kSaveAsEntryX, kSaveAsEntryY);
    PumpFor(800);
    // No click into the field: it is edited as the popup opens.
    keys.Press(XK_a, true);
    keys.Type(name.toStdString());
    PumpFor(500);
    SaveEditorSnapshot("browser_host_save_popup.png");
    ClickAt(kSaveOkX, kSaveOkY);

    EXPECT_TRUE(PumpUntil([&] { return !FilesNamed(name).empty(); }, 5000, 100)) << "the user preset's file";
    EXPECT_EQ(juce::File(PV_BUNDLE_PATH).findChildFiles(juce::File::findFiles, true, name + "*").size(), 0)
        << "nothing is written into the bundle";
    EXPECT_TRUE(PumpUntil([&] { return juce::String(mHost->CurrentPresetName()) == name; }, 5000, 100))
        << mHost->CurrentPresetName();
    EXPECT_TRUE(PumpUntil([&] { return NameField() != nameBefore; }, 3000, 100)) << "the toolbar's name";

    ClickIntoSearch(keys);
    keys.Type(name.toStdString());
    const auto rowPixels = [&](int row) {
        const auto at = OnScreen(kRowX - 138, kFirstRowY - 11 + row * kRowH);
        return mProbe.Grab(at.x, at.y, 300, kRowH);
    };
    // One row drawn (the list's selection colours on the current preset), the next blank.
    const auto oneRow = [&] {
        const std::vector<unsigned long> first = rowPixels(0), second = rowPixels(1);
        if (second.empty() || first.size() != second.size())
            return false;
        int differing = 0;
        for (size_t i = 0; i < second.size(); ++i) {
            if (second[i] != second[0])
                return false;
            differing += first[i] != second[0];
        }
        return differing > 100;
    };
    EXPECT_TRUE(PumpUntil(oneRow, 5000, 100)) << "the saved preset's row, alone";
    SaveEditorSnapshot("browser_host_saved.png");
}

// Save As keeping the name of the factory preset (the popup offers the user
// bank): a user copy is written beside the factory file, which stays as it was.
TEST_F(BrowserHost, SaveAsKeepingAFactoryNameWritesAUserCopy)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const juce::String name(mHost->CurrentPresetName());
    ASSERT_TRUE(name.isNotEmpty());
    const auto userCopies = [&] {
        std::vector<juce::File> copies;
        for (const juce::File& file : FilesNamed(name))
            if (file.getParentDirectory().getFileName() == "User")
                copies.push_back(file);
        return copies;
    };
    ASSERT_TRUE(userCopies().empty());
    std::vector<std::pair<juce::File, juce::Time>> factory;
    for (const juce::File& file : FilesNamed(name))
        factory.emplace_back(file, file.getLastModificationTime());
    ASSERT_FALSE(factory.empty());

    ClickAt(kSettingsX, kSettingsY);
    PumpFor(600);
    ClickAt(kSaveAsEntryX, kSaveAsEntryY);
    PumpFor(800);
    ClickAt(kSaveOkX, kSaveOkY);

    EXPECT_TRUE(PumpUntil([&] { return userCopies().size() == 1; }, 5000, 100)) << "the user copy";
    for (const auto& [file, modified] : factory)
        EXPECT_EQ(file.getLastModificationTime(), modified) << file.getFullPathName();
    EXPECT_EQ(juce::String(mHost->CurrentPresetName()), name);
    EXPECT_EQ(juce::String(mHost->CurrentPresetPack()), "User");
}
