/*
 * Turns bursts of key presses into one delayed search signal. Both key handlers restart the same
 * timer, and its callback emits once; Escape emits without the wait, and clearing cancels it.
 */
#include "PresetBrowser/SmartSearchBar.h"

#include "DeclarativeUI/UIBuilder.h"
#include "PresetBrowser/EditableButton.h"
#include "widgets/ElementReader.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

SmartComponent* SmartSearchBar::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    TextBoxAttributes attributes = GetTextBoxAttribute(node, context);
    attributes.mEditable = true;
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const int delay =
        read.Has("refresh-delay") ? static_cast<int>(read.Number("refresh-delay")) : kDefaultRefreshDelayMs;
    // The cast drops fractions and the floor is 1 ms: 0.9 becomes 0, then 1.
    return new SmartSearchBar(name, attributes, std::max(1, delay));
}

SmartSearchBar::SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes, int refreshDelayMs)
    : TextBox(name, attributes), mRefreshDelayMs(refreshDelayMs)
{
    // Replaces whatever rule the box's own attributes set.
    SetInputRestrictions(kMaxLength, kBrowserNameCharacters);
    mEditor.addKeyListener(this);
    RegisterSignal<void()>("SearchChanged", &mSearchChanged);
}

SmartSearchBar::~SmartSearchBar()
{
    EndLife();
    stopTimer();
    // The editor belongs to the base class and outlives this part, so it must not keep the
    // pointer.
    mEditor.removeKeyListener(this);
}

void SmartSearchBar::RestartDelay()
{
    stopTimer();
    startTimer(mRefreshDelayMs);
}

bool SmartSearchBar::keyPressed(const juce::KeyPress&, juce::Component*)
{
    RestartDelay();
    // False lets the key travel on, so the editor still receives the character.
    return false;
}

bool SmartSearchBar::keyPressed(const juce::KeyPress&)
{
    RestartDelay();
    return false;
}

void SmartSearchBar::timerCallback()
{
    // JUCE timers repeat until stopped; stopping first also preserves a restart made by a handler.
    stopTimer();
    mSearchChanged();
}

void SmartSearchBar::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    const LifeWatch self = GetLifeWatch();
    TextBox::textEditorEscapeKeyPressed(editor);
    // The base handler may end this object's life, so members are off limits until this check.
    if (!self.IsAlive())
        return;
    stopTimer();
    mSearchChanged();
}

void SmartSearchBar::Clear()
{
    // A pending delay would otherwise announce the cleared text.
    stopTimer();
    mEditor.setText({}, false);
    SetText({});
}

} // namespace Norvane::JuceNorvaneLib
