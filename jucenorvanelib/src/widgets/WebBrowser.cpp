/*
 * Holds a page address and hands it to a web view that is created when the widget is shown and
 * deleted when it is hidden. SetUrl, the end of child loading and the creation of the view all end
 * in Navigate, which reads the stored address, so one set while hidden is loaded at the next
 * showing. Without JUCE_WEB_BROWSER the same calls only keep the address.
 */
#include "widgets/WebBrowser.h"

#include "CLog.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

#if JUCE_WEB_BROWSER
NorvaneWebBrowserComponent::NorvaneWebBrowserComponent(WebBrowser* owner) : mOwner(owner) {}

bool NorvaneWebBrowserComponent::pageAboutToLoad(const juce::String& newURL)
{
    const std::string address = newURL.toStdString();
    NV_LOG("gui", kLogError, "[WebBrowser] Trying to load url ", address);
    if (mOwner)
        mOwner->mNewUrl(address);
    return true;
}
#endif

WebBrowser::WebBrowser(const std::string& name) : SmartComponent(name)
{
    mBgColour = juce::Colour(0xFFFFFFFFu);
    SetText(kLoadingText);
    RegisterSignal<void(const std::string&)>("newurl", &mNewUrl);
}

WebBrowser::~WebBrowser()
{
    EndLife();
#if JUCE_WEB_BROWSER
    if (mWebView)
        removeChildComponent(mWebView.get());
    mWebView.reset();
#endif
}

bool WebBrowser::HasWebView() const
{
#if JUCE_WEB_BROWSER
    return mWebView != nullptr;
#else
    return false;
#endif
}

void WebBrowser::LoadUrl(const std::string& address)
{
    SetUrl(address);
}

void WebBrowser::SetUrl(const std::string& address)
{
    SmartComponent::SetUrl(address);
    repaint();
    Navigate();
}

void WebBrowser::Navigate()
{
#if JUCE_WEB_BROWSER
    // No view exists while the widget is hidden; the address stays in mUrl until visibilityChanged
    // navigates.
    if (!mWebView)
        return;
    mWebView->goToURL(juce::String::fromUTF8(mUrl.c_str(), static_cast<int>(mUrl.size())));
    mWebView->repaint();
#endif
}

void WebBrowser::UpdateAfterChildrenLoading()
{
    Navigate();
}

void WebBrowser::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
#if JUCE_WEB_BROWSER
    if (mWebView)
        mWebView->setBounds(getLocalBounds());
#endif
}

void WebBrowser::visibilityChanged()
{
    SmartComponent::visibilityChanged();
#if JUCE_WEB_BROWSER
    // Testing mWebView in both branches makes repeated notifications harmless: a shown view is not
    // rebuilt and does not lose its page.
    if (isVisible() && !mWebView) {
        mWebView = std::make_unique<NorvaneWebBrowserComponent>(this);
        mWebView->setOpaque(false);
        mWebView->setBounds(getLocalBounds());
        addAndMakeVisible(mWebView.get());
        Navigate();
    } else if (!isVisible() && mWebView) {
        removeChildComponent(mWebView.get());
        mWebView.reset();
    }
#endif
}

} // namespace Norvane::JuceNorvaneLib
