/*
 * Runs a form dialog from layout to closing, with mWindow as the shared state: set during a
 * showing, null otherwise. Both ways of showing go through PrepareWindow, which makes the dialog
 * the content of a fresh TempDialog. A modal showing ends in the callback handed to the presenter,
 * a non-modal one in handleMessage after its window was hidden; either way the entries' texts are
 * stored before Dismiss, and the signal follows it. UpdateAfterChildrenLoading must have run if
 * the panel is to cover the parent.
 */
#include "dialogs/NorvaneDialog.h"

#include "LookAndFeel/AColour.h"
#include "dialogs/Presenter.h"

#include "CException.h"
#include "CLog.h"
#include "Params/XmlDocument.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr int kEntryHeight = 25;
constexpr int kEntryLengthLimit = 32;

juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

// A decimal number at the start of the text, 0 when there is none.
int LeadingInteger(const XmlAttribute* attribute, int defaultValue)
{
    // Only a missing attribute gives the default: "120px" reads as 120, while "wide" reads as 0.
    if (!attribute)
        return defaultValue;
    return static_cast<int>(std::strtol(XmlTools::AttributeValue(attribute).c_str(), nullptr, 10));
}

} // namespace

// ---------------------------------------------------------------------------
// TempDialog

NorvaneDialog::TempDialog::TempDialog(NorvaneDialog& dialog)
    : juce::DialogWindow({}, AColour::GetInstance().GetColour("window-bg"), true, true), mDialog(dialog)
{
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, false);
    // Inside a host the window must not fall behind the host's own.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        setAlwaysOnTop(true);
}

void NorvaneDialog::TempDialog::closeButtonPressed()
{
    mDialog.Close({});
}

void NorvaneDialog::TempDialog::paint(juce::Graphics& g)
{
    juce::LookAndFeel& look = getLookAndFeel();
    look.fillResizableWindowBackground(g, getWidth(), getHeight(), getBorderThickness(), *this);
    const juce::Rectangle<int> bar = getTitleBarArea();
    juce::Graphics::ScopedSaveState state(g);
    // The bar is in window coordinates, so clipping comes before the origin moves. The title keeps
    // 6 pixels free on either side: a bar 300 wide leaves it 288.
    g.reduceClipRegion(bar);
    g.setOrigin(bar.getPosition());
    look.drawDocumentWindowTitleBar(*this, g, bar.getWidth(), bar.getHeight(), 6, std::max(1, bar.getWidth() - 12),
                                    nullptr, false);
}

// ---------------------------------------------------------------------------
// NorvaneDialog

NorvaneDialog::NorvaneDialog(const std::string& name, int width, int height, juce::Component* centringComponent)
    : SmartComponent(name), mWindowTitle(name), mConstructionWidth(width), mConstructionHeight(height),
      mCentringComponent(centringComponent), mTransparentPanel(name + "_TransparentPanel")
{
    mDescription.setName("DialogDescription");
    addAndMakeVisible(mDescription);
    mTransparentPanel.mBgColour = NoColour;
    RegisterSignal("ButtonClosePressed", &mButtonClosePressed);
    setBounds(getX(), getY(), width, height);
}

// Dismiss runs while the members still exist, because it takes this object out of the window and
// hides the panel. The panel then leaves the parent, which holds it as a child without owning it.
NorvaneDialog::~NorvaneDialog()
{
    EndLife();
    Dismiss();
    for (ButtonEntry& entry : mButtons)
        entry.mButton->removeListener(this);
    for (EditorEntry& entry : mEditors)
        entry.mEditor->removeListener(this);
    if (auto* parent = mTransparentPanel.getParentComponent())
        parent->removeChildComponent(&mTransparentPanel);
}

