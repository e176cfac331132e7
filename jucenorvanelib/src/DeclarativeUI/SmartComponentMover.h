#pragma once
// The skin developer's component mover: an Alt-click on any component it
// listens to selects it (red edit highlight), Alt-drag moves it inside its
// parent, the arrow keys move it by one pixel, and a row of text fields shows
// its name and bounds. Bounds typed into the fields (arithmetic expressions,
// "10+5") are applied with Return. A plain click drops the selection.
//
// The debug toolbar owns the mover; while the root view shows the toolbar the
// UI builder registers it on every component of its registry. The selection
// is held through the component's life watch: a component deleted while
// selected is forgotten, never touched again.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// One labelled text field of the mover, named after its attribute.
class ComponentAttributeEditor : public SmartComponent {
  public:
    explicit ComponentAttributeEditor(const std::string& attribute);
    ~ComponentAttributeEditor() override;

    SmartComponent& GetLabel() { return mLabel; }
    juce::TextEditor& GetTextEditor() { return mEditor; }

  private:
    SmartComponent mLabel;
    juce::TextEditor mEditor;
};

class SmartComponentMover : public ISmartComponentListener, public SmartComponent, public juce::TextEditor::Listener {
  public:
    static constexpr const char* kUndefinedTitle = "Undefined";

    explicit SmartComponentMover(const std::string& name);
    ~SmartComponentMover() override;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override {}
    void onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // The selected component, null without one (or once it is gone).
    SmartComponent* GetSelected() const { return mSelected.Get(); }
    // The editor of "title", "x", "y", "w" or "h"; null for another name.
    ComponentAttributeEditor* GetEditor(const std::string& attribute) const;
    const std::vector<std::unique_ptr<ComponentAttributeEditor>>& GetEditors() const { return mEditors; }

  private:
    void Select(SmartComponent* component);
    void ClearSelection();
    // Moves the selected component to (x, y) inside its parent, recorded as
    // the child's new bounds when the parent is a smart component.
    void MoveSelectedTo(int x, int y);
    void UpdateFields();

    std::vector<std::unique_ptr<ComponentAttributeEditor>> mEditors;
    WatchedPointer<SmartComponent> mSelected;
    int mDragOriginX = 0;
    int mDragOriginY = 0;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
