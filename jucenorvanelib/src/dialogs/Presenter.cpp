#include "dialogs/Presenter.h"

#include "DeclarativeUI/ViewComp.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

namespace {

IPresenter* gInstalled = nullptr;

// The default presenter goes with JUCE's other shutdown objects, before the
// desktop: a chooser still open when the last instance closes takes its
// window away while the window system is still there (a plug-in is often
// removed with its dialog open). The next request after a shutdown makes a
// new one.
class FallbackPresenter : public DefaultPresenter, public juce::DeletedAtShutdown {
  public:
    ~FallbackPresenter() override;
};

FallbackPresenter* gFallback = nullptr;

FallbackPresenter::~FallbackPresenter()
{
    if (gFallback == this)
        gFallback = nullptr;
}

// The interface's root view above the component (the chooser is drawn with
// the interface, whatever renders it), else its top-level component.
juce::Component* ChooserParent(juce::Component& component)
{
    juce::Component* root = nullptr;
    for (juce::Component* c = &component; c; c = c->getParentComponent())
        if (dynamic_cast<DeclarativeUI::ViewComp*>(c))
            root = c;
    return root ? root : component.getTopLevelComponent();
}

juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

} // namespace

DefaultPresenter::~DefaultPresenter()
{
    mLife.reset();
}

void DefaultPresenter::ShowMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Completion done)
{
    juce::PopupMenu shown(menu);
    shown.showMenuAsync(options, [done = std::move(done)](int result) {
        if (done)
            done(result);
    });
}

void DefaultPresenter::EnterModal(juce::Component& component, Completion done)
{
    component.enterModalState(mTakesKeyboardFocus, juce::ModalCallbackFunction::create([done = std::move(done)](int r) {
                                  if (done)
                                      done(r);
                              }),
                              false);
}

void DefaultPresenter::EndModal(juce::Component& component, int result)
{
    component.exitModalState(result);
}

bool DefaultPresenter::IsModal(const juce::Component& component) const
{
    return component.isCurrentlyModal(false);
}

void DefaultPresenter::ShowMessageBox(const MessageBoxRequest& request, Completion done)
{
    std::vector<std::string> buttons = request.mButtons;
    if (buttons.empty())
        buttons.push_back("Ok");
    buttons.resize(std::min<size_t>(buttons.size(), 3));
    juce::MessageBoxOptions options = juce::MessageBoxOptions()
                                          .withTitle(Utf8(request.mTitle))
                                          .withMessage(Utf8(request.mMessage))
                                          .withIconType(request.mIcon)
                                          .withAssociatedComponent(request.mAssociatedComponent);
    for (const std::string& text : buttons)
        options = options.withButton(Utf8(text));
    const int count = static_cast<int>(buttons.size());
    // JUCE gives the last button 0 and the others their position from 1.
    juce::AlertWindow::showAsync(options, [done = std::move(done), count](int result) {
        if (done)
            done(result == 0 ? count - 1 : result - 1);
    });
}

void DefaultPresenter::ChooseFile(const FileChooserRequest& request, PathCompletion done)
{
    const juce::File start = request.mStart.empty() ? juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                                    : juce::File(Utf8(request.mStart));
    // A chooser for a window shows inside it: a window of the system's
    // chooser may open behind a plug-in's window that its host keeps on top.
    juce::Component* parent = request.mParent && request.mParent->isShowing() ? ChooserParent(*request.mParent) : nullptr;
    auto chooser = std::make_unique<juce::FileChooser>(Utf8(request.mTitle), start, Utf8(request.mFilter),
                                                       request.mNative && !parent, false, parent);
    int flags = 0;
    switch (request.mMode) {
    case FileChooserRequest::Mode::kOpen:
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        break;
    case FileChooserRequest::Mode::kSave:
        flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                juce::FileBrowserComponent::warnAboutOverwriting;
        break;
    case FileChooserRequest::Mode::kFolder:
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
        break;
    }
    juce::FileChooser* raw = chooser.get();
    mChoosers.push_back(std::move(chooser));
    const std::weak_ptr<char> life = mLife;
    raw->launchAsync(flags, [this, life, raw, done = std::move(done)](const juce::FileChooser& answered) {
        const juce::File result = answered.getResult();
        std::optional<std::string> path;
        if (result != juce::File())
            path = result.getFullPathName().toStdString();
        // The chooser is still inside this call: it goes once the call has returned.
        juce::MessageManager::callAsync([this, life, raw] {
            if (life.expired())
                return;
            mChoosers.erase(std::remove_if(mChoosers.begin(), mChoosers.end(),
                                           [raw](const auto& held) { return held.get() == raw; }),
                            mChoosers.end());
        });
        if (done)
            done(std::move(path));
    });
}

IPresenter& GetPresenter()
{
    if (gInstalled)
        return *gInstalled;
    if (!gFallback)
        gFallback = new FallbackPresenter();
    return *gFallback;
}

IPresenter* SetPresenter(IPresenter* presenter)
{
    IPresenter* previous = gInstalled;
    gInstalled = presenter;
    return previous;
}

} // namespace Norvane::JuceNorvaneLib
