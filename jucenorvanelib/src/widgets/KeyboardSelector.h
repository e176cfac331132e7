#pragma once
// A flat piano drawn in colours that selects a zone of notes
// ("keyboardselector"): a first and a last note (the active zone) and
// optionally a root note, each in a parameter of the element's list named
// "FirstNote", "LastNote" and "RootNote" (note / 127). The user drags either
// end of the zone, the whole zone or the root marker; keys inside the zone
// are drawn in the active colours, keys whose note-pressed parameter is above
// 0 in the pressed colours. "NotePressed", the last parameter of the list,
// and the nb-keys - 1 parameters after it hold one key each.
//
// With "is-real-kbd" the widget is a playable keyboard instead: a press or a
// drag sets the key under the pointer to 1 and the key left to 0.
//
// Signals: "ActiveZoneDragged" (first, last; (127, 0) once a move ends and
// once the interface is built), "RootNoteDragged" (note; 255 on release).
// Slots: "SetActiveZone" (first, last), "SetActiveNote" (note),
// "SetBlackActiveColor" and "SetWhiteActiveColor" (colour text).
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct KeyboardSelectorAttributes {
    int mKeyCount = 0;
    int mFirstKey = 0;
    float mBlackHeight = 0.5f;
    float mBlackWidth = 0.7f;
    bool mFillBlackNotes = true;
    bool mBlackActiveContour = true;
    juce::Colour mWhiteInactive;
    juce::Colour mWhiteActive;
    juce::Colour mBlackInactive;
    juce::Colour mBlackActive;
    juce::Colour mWhitePressedActive;
    juce::Colour mWhitePressedInactive;
    juce::Colour mBlackPressedActive;
    juce::Colour mBlackPressedInactive;
    juce::Colour mRootInactive;
    juce::Colour mRootActive;
    bool mIsRealKeyboard = false;
    bool mHideWhenAllRangeAvailable = false;
};

class KeyboardSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList {
  public:
    enum Role : size_t { kFirstNote, kLastNote, kRootNote, kNotePressed };
    enum DragMode : int32_t { kDragFirst = 0, kDragLast = 1, kDragRoot = 2, kDragZone = 5 };
    static constexpr uint8_t kNone = 255;

    // Throws CException for the parameter rules of the element.
    KeyboardSelector(const std::string& name, const KeyboardSelectorAttributes& attributes,
                     DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                     const std::vector<std::string>& paramNames);
    ~KeyboardSelector() override;

    static KeyboardSelector* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilder& builder);
    // Throws CException naming the component for keys that are not white or
    // beyond 127, and for fewer than one key.
    static KeyboardSelectorAttributes ReadAttributes(const DeclarativeUI::XmlNode* node, const std::string& name,
                                                     DeclarativeUI::UIBuilderContext& context);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void SetActiveZone(int first, int last);
    // The note whose key lies under x (black keys win over the white keys they cover).
    int NoteAtX(int x) const;

    int GetRangeFirst() const { return mRangeFirst; }
    int GetRangeLast() const { return mRangeLast; }
    int GetRootNote() const { return mRootNote; }
    int GetDragMode() const { return mDragMode; }
    const juce::MouseCursor& GetDraggingHandCursor() const { return mDraggingHand; }
    int GetPressedNote() const { return mPressedNote; }
    bool IsPressed(int note) const { return note >= 0 && note < 128 && mPressedNotes.test(static_cast<size_t>(note)); }
    int GetWhiteKeysCount() const { return mWhiteKeysCount; }
    juce::Rectangle<int> GetKeyRect(int note) const { return mKeyRects.at(static_cast<size_t>(note)); }
    juce::Rectangle<int> GetRootMarker() const { return mRootMarker; }
    const KeyboardSelectorAttributes& GetAttributes() const { return mAttributes; }

  private:
    int FirstKey() const { return mAttributes.mFirstKey; }
    int LastKey() const { return mAttributes.mFirstKey + mAttributes.mKeyCount - 1; }
    bool OnKeyboard(int note) const { return note >= FirstKey() && note <= LastKey(); }
    bool InZone(int note) const { return mRangeFirst <= mRangeLast && note >= mRangeFirst && note <= mRangeLast; }
    int32_t RoleId(Role role) const { return GetParamIdByRole(role); }
    void SetRoleValue(Role role, float value);
    // The controller of the binding of that id, whichever binding is current; null for -1.
    IParameterController* Controller(int32_t paramId);
    // The note-pressed parameter of a key; -1 off the keyboard or without note parameters.
    int32_t NoteParamId(int note) const;
    void SetNotePressedValue(int note, float value);

    void LayoutKeyRects();
    void LayoutRootMarker();
    void HandleRangeMouse(const juce::MouseEvent& event, bool dragging, bool buttonHeld);
    void SetRangeEnd(int index, int note, bool dragging);
    void EmitRangeEnd(int index);
    void HandlePlayable(const juce::MouseEvent& event);
    // The index among the white keys of the white note at or below (or above) the note.
    int WhiteIndexAtOrBelow(int note) const;
    int WhiteIndexAtOrAbove(int note) const;
    void PaintRootMarker(juce::Graphics& g);
    void PaintBlackKeys(juce::Graphics& g);
    void PaintContour(juce::Graphics& g, int note, bool active, bool openUpwards);
    void PaintWhiteKeys(juce::Graphics& g);

    KeyboardSelectorAttributes mAttributes;
    uint8_t mRangeFirst = 0;
    uint8_t mRangeLast = 127;
    uint8_t mRootNote = kNone;
    uint8_t mWhiteKeysCount = 0;
    int32_t mDragMode = kDragFirst;
    // Made once: the cursor is set again at every move over the root marker.
    juce::MouseCursor mDraggingHand;
    bool mZoneDragging = false;
    uint8_t mZoneAnchor = 0;
    std::bitset<128> mPressedNotes;
    uint8_t mPressedNote = kNone;
    std::array<juce::Rectangle<int>, 128> mKeyRects{};
    juce::Rectangle<int> mRootMarker;

    DeclarativeUI::Signal<void(int, int)> mActiveZoneDragged;
    DeclarativeUI::Signal<void(int)> mRootNoteDragged;
};

} // namespace Norvane::JuceNorvaneLib
