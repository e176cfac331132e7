/*
 * Passes notifications from the host to a set of unowned listener pointers, and requests the other
 * way through the notifier's host pointer, which may be null.
 */
#include "VST3/StandaloneHost.h"

namespace Norvane::JuceNorvaneLib {

IStandaloneHostListener::~IStandaloneHostListener() = default;

IStandaloneHost::~IStandaloneHost() = default;

void IStandaloneHost::AddListener(IStandaloneHostListener* listener)
{
    mListeners.insert(listener);
}

void IStandaloneHost::RemoveListener(IStandaloneHostListener* listener)
{
    mListeners.erase(listener);
}

void IStandaloneHost::NotifyListeners(const std::string& text)
{
    // The pointer is only good during the call; a listener that keeps the text must copy it.
    SendNotification(kNotificationMidiInputEnabled, text.c_str());
}

void IStandaloneHost::SendNotification(int code, const char* data)
{
    // A copy: a listener may leave the set while it is told.
    const std::set<IStandaloneHostListener*> listeners = mListeners;
    // The second lookup skips a listener that an earlier one removed in this round, since its
    // object may already be gone.
    for (IStandaloneHostListener* listener : listeners)
        if (listener && mListeners.count(listener))
            listener->OnStandaloneHostNotification(code, data);
}

StandaloneHostNotifier::~StandaloneHostNotifier() = default;

void StandaloneHostNotifier::ClearStandaloneHost()
{
    mHost = nullptr;
}

void StandaloneHostNotifier::RequestHost(int code, const char* data)
{
    if (mHost)
        mHost->HandleRequest(code, data);
}

} // namespace Norvane::JuceNorvaneLib