NorvaneDialog* NorvaneDialog::Create(XmlNode* node, const std::string& name, UIBuilderContext& context,
                                     juce::Component* centringComponent)
{
    const std::string title = XmlTools::GetRequiredAttribute(node, "window-title");
    const std::string nodeName(node->name(), node->name_size());
    // Held by a unique_ptr until the end, so that a malformed boolean, which throws, does not leak
    // the dialog. The caller owns the released pointer.
    auto dialog = std::make_unique<NorvaneDialog>(name, 0, 0, centringComponent);
    dialog->mWindowTitle = title;
    dialog->mEntryInset = LeadingInteger(node->first_attribute("padding-w"), 100);
    dialog->mMaxNameLength = LeadingInteger(node->first_attribute("edit-length"), 128);
    if (const XmlAttribute* darkening = node->first_attribute("darkening-parent"))
        dialog->SetDarkening(XmlTools::ReadBoolAttribute(darkening, nodeName, &context.mConstants));
    if (const XmlAttribute* modal = node->first_attribute("modal"))
        dialog->mModal = XmlTools::ReadBoolAttribute(modal, nodeName, &context.mConstants);
    return dialog.release();
}

void NorvaneDialog::SetDarkening(bool darkening)
{
    mTransparentPanel.mBgColour = darkening ? juce::Colours::black.withAlpha(0.5f) : NoColour;
}

void NorvaneDialog::SetDescription(const std::string& text, int height)
{
    mDescription.setText(Utf8(text), juce::dontSendNotification);
    // Empty text collapses the label so that the entries move up. With height -1, a dialog of 400
    // by 200 gets a label 380 wide and 200 - 32 - 5 = 163 high.
    if (text.empty())
        mDescription.setBounds(mDescription.getX(), mDescription.getY(), 0, 0);
    else
        mDescription.setBounds(kHorizontalMargin, kVerticalMargin, getWidth() - 2 * kHorizontalMargin,
                               height == -1 ? getHeight() - kButtonRowHeight - kVerticalMargin : height);
    ResizeSmartComponent();
}

void NorvaneDialog::ShowErrorMessage(const std::string& text, bool)
{
    SetDescription(text, 30);
    const juce::Font current = mDescription.getFont();
    const juce::Font bold = current.withStyle(juce::Font::bold | (current.isItalic() ? juce::Font::italic : 0) |
                                              (current.isUnderlined() ? juce::Font::underlined : 0));
    if (!(bold == current)) {
        mDescription.setFont(bold);
        mDescription.repaint();
    }
    mDescription.setColour(juce::Label::textColourId, juce::Colour(0xffff0000));
    mDescription.setVisible(true);
}

void NorvaneDialog::OnEditorEvent(juce::TextEditor& editor)
{
    const LifeWatch self = GetLifeWatch();
    for (size_t i = 0; i < mEditors.size() && self.IsAlive(); ++i)
        if (mEditors[i].mEditor.get() == &editor && mEditors[i].mCallback)
            mEditors[i].mCallback(this);
}

juce::TextButton* NorvaneDialog::AddButton(const std::string& text, Callback callback)
{
    auto button = std::make_unique<juce::TextButton>(Utf8(text));
    button->addListener(this);
    juce::TextButton* raw = button.get();
    // PressButton calls the stored callback without testing it, and calling an empty std::function
    // would throw.
    if (!callback)
        callback = [](NorvaneDialog*) { return true; };
    mButtons.push_back({std::move(button), std::move(callback)});
    addAndMakeVisible(raw);
    ResizeSmartComponent();
    return raw;
}

juce::TextEditor* NorvaneDialog::AddTextEditor(const std::string& name, const std::string& labelText,
                                               const std::string& initialText, Callback callback)
{
    auto editor = std::make_unique<juce::TextEditor>(Utf8(name));
    addAndMakeVisible(editor.get());
    editor->setWantsKeyboardFocus(true);
    mMaxNameLength = kEntryLengthLimit;
    editor->setInputRestrictions(kEntryLengthLimit, {});
    editor->addListener(this);
    editor->setText(Utf8(initialText), true);
    // ResizeSmartComponent later sets position and width but keeps this height.
    editor->setBounds(editor->getX(), editor->getY(), getWidth() - 2 * mEntryInset, kEntryHeight);
    editor->setSelectAllWhenFocused(true);

    auto label = std::make_unique<juce::Label>(Utf8(labelText), Utf8(labelText));
    // Attached on the left, the label follows the entry by itself, which is why the layout code
    // never places labels; it uses the room left by mEntryInset.
    label->attachToComponent(editor.get(), true);
    addAndMakeVisible(label.get());

    juce::TextEditor* raw = editor.get();
    mEditors.push_back({std::move(editor), std::move(callback), std::move(label), false});
    ResizeSmartComponent();
    return raw;
}

