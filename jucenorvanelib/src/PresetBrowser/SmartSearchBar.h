#pragma once
// The browser's search field ("smartsearchbar"): a text box that emits
// "SearchChanged" once the user has stopped typing for the refresh delay
// ("refresh-delay", 250 ms by default), and at once when Escape abandons an
// edit. It takes the browser's name characters, 32 at most. The browser
// reads the text when it refreshes.
//
// Message thread only.
#include "widgets/TextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib {

class SmartSearchBar : public TextBox, public juce::Timer, public juce::KeyListener {
  public:
    static constexpr int kDefaultRefreshDelayMs = 250;
    static constexpr int kMaxLength = 32;

    SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes, int refreshDelayMs);
    ~SmartSearchBar() override;

    // Throws CException on a skin error.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    // Empties the field without announcing a change.
    void Clear();
    int GetRefreshDelay() const { return mRefreshDelayMs; }

    // Every key restarts the delay; the key goes on to the editor.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback() override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

  private:
    void RestartDelay();

    int mRefreshDelayMs;
    DeclarativeUI::Signal<void()> mSearchChanged;
};

} // namespace Norvane::JuceNorvaneLib
