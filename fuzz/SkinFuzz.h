#pragma once
// A screen builder over the fake parameter layer, as the interface tests
// build skins: a root view, a few named parameters and the product widgets
// the fuzzed skins use. One per input; the GUI framework is set up once.
#include "FuzzSupport.h"
#include "UITestKit.h"
#include "WindowManagerAtoms.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "actions/LocalPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::Fuzz {

namespace UI = JuceNorvaneLib::DeclarativeUI;

// The root view, a base of the builder so that it outlives the builder's
// teardown; the parameter table is a base before it, so that the widgets the
// view holds unregister from a live table.
struct ScreenRoot {
    UI::ViewComp mView{"View Component"};
};

// The widget a "localpresetmanager" element names as its handler.
class PresetHandler : public UI::SmartComponent, public JuceNorvaneLib::LocalPresetManager::GuiHandler {
  public:
    explicit PresetHandler(const std::string& name) : SmartComponent(name) {}
    ~PresetHandler() override { EndLife(); }
};

class ScreenBuilder : public virtual Test::TestUIBuilderParts, public ScreenRoot, public Test::TestUIBuilder {
  public:
    ScreenBuilder() : TestUIBuilder(0, nullptr, &mView)
    {
        AddContinuous(1, "Attack", 0.1f);
        AddContinuous(2, "Decay", 0.2f);
        AddContinuous(3, "Sustain", 0.3f);
        AddContinuous(4, "Release", 0.4f);
        AddDiscrete(5, "Wave", {"Saw", "Square", "Sine"}, 1.0f);
        AddData(6, "Name", 12);
        AddData(7, "Shape", 16);
    }

    UI::SmartComponent* BuildProductComponent(UI::XmlNode* element, const std::string& title) override
    {
        if (std::string(element->name(), element->name_size()) == "preset-handler")
            return new PresetHandler(title);
        return nullptr;
    }
};

// JUCE's GUI side and the interface's framework, for the rest of the process.
inline void PrepareScreens()
{
    Prepare();
    static const bool done = [] {
        // Interned before JUCE opens the display: a bare X server lacks the
        // window manager's atoms, and JUCE sets the properties of a window a
        // skin opens with them unchecked (the X library would end the process).
        static const Test::ScopedWindowManagerAtoms atoms;
        // Never shut down: the process ends with JUCE still up.
        juce::initialiseJuce_GUI();
        JuceNorvaneLib::StartGuiFramework();
        return true;
    }();
    (void)done;
}

// Paints the view as a window would, cut to a bounded size.
inline void PaintScreen(juce::Component& view)
{
    const juce::Rectangle<int> area = view.getLocalBounds().getIntersection({0, 0, 1024, 768});
    if (!area.isEmpty())
        view.createComponentSnapshot(area, true, 1.0f);
}

// What one input leaves behind: cached pictures.
inline void ForgetScreens()
{
    JuceNorvaneLib::NorvaneImageManager::GetInstance().ClearCache();
    juce::ImageCache::releaseUnusedImages();
}

} // namespace Norvane::Fuzz
