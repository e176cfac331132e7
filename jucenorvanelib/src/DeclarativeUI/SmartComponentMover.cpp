/*
 * Lets a user move and resize interface components while the program runs. Alt-click selects a
 * component, Alt-drag or the arrow keys move it, and a row of text fields shows its title and
 * bounds and applies typed bounds on Return. The selection is a watched pointer shared by the
 * handlers, which fetch it again on each event because the component may have been deleted in
 * between. A drag is measured from the origin that selecting records, so the mouse-down has to be
 * handled before it. Drag and arrow moves stay inside the parent, which is also told the new
 * bounds.
 */
#include "DeclarativeUI/SmartComponentMover.h"

#include "LookAndFeel/AColour.h"

#include "ArithmeticExpression.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

constexpr int kRowHeight = 30;
// Fits the editor's layout exactly: a 30 pixel label followed by a 50 pixel field. The title
// editor is the same sum with its wider field, 30 + 150 = 180.
constexpr int kMinEditorWidth = 80;
constexpr int kTitleFieldWidth = 150;
constexpr int kTitleEditorWidth = 180;
// UpdateFields fills the editors by index, so its texts must keep this order. The Return handler
// looks up x, y, w and h by name and relies on each of them being here.
const char* const kAttributes[] = {"title", "x", "y", "w", "h"};

// A position limited to [0, room]: the upper limit first, so that a component
// larger than its parent stays at 0.
int Clamp(int value, int room)
{
    // A component 120 wide in a parent 100 wide has room -20: min gives at most -20 and max lifts
    // it to 0.
    return std::max(0, std::min(value, room));
}

} // namespace

ComponentAttributeEditor::ComponentAttributeEditor(const std::string& attribute)
    : SmartComponent(attribute), mLabel(attribute + "_label")
{
    mLabel.setBounds(0, 0, 30, kRowHeight);
    mLabel.SetText(attribute);
    mLabel.SetTextColour(AColour::GetInstance().GetColour("popupmenu-text"));
    mLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(mLabel);
    mEditor.setBounds(30, 5, 50, 20);
    addAndMakeVisible(mEditor);
}

ComponentAttributeEditor::~ComponentAttributeEditor()
{
    EndLife();
}

SmartComponentMover::SmartComponentMover(const std::string& name) : ISmartComponentListener(name), SmartComponent(name)
{
    int x = 0;
    for (const char* attribute : kAttributes) {
        auto editor = std::make_unique<ComponentAttributeEditor>(attribute);
        if (editor->getName() == "title") {
            juce::TextEditor& field = editor->GetTextEditor();
            field.setBounds(field.getX(), field.getY(), kTitleFieldWidth, field.getHeight());
            editor->setSize(kTitleEditorWidth, kRowHeight);
        }
        // If the four bounds editors start no wider than the minimum, the row ends up 180 + 4 * 80
        // = 500 pixels wide.
        const int width = std::max(editor->getWidth(), kMinEditorWidth);
        editor->setBounds(x, 0, width, kRowHeight);
        x += width;
        addAndMakeVisible(*editor);
        editor->GetTextEditor().addListener(this);
        // JUCE's child list doesn't own components, so this vector keeps the editors alive. The
        // move comes last because the lines above still use the pointer.
        mEditors.push_back(std::move(editor));
    }
    setBounds(getX(), getY(), x, kRowHeight);
    UpdateFields();
}

SmartComponentMover::~SmartComponentMover()
{
    EndLife();
    // The component outlives its tools: it keeps no highlight of a mover gone.
    if (SmartComponent* selected = mSelected.Get()) {
        selected->mEditHighlight = false;
        selected->repaint();
    }
    // The fields hold a raw pointer to this listener, so it is taken out before the editors are
    // destroyed.
    for (const auto& editor : mEditors)
        editor->GetTextEditor().removeListener(this);
}

ComponentAttributeEditor* SmartComponentMover::GetEditor(const std::string& attribute) const
{
    // A linear search over a handful of editors. An unknown name gives null, so callers that don't
    // check must pass one of kAttributes.
    for (const auto& editor : mEditors)
        if (editor->getName().toStdString() == attribute)
            return editor.get();
    return nullptr;
}

void SmartComponentMover::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event)
{
    if (event.mods.isAltDown())
        Select(component);
    else
        ClearSelection();
    UpdateFields();
}

void SmartComponentMover::Select(SmartComponent* component)
{
    // The old highlight goes first; selecting the same component again simply switches it back on.
    if (SmartComponent* previous = mSelected.Get()) {
        previous->mEditHighlight = false;
        previous->repaint();
    }
    // Assigned before the null check, so that selecting null also drops the previous selection.
    mSelected = component ? WatchedPointer<SmartComponent>(component) : WatchedPointer<SmartComponent>();
    if (!component)
        return;
    component->mEditHighlight = true;
    component->repaint();
    setWantsKeyboardFocus(true);
    // JUCE expects a component to be on screen when it asks for the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();
    // Later drag events add the mouse travel to this position.
    mDragOriginX = component->getX();
    mDragOriginY = component->getY();
}

