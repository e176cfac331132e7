#pragma once
// Where the main window's browser puts what the hosted tests click, in editor
// coordinates (no toolkit: the strict host's tests use it too).
#include "X11Probe.h"

namespace pvtest::browserhost {

// Rows of the result list (row 0 is the current preset) and the toolbar's
// preset-name field, next and previous buttons.
constexpr int kRowX = 400, kFirstRowY = 44 + 62 + 11, kRowH = 22, kRowsToTry = 14;
constexpr int kNameX = 136 + 32 + 2, kNameY = 8 + 2, kNameW = 246, kNameH = 24;
constexpr int kNextX = 136 + 286 + 14, kNextY = 8 + 14;
constexpr int kPreviousX = 136 + 14;
// The result list resolves a click after 400 ms, the next button loads 150 ms
// after the press: each load is given far longer.
constexpr int kLoadWaitMs = 5000;
// The settings button and its menu's "Save As..." entry, the save popup's name
// field and its save button (the 440 x 384 popup opens centred in the window),
// the search field.
constexpr int kSettingsX = 136 + 456 + 16, kSettingsY = 8 + 14;
constexpr int kSaveAsEntryX = 640, kSaveAsEntryY = 70;
constexpr int kSavePopupX = (pvtest::kEditorWidth - 440) / 2, kSavePopupY = (pvtest::kEditorHeight - 384) / 2;
constexpr int kSaveNameX = kSavePopupX + 20 + 95, kSaveNameY = kSavePopupY + 66 + 13;
constexpr int kSaveOkX = kSavePopupX + 330 + 45, kSaveOkY = kSavePopupY + 340 + 15;
constexpr int kSearchX = 10 + 100, kSearchY = 44 + 10 + 13;
// The settings menu's entries (the menu opens below the settings button, each
// submenu to the right of its entry).
constexpr int kMenuX = 640, kSubmenuX = 800, kBankX = 960;
constexpr int kImportY = 91, kExportY = 112;
// The "Resize Window" entry, the rows of its submenu (70, 85, 100, 125, 150 %
// from its top, the first beside the entry).
constexpr int kResizeEntryY = 142, kMenuRowH = 21, kSize125Entry = 3, kSize150Entry = 4;
constexpr int kExportPresetY = 112, kExportPlaylistsY = 133, kExportBankY = 154;
// JUCE's file dialog: its file-name field, from the dialog's bottom-left corner.
constexpr int kChooserFileX = 320, kChooserFileFromBottom = 62;
// The message popup is scanned down two columns: one through its title bar
// left of the title, one through its first button ("Ok") left of the
// button's text.
constexpr int kPopupScanY = 200, kPopupScanH = 300, kPopupTitleColumn = 340, kPopupButtonColumn = 353;
constexpr unsigned long kPopupTitleFace = 0x1f2a36, kPopupButtonFace = 0x3fc1c9;
// The popup's second button ("Cancel" where the first one acts), in the row of the first.
constexpr int kCancelButtonX = 330 + 125 + 45;
// From the title's top to the button's with a message of one line, and a line of the message.
constexpr int kOneLineSpan = 85, kLineH = 17;

} // namespace pvtest::browserhost
