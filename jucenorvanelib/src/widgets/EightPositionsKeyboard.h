#pragma once
// The piano drawn from pre-rendered key pictures ("eight-positions-keyboard").
// Every key is a toggle button bound to its own parameter (key k to the
// element's first parameter + k). Its picture follows its own state and the
// states of its two lower neighbours, so that a pressed key shades the keys
// next to it: position index = pressed + 2 x (black key just below pressed) +
// 4 x (previous white key pressed), the picture of position index + 1. White
// keys have eight positions and may have a lower part (a second button on the
// same parameter); black keys use positions 1 and 2.
//
// The pictures lie in a folder marked by "info.txt", one sub-folder per key
// ("key_<note>"), each holding "pos_<position>_x_<left edge>.png" and, for a
// white key's lower part, "lower_pos_<position>_x_<left edge>.png". Sizes come
// from the file headers; each key reads its pictures once, when the keys are
// made (the builder's last pass). The keys sit in one layer scaled to the
// keyboard's width.
//
// A press plays velocity / 127 into the key's parameter (velocity from the
// press height; black keys over their playable height), the release writes 0,
// and a drag glides from key to key. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/Keyboard.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class EightPositionsKeyboardKey : public KeyboardKey {
  public:
    static constexpr int kPositions = 8;

    // Throws CException for a discrete parameter.
    EightPositionsKeyboardKey(const std::string& name, int note,
                              DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~EightPositionsKeyboardKey() override;

    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;
    bool ShouldSaveBounds() const override { return false; }

    // The picture of one position, "__SIZE__" replaced; "" (logged) out of range or empty.
    std::string GetKeyPositionImagePath(int index) const;
    void AddPositionPath(const std::string& path) { mPositionPaths.push_back(path); }
    // Reads every position's picture through the image manager; later
    // position changes only pick among them.
    void LoadPositionImages();

    void SetPreviousWhitePressed(bool pressed);
    void SetLowerBlackPressed(bool pressed);
    // Recomputes the index from the states; true when it changed or no picture is shown yet.
    bool RefreshPositionIndex();
    void UpdatePositionImage();
    // The fraction of the picture's height down to the first transparent row
    // below its opaque top (from row 10); 1 without picture or such a row.
    float ComputeBlackKeyRatio() const;

    int GetPositionIndex() const { return mPositionIndex; }
    const juce::Image& GetImage() const { return mImage; }

  private:
    int mPositionIndex = 0;
    bool mPreviousWhitePressed = false;
    bool mLowerBlackPressed = false;
    std::vector<std::string> mPositionPaths;
    std::vector<juce::Image> mPositionImages;
    juce::Image mImage;
};

struct EightPositionsKeyboardAttributes {
    std::string mImagePath;
    int mMidiFirst = 0;
    int mKeyCount = 0;
    float mScaleKeysPosX = 1.0f;
    bool mTransparency = false;
    bool mFit = false;
    bool mHasBlackKeyHeight = false;
    int mBlackKeyHeight = 0;
};

class EightPositionsKeyboard : public DeclarativeUI::SmartComponent,
                               public DeclarativeUI::ISmartComponentListener,
                               public IKeyboard {
  public:
    struct KeyInfos {
        std::array<std::string, EightPositionsKeyboardKey::kPositions> mLowerPaths;
        std::array<std::string, EightPositionsKeyboardKey::kPositions> mUpperPaths;
        std::array<int32_t, EightPositionsKeyboardKey::kPositions> mPosX{};
        std::array<int32_t, EightPositionsKeyboardKey::kPositions> mWidth{};
        std::array<int32_t, EightPositionsKeyboardKey::kPositions> mLowerHeight{};
        std::array<int32_t, EightPositionsKeyboardKey::kPositions> mUpperHeight{};
        WatchedPointer<EightPositionsKeyboardKey> mLowerKey;
        WatchedPointer<EightPositionsKeyboardKey> mUpperKey;
    };

    // Finds the picture folder through the resource search and scans it;
    // throws CException when it is missing or does not match the attributes.
    EightPositionsKeyboard(const std::string& name, const EightPositionsKeyboardAttributes& attributes,
                           DeclarativeUI::IParameterControllerGenerator* generator, int32_t firstParamId);
    ~EightPositionsKeyboard() override;

    static EightPositionsKeyboard* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                          DeclarativeUI::UIBuilder& builder);
    static EightPositionsKeyboardAttributes ReadAttributes(const DeclarativeUI::XmlNode* node,
                                                           DeclarativeUI::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    // Makes the keys.
    void InitAsynchronouslyAtTheEnd() override;
    void ResizeSmartComponent() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* button) override;

    int GetVelocity(bool useBlackRule, bool isWhite, int y, int height) override;

    void NoteOnMouse(int inKeyNum, int velocity);
    void NoteOffMouse();

    // Reads the picture folder into the key map; throws CException for a
    // picture name of neither form (the map is then empty).
    void FillMapKeysInfos(const std::string& folder, int nbKeys, int midiFirst);

    const std::map<uint32_t, KeyInfos>& GetKeys() const { return mMapKeysInfos; }
    EightPositionsKeyboardKey* GetUpperKey(int note) const;
    EightPositionsKeyboardKey* GetLowerKey(int note) const;
    int GetCurrentKey() const { return mCurrentKey; }
    float GetBlackKeyRatio() const { return mBlackKeyRatio; }
    bool IsBlackKeyRatioKnown() const { return mBlackKeyRatioKnown; }
    int GetKeysWidth() const { return mKeysWidth; }
    DeclarativeUI::SmartComponent& GetKeyLayer() { return *mTransformed; }

  private:
    void BuildKeys();
    void LayoutKeys();
    void PositionKey(int note);
    // The playable fraction of a black key: 1 for a ratio that is not positive.
    void SetBlackKeyRatio(float ratio);
    int VelocityFor(bool white, float ratio) const;

    DeclarativeUI::IParameterControllerGenerator* mBuilder;
    std::map<uint32_t, KeyInfos> mMapKeysInfos;
    int mCurrentKey = -1;
    int32_t mFirstParamId;
    int mMidiFirst;
    bool mTransparency;
    float mKeysToWidthRatio = 1.0f;
    float mScaleKeysPosX;
    int mKeysWidth = 0;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTransformed;
    int mLastDragX = 0;
    int mLastDragY = 0;
    float mBlackKeyRatio = 1.0f;
    bool mBlackKeyRatioKnown = false;
    int mBlackKeyHeight = 0;
    bool mFit;
};

} // namespace Norvane::JuceNorvaneLib
