#pragma once
// Action "component-flasher": makes a list of components blink once. On
// "FlashComponents" (or "FlashComponentsInt", whose integer is ignored) it
// writes one colour of each listed component (background, foreground or text
// colour), fading it from the component's present colour towards a flash
// colour and back in timer steps, and leaves the rest colour behind. It draws
// nothing itself. A component whose colour another widget changes during a
// flash keeps that colour: the flasher stops touching it.
//
// Skin: "refresh-rate" (ticks per second, 20, at least 1), "fade-in" and
// "fade-out" (milliseconds, 0 and 1000), "flash-color" (its alpha is the
// amount of the mix); children "smartcomponent" with "title", "flash-type"
// ("bg-color", "fg-color", "text-color") and an optional "flash-color".
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <string>

namespace Norvane::JuceNorvaneLib {

struct ComponentFlasherAttributes {
    juce::Colour mFlashColour{0xFFFFFFFF};
    float mFlashAmount = 1.0f;
    uint32_t mFadeInSteps = 0;
    uint32_t mFadeOutSteps = 20;
    uint32_t mRefreshRate = 20;
    int32_t mStep = 0;
    bool mFadingIn = false;

    // Steps from the times in milliseconds; throws CException for a refresh
    // rate below 1 (no usable timer period).
    static ComponentFlasherAttributes Make(juce::Colour flashColour, int64_t refreshRate, int64_t fadeInMs,
                                           int64_t fadeOutMs);
};

struct ComponentFlasherEntry {
    enum Kind : int32_t { kBackground = 0, kForeground = 1, kText = 2 };
    Kind mKind = kBackground;
    juce::Colour mFlashColour;
    float mFlashAmount = 1.0f;
    juce::Colour mRestColour;
    juce::Colour mCurrentColour;
    bool mActive = false;
};

class ComponentFlasher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public juce::Timer,
                         public ComponentFlasherAttributes {
  public:
    // Opaque yellow given to AddComponent stands for the flasher's own colour.
    static constexpr juce::uint32 kUseFlasherColour = 0xFFFFFF00;

    // Components are searched below the context's view. Throws CException on
    // a skin error. The caller owns the result.
    static ComponentFlasher* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilderContext& context);
    // The kind of a "flash-type" text; false for any other text.
    static bool KindFromName(const std::string& text, ComponentFlasherEntry::Kind& kind);

    ComponentFlasher(const std::string& name, const ComponentFlasherAttributes& attributes);
    ~ComponentFlasher() override;

    void AddComponent(DeclarativeUI::SmartComponent* component, ComponentFlasherEntry::Kind kind, juce::Colour colour);
    void StartFlash();
    void StopFlash();

    void timerCallback() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The timer period in milliseconds.
    int GetPeriodMs() const { return static_cast<int>(1000 / mRefreshRate); }
    const std::map<DeclarativeUI::SmartComponent*, ComponentFlasherEntry>& GetEntries() const { return mEntries; }

    static juce::Colour ReadColour(const DeclarativeUI::SmartComponent& component, ComponentFlasherEntry::Kind kind);
    static void WriteColour(DeclarativeUI::SmartComponent& component, ComponentFlasherEntry::Kind kind,
                            juce::Colour colour);

  private:
    void WriteMix(DeclarativeUI::SmartComponent& component, ComponentFlasherEntry& entry, uint32_t divisor);

    std::map<DeclarativeUI::SmartComponent*, ComponentFlasherEntry> mEntries;
};

} // namespace Norvane::JuceNorvaneLib
