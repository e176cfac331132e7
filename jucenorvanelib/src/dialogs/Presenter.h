#pragma once
// How the interface shows what waits for the user: popup menus, modal-state
// components (dialog windows), message boxes and file choosers. The plug-in
// runs inside someone else's process and never runs a nested message loop, so
// every request returns at once and its answer arrives in a completion, on the
// message thread, after the request has returned:
//   menu         the chosen item id, or 0 when dismissed;
//   modal state  the result given to EndModal, or 0 when the component was
//                hidden (Escape on a dialog window) or deleted;
//   message box  the index of the pressed button from 0 (Escape counts as the
//                last button), or -1 when no box could be shown;
//   file chooser the chosen path, or none when cancelled.
// A completion that touches an object checks that object's life first
// (LifeToken::Guard): the object may be gone when the answer comes.
//
// One presenter serves the whole interface; tests install a scripted one.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct MessageBoxRequest {
    std::string mTitle;
    std::string mMessage;
    // One to three texts; none gives one "Ok".
    std::vector<std::string> mButtons;
    juce::MessageBoxIconType mIcon = juce::MessageBoxIconType::NoIcon;
    juce::Component* mAssociatedComponent = nullptr;
};

struct FileChooserRequest {
    enum class Mode { kOpen, kSave, kFolder };
    Mode mMode = Mode::kOpen;
    std::string mTitle;
    // File or folder the chooser starts at; empty: the user's home.
    std::string mStart;
    // Patterns joined by ";" ("*.wav;*.aif"); empty: every file.
    std::string mFilter;
    bool mNative = true;
    // The window the chooser is for: the chooser opens in a window of its
    // own centred on that one and kept above it (transient for the top-level
    // window that holds it, wherever a host keeps that one). None: a window
    // of its own (the system's chooser where there is one).
    juce::Component* mParent = nullptr;
};

class IPresenter {
  public:
    using Completion = std::function<void(int)>;
    using PathCompletion = std::function<void(std::optional<std::string>)>;

    virtual ~IPresenter() = default;

    virtual void ShowMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Completion done) = 0;
    // Shows the component (a desktop window or a child) in modal state.
    virtual void EnterModal(juce::Component& component, Completion done) = 0;
    // Ends a modal state entered here; nothing for a component that is not in one.
    virtual void EndModal(juce::Component& component, int result) = 0;
    virtual bool IsModal(const juce::Component& component) const = 0;
    virtual void ShowMessageBox(const MessageBoxRequest& request, Completion done) = 0;
    virtual void ChooseFile(const FileChooserRequest& request, PathCompletion done) = 0;
    // Whether what it shows takes the keyboard focus.
    virtual bool TakesKeyboardFocus() const { return true; }
};

// JUCE's asynchronous calls: PopupMenu::showMenuAsync, enterModalState with a
// callback, AlertWindow::showAsync, FileChooser::launchAsync (JUCE's own
// chooser where the system offers none) or, for a chooser with a parent,
// JUCE's own file dialog in a window transient for the parent's.
class DefaultPresenter : public IPresenter {
  public:
    explicit DefaultPresenter(bool takesKeyboardFocus = true);
    ~DefaultPresenter() override;

    void ShowMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Completion done) override;
    void EnterModal(juce::Component& component, Completion done) override;
    void EndModal(juce::Component& component, int result) override;
    bool IsModal(const juce::Component& component) const override;
    void ShowMessageBox(const MessageBoxRequest& request, Completion done) override;
    void ChooseFile(const FileChooserRequest& request, PathCompletion done) override;
    bool TakesKeyboardFocus() const override { return mTakesKeyboardFocus; }

  private:
    class ChooserWindow;
    bool mTakesKeyboardFocus;
    // Choosers live until their answer has been handed on.
    std::vector<std::unique_ptr<juce::FileChooser>> mChoosers;
    std::vector<std::unique_ptr<ChooserWindow>> mWindows;
    std::shared_ptr<char> mLife = std::make_shared<char>(0);
};

// The presenter in use: the installed one, else a default one.
IPresenter& GetPresenter();
// Installs a presenter (not owned) for the whole interface; null puts the
// default back. Gives the one installed before.
IPresenter* SetPresenter(IPresenter* presenter);

// Installs a presenter while it lives.
class ScopedPresenter {
  public:
    explicit ScopedPresenter(IPresenter& presenter) : mPrevious(SetPresenter(&presenter)) {}
    ~ScopedPresenter() { SetPresenter(mPrevious); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

  private:
    IPresenter* mPrevious;
};

} // namespace Norvane::JuceNorvaneLib
