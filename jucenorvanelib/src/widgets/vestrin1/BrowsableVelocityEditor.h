#pragma once
// The velocity-curve browser of the older piano screens
// ("browsablevelocityeditor"): a container of a legacy velocity-curve editor
// (child "<name> Editor") and a list button (child "<name> List Button"). The
// button opens a menu of the curve files: the factory curves, the user's
// curves with a delete mark, and "Save As", which asks for a name and writes
// the current curve into the user folder.
//
// Curve files ("<name>.vel") are "rootnode" documents with one
// "velocity-curve-point" (x, y in 0..1, "%f") per point, left to right.
// Factory curves are read from "resources/vel_profiles/Factory" in the
// resource folders; user curves live in "vel_profiles/User" under the
// product's data folder, made on the first save.
//
// Message thread only; the menu and the dialog go through the presenter.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}
class Button;
class DeprecatedVelocityCurveEditor;
class NorvaneDialog;
class OkCancelDialog;
class VelocityCurvePopupMenu;

// The curve files: listing, reading and writing, with their folder rules.
namespace VelocityCurveFiles {
constexpr const char* kExtension = ".vel";
// A curve file is never longer than this.
constexpr uintmax_t kMaxFileBytes = 64 * 1024;

// The factory folder (empty when no resource folder holds one) and the user folder.
std::string FactoryFolder();
std::string UserFolder();
// A plain file stem: not empty, no separator, not "." or "..".
bool IsValidName(const std::string& name);
// The stems of the folder's "*.vel" files (case-sensitive), in listing order.
std::vector<std::string> List(const std::string& folder);
// Throws CException for a missing, oversized or malformed file, or one without points.
std::vector<std::pair<float, float>> Read(const std::string& path);
// Writes through a temporary file: a failure leaves an existing file as it was.
bool Write(const std::string& path, const std::vector<std::pair<float, float>>& points);
} // namespace VelocityCurveFiles

class VelocityCurvePopupItem : public DeclarativeUI::SmartComponent {
  public:
    VelocityCurvePopupItem(const std::string& name, bool user, VelocityCurvePopupMenu& owner);
    void mouseDown(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;

    bool IsUser() const { return mUser; }
    bool mCurrent = false;
    juce::Colour mTextColour = juce::Colours::white;
    juce::Colour mHighlightTextColour = juce::Colours::white;
    juce::Colour mHoverBackground = juce::Colour(0x00000000);

  private:
    juce::Font mGlyphFont;
    bool mUser;
    VelocityCurvePopupMenu& mOwner;
};

class VelocityCurvePopupMenu {
  public:
    static constexpr const char* kHeader = "Velocity Curve Presets";

    VelocityCurvePopupMenu() = default;
    ~VelocityCurvePopupMenu();

    void AddItem(int id, const std::string& name, bool user, bool current);
    // Header, rows numbered from 1, separator and "Save As".
    void RebuildMenu();
    // Removes the user row's file and the row; false when it is not a listed user row.
    bool DeleteUserCurve(int id);

    const juce::PopupMenu& GetMenu() const { return mMenu; }
    int GetSaveAsId() const { return static_cast<int>(mItems.size()) + 1; }
    size_t GetItemCount() const { return mItems.size(); }
    VelocityCurvePopupItem& GetItem(size_t index) const { return *mItems[index]; }

    bool mDeleteRequested = false;
    juce::Colour mBackgroundColour = juce::Colour(0x00000000);
    juce::Colour mTextColour = juce::Colours::white;
    juce::Colour mHighlightTextColour = juce::Colours::white;
    int mItemHeight = 52;
    int mItemWidth = 200;

  private:
    void ApplyItemLook(VelocityCurvePopupItem& item);
    juce::PopupMenu mMenu;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> mItems;
};

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    explicit BrowsableVelocityEditor(const std::string& name);
    ~BrowsableVelocityEditor() override;

    static BrowsableVelocityEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                           DeclarativeUI::UIBuilder& builder);

    // Throws CException when either child is missing.
    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void RefreshCurveList();
    // Logs and clears the current curve when the file cannot be used.
    void LoadProfile(const std::string& name, bool user, int index);
    // The OK action of the save dialog.
    bool SaveVelocityCurveFile(NorvaneDialog* dialog);
    void OpenMenu();

    const std::vector<std::string>& GetCurveNames() const { return mCurveNames; }
    const std::vector<bool>& GetUserFlags() const { return mUserFlags; }
    const std::string& GetCurrentCurveName() const { return mCurrentCurveName; }
    int GetSelectedIndex() const { return mSelectedIndex; }
    VelocityCurvePopupMenu* GetOpenMenu() const { return mMenu.get(); }
    OkCancelDialog* GetSaveDialog() const { return mSaveDialog.get(); }

    juce::Colour mBrowserTextColour = juce::Colour(0x00000000);
    juce::Colour mBrowserHoverColour = juce::Colour(0x00000000);

  private:
    void ShowMenu();
    void MenuAnswered(int id);
    void OpenSaveDialog();

    DeprecatedVelocityCurveEditor* mVelocityEditor = nullptr;
    Button* mListButton = nullptr;
    std::vector<std::string> mCurveNames;
    std::vector<bool> mUserFlags;
    std::string mCurrentCurveName;
    int32_t mSelectedIndex = -1;
    float mItemHeightFactor = 1.0f;
    std::unique_ptr<VelocityCurvePopupMenu> mMenu;
    std::unique_ptr<OkCancelDialog> mSaveDialog;
};

} // namespace Norvane::JuceNorvaneLib
