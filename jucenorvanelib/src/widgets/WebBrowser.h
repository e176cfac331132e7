#pragma once
// A web page inside the interface ("webbrowser"). The page address is the
// widget's address ("url", SetUrl or LoadUrl); the embedded web view exists
// only while the widget is visible, loads the address when it appears, and
// announces every page it is about to load through "newurl" (text).
//
// The web view needs JUCE's web browser component (JUCE_WEB_BROWSER). Builds
// without it - the plug-in's, whose host executable cannot provide the child
// process JUCE's Linux web view runs in - keep the address and paint the
// widget's white "Loading..." look; nothing is loaded and "newurl" never fires.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

class WebBrowser;

#if JUCE_WEB_BROWSER
// JUCE's web view, reporting each navigation to its widget.
class NorvaneWebBrowserComponent : public juce::WebBrowserComponent {
  public:
    explicit NorvaneWebBrowserComponent(WebBrowser* owner);
    // Logs the address, fires the owner's "newurl"; every navigation proceeds.
    bool pageAboutToLoad(const juce::String& newURL) override;

  private:
    WebBrowser* mOwner;
};
#endif

class WebBrowser : public DeclarativeUI::SmartComponent {
  public:
    static constexpr const char* kLoadingText = "Loading...";

    explicit WebBrowser(const std::string& name);
    ~WebBrowser() override;

    // As SetUrl, and the cursor becomes the pointing hand.
    void LoadUrl(const std::string& address);
    // Stores the address; a web view that exists goes there.
    void SetUrl(const std::string& address) override;
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void visibilityChanged() override;

    const std::string& GetAddress() const { return mUrl; }
    // False in builds without the web view.
    bool HasWebView() const;

    DeclarativeUI::Signal<void(const std::string&)> mNewUrl;

  private:
    void Navigate();

#if JUCE_WEB_BROWSER
    std::unique_ptr<NorvaneWebBrowserComponent> mWebView;
#endif
};

} // namespace Norvane::JuceNorvaneLib