void NorvaneDialog::Open(const std::string&)
{
    if (mModal)
        ShowModal();
    else
        ShowNonModal();
}

void NorvaneDialog::PrepareWindow()
{
    if (mParentComponent) {
        mTransparentPanel.setBounds(mTransparentPanel.getX(), mTransparentPanel.getY(), mParentComponent->getWidth(),
                                    mParentComponent->getHeight());
        mTransparentPanel.setVisible(true);
        mTransparentPanel.toFront(false);
    }
    Dismiss();
    mWindow = std::make_unique<TempDialog>(*this);
    mWindow->addComponentListener(this);
    // The window takes its size from the dialog without owning it. This also moves the dialog out
    // of its former parent, which from then on is reached through mParentComponent.
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(Utf8(mWindowTitle));
    mWindow->centreAroundComponent(mCentringComponent, mWindow->getWidth(), mWindow->getHeight());
    mWindow->addToDesktop(mWindow->getDesktopWindowStyleFlags());
}

void NorvaneDialog::GrabFocusForEntries()
{
    if (!mEditors.empty() && GetPresenter().TakesKeyboardFocus())
        grabKeyboardFocus();
}

void NorvaneDialog::ShowModal(Completion done)
{
    PrepareWindow();
    mCompletion = std::move(done);
    setVisible(true);
    TempDialog* window = mWindow.get();
    GetPresenter().EnterModal(*window, GetLifeToken().Guard([this, window](int result) {
        // An answer for a window that an earlier showing left behind.
        if (mWindow.get() != window)
            return;
        StoreResults();
        Dismiss();
        Fire(mIsNotVisibleSignal);
        // Moved into a local and cleared first, so the completion may call ShowModal again without
        // its new completion being overwritten afterwards. Nothing of the dialog is touched after
        // the call.
        Completion completion = std::move(mCompletion);
        mCompletion = {};
        if (completion)
            completion(result);
    }));
    Fire(mIsVisibleSignal);
    GrabFocusForEntries();
}

void NorvaneDialog::ShowNonModal()
{
    PrepareWindow();
    setVisible(true);
    mWindow->setVisible(true);
    Fire(mIsVisibleSignal);
    GrabFocusForEntries();
}

void NorvaneDialog::Close(const std::string&)
{
    const LifeWatch self = GetLifeWatch();
    setVisible(false);
    mButtonClosePressed();
    // The signal's handlers may have deleted the dialog or dismissed the window, so life is tested
    // before mWindow is read.
    if (!self.IsAlive() || !mWindow)
        return;
    if (mModal) {
        GetPresenter().EndModal(*mWindow, -1);
    } else {
        // Hiding the window calls componentVisibilityChanged, which stores the texts and posts the
        // closing message. The window is not deleted here, as Close may be running inside its
        // closeButtonPressed.
        mWindow->setVisible(false);
        if (mWindow)
            if (juce::Component* content = mWindow->getContentComponent())
                content->setVisible(false);
    }
}

void NorvaneDialog::Dismiss()
{
    if (!mWindow)
        return;
    // With mWindow emptied first, code that runs during the teardown sees no showing. The listener
    // goes before the window leaves the desktop, so the teardown is not mistaken for the user
    // hiding it.
    std::unique_ptr<TempDialog> window = std::move(mWindow);
    window->removeComponentListener(this);
    window->removeFromDesktop();
    window->clearContentComponent();
    mTransparentPanel.setVisible(false);
    juce::Component::setVisible(false);
}

// Keyed by the entry's name: of two entries with the same name the later one wins. Names stored
// earlier stay until overwritten.
void NorvaneDialog::StoreResults()
{
    for (const EditorEntry& entry : mEditors)
        mResults[entry.mEditor->getName().toStdString()] = entry.mEditor->getText().toStdString();
}

