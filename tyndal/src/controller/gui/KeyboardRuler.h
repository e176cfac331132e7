#pragma once
// A strip of the 128 MIDI keys (or velocity steps) under the workstation's
// key-range controls: a glow column per key whose parameter is above 0, the
// key a range bound points at while it is edited, velocity labels, and
// marker lines where a bound touches another. Display only. Message thread.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::Tyndal {

class KeyboardRuler : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                      public JuceNorvaneLib::DeclarativeUI::IViewControlled {
  public:
    static constexpr size_t kKeys = 128;
    enum Style { kKeyboard = 0, kVelocity = 1 };

    // The first 128 ids are the keys', the others the range bounds'. Throws
    // CException for fewer than 128.
    KeyboardRuler(const std::string& name, JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& paramIds, int32_t style, float keyboardHeight);
    ~KeyboardRuler() override;

    // Element "kbdruler": "style" ("velocity" or the keyboard), "keyboard_height".
    static KeyboardRuler* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                 JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    void BeginEdit(int32_t paramId);
    void EndEdit();

    // Velocity style: whether the label of a group of eight steps gives way
    // to the highlighted step's number (its own group, or the next group's
    // label when the number of that width would overlap it).
    static bool GroupLabelHidden(int group, int highlighted, float kw, float numberWidth);
    // The pixel columns of the glow of a key centred at cx, and their alpha.
    static void GlowColumns(float cx, float half, std::vector<std::pair<int, float>>& columns);

    int32_t GetStyle() const { return mStyle; }
    float GetKeyboardHeight() const { return mKeyboardHeight; }
    int32_t GetHighlightedKey() const { return mHighlightedKey; }
    const std::map<uint32_t, bool>& GetMarkers() const { return mMarkers; }
    const std::array<float, kKeys>& GetKeyValues() const { return mKeyValues; }

  private:
    int RangePosition(uint32_t id) const;

    std::vector<uint32_t> mRangeIds;
    std::vector<uint32_t> mKeyIds;
    std::map<uint32_t, int32_t> mValueIndexes;
    std::map<uint32_t, bool> mMarkers;
    float mKeyboardHeight = 0.1f;
    int32_t mHighlightedKey = -1;
    int32_t mEditedParamId = 0;
    int32_t mStyle = kKeyboard;
    std::array<float, kKeys> mKeyValues{};
};

} // namespace Norvane::Tyndal