void SmartComponentMover::ClearSelection()
{
    SmartComponent* selected = mSelected.Get();
    // Reset even when the component no longer exists; only the highlight and focus changes below
    // depend on it.
    mSelected.Reset();
    if (!selected)
        return;
    selected->mEditHighlight = false;
    selected->repaint();
    setWantsKeyboardFocus(false);
}

void SmartComponentMover::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!event.mods.isAltDown())
        return;
    if (component && dynamic_cast<SmartComponent*>(component->getParentComponent())) {
        const juce::Component* parent = component->getParentComponent();
        // The difference is the whole travel since the press, so it is added to the recorded
        // origin, not to the current position. With origin 30, a travel of 12, a parent 100 wide
        // and a component 60 wide, 42 is limited to 40.
        const int x = Clamp(mDragOriginX + juce::roundToInt(event.position.x - event.mouseDownPosition.x),
                            parent->getWidth() - component->getWidth());
        const int y = Clamp(mDragOriginY + juce::roundToInt(event.position.y - event.mouseDownPosition.y),
                            parent->getHeight() - component->getHeight());
        component->setBounds(x, y, component->getWidth(), component->getHeight());
        static_cast<SmartComponent*>(component->getParentComponent())
            ->SetChildRelBounds(component, x, y, component->getWidth(), component->getHeight());
    }
    UpdateFields();
}

void SmartComponentMover::onSmartComponentDeleted(SmartComponent* component)
{
    // Reset directly instead of through ClearSelection, which would set the highlight on and
    // repaint a component that is being deleted.
    if (mSelected.PointsTo(component)) {
        mSelected.Reset();
        setWantsKeyboardFocus(false);
        UpdateFields();
    }
}

bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    SmartComponent* selected = mSelected.Get();
    // Returning false leaves the key unused, so JUCE can offer it to other components.
    if (!selected || !selected->getParentComponent())
        return false;
    int x = selected->getX();
    int y = selected->getY();
    if (key.isKeyCode(juce::KeyPress::upKey))
        --y;
    else if (key.isKeyCode(juce::KeyPress::downKey))
        ++y;
    else if (key.isKeyCode(juce::KeyPress::leftKey))
        --x;
    else if (key.isKeyCode(juce::KeyPress::rightKey))
        ++x;
    else
        return false;
    MoveSelectedTo(x, y);
    return true;
}

void SmartComponentMover::MoveSelectedTo(int x, int y)
{
    // Callers must make sure that something is selected and has a parent, as keyPressed does;
    // neither is checked again here.
    SmartComponent* selected = mSelected.Get();
    const juce::Component* parent = selected->getParentComponent();
    const int width = selected->getWidth();
    const int height = selected->getHeight();
    x = Clamp(x, parent->getWidth() - width);
    y = Clamp(y, parent->getHeight() - height);
    selected->setBounds(x, y, width, height);
    if (auto* smartParent = dynamic_cast<SmartComponent*>(selected->getParentComponent()))
        smartParent->SetChildRelBounds(selected, x, y, width, height);
}

void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor&)
{
    SmartComponent* selected = mSelected.Get();
    if (!selected)
        return;
    // Return in any field, the title included, applies all four bounds; the title text itself
    // isn't read. Every value is evaluated before setBounds, so one bad field leaves the component
    // as it was.
    int values[4] = {};
    const char* const fields[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        const std::string text = GetEditor(fields[i])->GetTextEditor().getText().toStdString();
        try {
            const double value = ArithmeticExpression::evaluate(text);
            // Rules out NaN, infinity and values too large to convert to int. The throw lands in
            // the handler below, so these cases are logged in the same way as a malformed
            // expression.
            if (!std::isfinite(value) || std::abs(value) > 1.0e6)
                throw std::range_error("out of range");
            values[i] = static_cast<int>(std::trunc(value));
        } catch (const std::exception& e) {
            NV_LOG_LOC("gui", kLogError, "Could not apply the bounds of ", selected->getName().toStdString(), ": ",
                       fields[i], " = \"", text, "\": ", e.what());
            return;
        }
    }
    selected->setBounds(values[0], values[1], values[2], values[3]);
}

void SmartComponentMover::UpdateFields()
{
    SmartComponent* selected = mSelected.Get();
    // One text per editor, in the order of kAttributes. With nothing selected, the title shows a
    // placeholder and the bounds are empty.
    const std::string texts[] = {
        selected ? selected->getName().toStdString() : std::string(kUndefinedTitle),
        selected ? std::to_string(selected->getX()) : std::string(),
        selected ? std::to_string(selected->getY()) : std::string(),
        selected ? std::to_string(selected->getWidth()) : std::string(),
        selected ? std::to_string(selected->getHeight()) : std::string(),
    };
    for (size_t i = 0; i < mEditors.size(); ++i)
        mEditors[i]->GetTextEditor().setText(juce::String::fromUTF8(texts[i].c_str()), true);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
