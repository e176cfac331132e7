#pragma once
// The on-screen piano ("keyboard"), drawn entirely from per-key bitmaps. Each
// key is a toggle button bound to its own parameter (key i to the element's
// parameter id + i); a press sets that parameter to velocity / 127, the
// release sets it back to 0, and a drag across keys plays a glissando. A key
// lights up whenever its parameter is above 0, whoever changed it.
//
// The key bitmaps lie in a folder marked by "info.txt", each named
// key_<up|down>_<note>_bounds_<xstart>_<xend>.<extension>; xstart places the
// key (times "scale-keys-pos-x"). The folder is scanned when the keyboard is
// made and the keys are made in the builder's last pass.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/ButtonControlled.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

// Pitch classes 0, 2, 4, 5, 7, 9 and 11 of the note taken as an unsigned byte.
bool IsWhiteKey(int note);

// What the keyboards of the interface share.
class IKeyboard {
  public:
    virtual ~IKeyboard() = default;
    // The velocity (1 to 127) of a click at height y of a key of that height;
    // useBlackRule selects the widget's own rule for black keys.
    virtual int GetVelocity(bool useBlackRule, bool isWhite, int y, int height) = 0;

    // trunc(127 x ratio), the ratio raised to 1/127 and limited to 1.
    static int VelocityFromRatio(float ratio);
    // The value a velocity sends.
    static constexpr float kVelocityToValue = 0.007874016f;
};

// One key: a parameter-bound toggle button over one continuous parameter, on
// while the parameter is above 0. Its press and release are those of a plain
// smart component (clicks fire on the press): the keyboard plays it.
class KeyboardKey : public ButtonControlled {
  public:
    // Throws CException for a discrete parameter. widget names the keyboard
    // kind in messages and records.
    KeyboardKey(const std::string& name, int note, DeclarativeUI::IParameterControllerGenerator* generator,
                int32_t paramId, const std::string& widget = "Keyboard");
    ~KeyboardKey() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // Writes velocity / 127 inside one edit gesture.
    void SetVelocity(int velocity);
    int GetNote() const { return mNote; }

  private:
    int mNote;
    std::string mWidget;
};

struct KeyboardAttributes {
    std::string mImagePath;
    int mFirstNote = 0;
    int mKeyCount = 0;
    float mScaleX = 1.0f;
    bool mFit = false;
    bool mTransparency = false;
    bool mAdjustSpacing = false;
};

class Keyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener, public IKeyboard {
  public:
    struct KeyInfo {
        std::string mDownImage;
        int mDownOffset = 0;
        std::string mUpImage;
        int mUpOffset = 0;
        WatchedPointer<KeyboardKey> mKey;
        int mOnX = 0, mOffX = 0;
        int mOnWidth = 0, mOnHeight = 0;
        int mOffWidth = 0, mOffHeight = 0;
    };

    // Finds and scans the key folder; throws CException (or the folder
    // listing's error) when the folder does not match the attributes.
    Keyboard(const std::string& name, const KeyboardAttributes& attributes,
             DeclarativeUI::IParameterControllerGenerator* generator, int32_t firstParamId);
    ~Keyboard() override;

    static Keyboard* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    static KeyboardAttributes ReadAttributes(const DeclarativeUI::XmlNode* node,
                                             DeclarativeUI::UIBuilderContext& context);

    // Makes and places the keys; throws CException for a key without its bitmaps.
    void InitAsynchronouslyAtTheEnd() override;
    void ResizeSmartComponent() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* button) override;

    int GetVelocity(bool useBlackRule, bool isWhite, int y, int height) override;

    void NoteOnMouse(int note, int velocity);
    void NoteOffMouse();

    const std::map<int, KeyInfo>& GetKeys() const { return mKeys; }
    KeyboardKey* GetKey(int note) const;
    int GetCurrentKey() const { return mCurrentKey; }

    // Reads the key folder into the key map.
    void ScanKeyImages(const std::string& folder, int keyCount, int firstNote);

  private:
    void LoadKeysImages();
    void LayoutKeys();
    void ApplyKeyBounds(int note, bool on);

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::map<int, KeyInfo> mKeys;
    int mCurrentKey = -1;
    bool mFit;
    int32_t mFirstParamId;
    int mFirstNote;
    int mFirstKeyOffset = 0;
    bool mTransparency;
    bool mAdjustSpacing;
    float mScaleX;
    std::vector<std::unique_ptr<KeyboardKey>> mPendingKeys;
};

} // namespace Norvane::JuceNorvaneLib
