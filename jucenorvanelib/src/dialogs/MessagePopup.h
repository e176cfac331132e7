#pragma once
// The interface's one message box ("message-popup", titled "MessagePopup"):
// an overlay over the darkened interface with a title button, a message that
// may run over several lines and up to three buttons with their callbacks.
// Callers find it by name, Reset it, set the title text, SetMessage, SetButton
// and open it. A button press runs that button's callback, then the popup
// closes; a click on the backdrop closes it without a callback; Escape does
// not close it.
//
// Required children: "MessagePopup Title" (a button), "MessagePopup Message",
// "MessagePopup Buttons 1" to "3" (buttons). Message thread only.
#include "widgets/ATopLevelComponent.h"

#include <array>
#include <functional>
#include <string>

namespace Norvane::JuceNorvaneLib {

class MessagePopup : public ATopLevelComponent {
  public:
    using Callback = std::function<bool()>;
    static constexpr float kMessageMarginRatio = 0.15f;

    MessagePopup(const std::string& name, bool darkening);
    ~MessagePopup() override;

    // Throws CException on a malformed "darkening-parent".
    static MessagePopup* Create(DeclarativeUI::XmlNode* node, const std::string& name);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // "Info" with its icon, an empty message, only "Ok".
    void Reset();
    // index 0 to 2 (std::out_of_range above); an empty callback answers true.
    void SetButton(size_t index, const std::string& text, Callback callback, bool visible);
    void SetMessage(const std::string& text);
    void UpdateLayout(const std::string& text);
    float GetTextHeight(const std::string& text) const;

    Button* GetTitle() const { return mTitle; }
    DeclarativeUI::SmartComponent* GetMessage() const { return mMessage; }
    Button* GetButton(size_t index) const { return mSlots.at(index).mButton; }
    int GetRestHeight() const { return mRestHeight; }

  private:
    struct Slot {
        Button* mButton = nullptr;
        Callback mCallback;
    };
    Button* mTitle = nullptr;
    DeclarativeUI::SmartComponent* mMessage = nullptr;
    std::array<Slot, 3> mSlots;
    bool mInLayout = false;
    int mRestHeight = 0;
};

} // namespace Norvane::JuceNorvaneLib
