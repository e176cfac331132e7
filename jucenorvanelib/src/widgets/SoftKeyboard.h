#pragma once
// The drawn piano ("soft-keyboard"): one component that paints every key from
// four state bitmaps (white and black, pressed and released) stretched to a
// computed key geometry. Key i is bound to the element's parameter id + i; a
// press sets its parameter to velocity / 127, the release (or a drag off the
// key) sets it to 0, and a key shows pressed while its parameter is above 0.
// Keys below "first-active-midi-note" are darkened and do not play. The gap
// at the right of each white key, "white-margin", scales with the width.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/Keyboard.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct SoftKeyboardAttributes {
    int mKeyCount = 0;
    int mFirstNote = 0;
    int mFirstActiveNote = 0;
    std::string mBlackReleased;
    std::string mBlackPressed;
    std::string mWhiteReleased;
    std::string mWhitePressed;
    int mWhiteMargin = 0;
};

class SoftKeyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public IKeyboard {
  public:
    // Throws CException for a bitmap that does not load.
    SoftKeyboard(const std::string& name, const SoftKeyboardAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, int32_t firstParamId);
    ~SoftKeyboard() override;

    static SoftKeyboard* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);
    static SoftKeyboardAttributes ReadAttributes(const DeclarativeUI::XmlNode* node,
                                                 DeclarativeUI::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // The key under the point, black keys first; -1 for none.
    int HitTest(int x, int y) const;
    int GetVelocity(bool useBlackRule, bool isWhite, int y, int height) override;

    static bool IsBlackNote(int note);
    const std::vector<std::pair<int, int>>& GetKeyRanges() const { return mKeyRanges; }
    int GetBlackHeight() const { return mBlackHeight; }
    bool IsPressed(int key) const { return mPressed[static_cast<size_t>(key)]; }
    bool IsInactive(int key) const;
    int GetCurrentKey() const { return mCurrentKey; }

  private:
    void Layout();
    juce::Image* GetKeyImage(int key);
    // Writes the key's parameter; a key without controller is logged and skipped.
    void SendKeyValue(int key, float value);

    float mMarginScale = 1.0f;
    int32_t mFirstParamId;
    int mKeyCount;
    int mFirstNote;
    int mFirstActiveNote;
    int mWhiteMargin;
    int mWhiteCount = 0;
    int mBlackCount = 0;
    std::vector<bool> mPressed;
    std::vector<std::pair<int, int>> mKeyRanges;
    int mBlackHeight = 0;
    int mCurrentKey = -1;
};

} // namespace Norvane::JuceNorvaneLib
