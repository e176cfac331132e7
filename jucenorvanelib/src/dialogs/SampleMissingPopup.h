#pragma once
// The overlay that tells which sample files are missing and lets the user
// point at them ("sample-missing-popup", titled "SampleMissingPopup"). It
// watches the samples managers registered with it and keeps one row per
// missing sample (the stored path and a "Locate" button); it opens when a row
// is added and closes when the last one goes. "Locate" opens the chooser
// "Locate Sample" through the presenter; the chosen file becomes the sample's
// file in its manager, whose notification then updates or removes the row.
//
// Required children: "SampleMissingPopup Top", "SampleMissingPopup Bottom",
// "SampleMissingPopup Ok Button" (a button). Message thread only.
#include "actions/SamplesManager.h"
#include "widgets/ATopLevelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class TextBox;

// Posted by the popup to itself: the chooser opens once the click is handled.
class LocateMessage : public juce::Message {
  public:
    LocateMessage(uint32_t id, std::string path) : mId(id), mPath(std::move(path)) {}
    uint32_t mId;
    std::string mPath;
};

struct SampleMissingPopupStyle {
    juce::Colour mTextColour;
    juce::Colour mTextBackground;
    juce::Font mTextFont;
    juce::Colour mButtonTextColour;
    juce::Colour mButtonBackground;
    juce::Colour mButtonHover;
    juce::Font mButtonFont;
};

class SampleMissingPopup : public ATopLevelComponent,
                           public WrapperLib::SamplesManager::IListener,
                           public juce::MessageListener {
  public:
    using SamplesManager = WrapperLib::SamplesManager;

    SampleMissingPopup(const std::string& name, SampleMissingPopupStyle style);
    ~SampleMissingPopup() override;

    // Throws CException for another title or a missing style constant.
    static SampleMissingPopup* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                      const DeclarativeUI::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void handleMessage(const juce::Message& message) override;

    // A manager already watched is watched once.
    void AddSamplesManager(SamplesManager* manager);
    // Takes the rows of its samples with it.
    void RemoveSamplesManager(SamplesManager* manager);
    void OnSampleChanged(uint32_t id, uint32_t status, const std::string& path) override;

    int ComputeHeight() const;
    // "*.wav;*.aif" for {".wav", ".aif"}; "*" for none.
    static std::string ChooserFilter(const std::vector<std::string>& extensions);
    size_t GetRowCount() const { return mRows.size(); }
    const std::string& GetRowPath(size_t index) const { return mRows.at(index).mPath; }
    uint32_t GetRowId(size_t index) const { return mRows.at(index).mId; }
    Button* GetLocateButton(size_t index) const { return mLocateButtons.at(index).get(); }
    TextBox* GetPathBox(size_t index) const { return mPathBoxes.at(index).get(); }
    Button* GetOkButton() const { return mOkButton; }
    size_t GetWatchedCount() const { return mManagers.size(); }

  private:
    struct Row {
        uint32_t mId;
        std::string mPath;
    };
    struct Watched {
        SamplesManager* mManager;
        std::vector<uint32_t> mIds;
    };

    void AddOrUpdateRow(uint32_t id, const std::string& path);
    void RemoveRow(uint32_t id);
    void Locate(uint32_t id, const std::string& path);
    void ApplyRowStyle(TextBox& box, Button& button);
    // The first watched manager that holds the sample, or null.
    SamplesManager* FindManager(uint32_t id) const;

    std::vector<Row> mRows;
    std::vector<std::unique_ptr<Button>> mLocateButtons;
    std::vector<std::unique_ptr<TextBox>> mPathBoxes;
    std::vector<Watched> mManagers;
    float mTopRatio = 0.0f;
    float mBottomRatio = 0.0f;
    float mRowRatio = 0.0f;
    float mTextFontRatio = 1.0f;
    float mButtonFontRatio = 1.0f;
    DeclarativeUI::SmartComponent* mTop = nullptr;
    DeclarativeUI::SmartComponent* mBottom = nullptr;
    Button* mOkButton = nullptr;
    bool mResizing = false;
    SampleMissingPopupStyle mStyle;
};

} // namespace Norvane::JuceNorvaneLib