std::string NorvaneDialog::GetAttributeValue(const std::string& name) const
{
    const auto found = mResults.find(name);
    if (found != mResults.end())
        return found->second;
    NV_LOG_LOC("gui", kLogError, "Attribute ", name, " not found for dialog ", getName().toStdString());
    return {};
}

void NorvaneDialog::UpdateAfterChildrenLoading()
{
    // Remembered here because the dialog's actual parent changes to the window at a showing. The
    // panel is added hidden; PrepareWindow shows it.
    mParentComponent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (!mParentComponent)
        NV_THROW("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent");
    mParentComponent->addChildComponent(mTransparentPanel);
}

void NorvaneDialog::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    const int width = getWidth();
    const int height = getHeight();
    const int count = static_cast<int>(mButtons.size());
    if (count > 0) {
        // Two buttons in a width of 400 need 2 * (20 + 80) = 200, so they stay 80 wide and sit at
        // x 200 and 300. In a width of 150 they shrink to 150 / 2 - 20 = 55 and sit at 0 and 75.
        int buttonWidth = kButtonWidth;
        if (count * (kButtonGap + kButtonWidth) > width)
            buttonWidth = width / count - kButtonGap;
        for (int i = 0; i < count; ++i)
            mButtons[static_cast<size_t>(i)].mButton->setBounds(width - (count - i) * (buttonWidth + kButtonGap),
                                                                height - kButtonRowHeight + kVerticalMargin,
                                                                buttonWidth, kButtonRowHeight - 2 * kVerticalMargin);
    }
    // With a description at y 5 and 30 high the first entry is at 40 and a second, if both are 25
    // high, at 70.
    int y = mDescription.getY() + mDescription.getHeight() + kVerticalMargin;
    for (EditorEntry& entry : mEditors) {
        juce::TextEditor& editor = *entry.mEditor;
        editor.setBounds(mEntryInset, y, width - 2 * mEntryInset, editor.getHeight());
        y += editor.getHeight() + kVerticalMargin;
    }
    // Inside its window the window places it.
    if (!mWindow || getParentComponent() != mWindow.get())
        if (getParentComponent() || isOnDesktop())
            centreWithSize(width, height);
}

void NorvaneDialog::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    repaint();
}

void NorvaneDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    OnEditorEvent(editor);
}

void NorvaneDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    OnEditorEvent(editor);
}

void NorvaneDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    OnEditorEvent(editor);
}

int NorvaneDialog::ButtonIndex(const juce::Button* button) const
{
    for (size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].mButton.get() == button)
            return static_cast<int>(i);
    return -1;
}

void NorvaneDialog::PressButton(int index)
{
    const LifeWatch self = GetLifeWatch();
    // Copied so that the callback being run survives if it deletes the dialog, and with it
    // mButtons. The index must be valid, as it is not checked here.
    const Callback callback = mButtons[static_cast<size_t>(index)].mCallback;
    const bool ends = callback(this);
    if (ends && self.IsAlive() && mWindow)
        GetPresenter().EndModal(*mWindow, index);
}

void NorvaneDialog::buttonClicked(juce::Button* button)
{
    const int index = ButtonIndex(button);
    if (index >= 0)
        PressButton(index);
}

void NorvaneDialog::componentVisibilityChanged(juce::Component& component)
{
    // Only a non-modal window that is now hidden counts: showing the window also lands here, and a
    // modal one is finished by the callback in ShowModal.
    if (mModal || !mWindow || &component != mWindow.get() || mWindow->isVisible())
        return;
    StoreResults();
    // Posted, as the window is still inside its own setVisible call and must not be deleted there.
    postMessage(new CloseNonModalMessage());
}

void NorvaneDialog::handleMessage(const juce::Message& message)
{
    // The window may already be gone by the time the message arrives, and then there is nothing
    // left to end.
    if (!dynamic_cast<const CloseNonModalMessage*>(&message) || !mWindow)
        return;
    Dismiss();
    Fire(mIsNotVisibleSignal);
}

} // namespace Norvane::JuceNorvaneLib
