/*
 * Serves display metrics, a steady clock, link opening and the desktop folder. The last three
 * first look at a replaceable function in a function-local static and fall back to the system when
 * it is empty. The setters write the same statics, so a replacement counts from the next call
 * until it is replaced or emptied. The metrics have no such override and are read afresh on each
 * call.
 */
#include "DeclarativeUI/DesktopServices.h"

#include "platform/Platform.h"

#include <chrono>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// A static inside the function is built on first use, so a caller running during static
// initialisation still finds a constructed object.
std::function<int64_t()>& ClockOverride()
{
    static std::function<int64_t()> clock;
    return clock;
}

std::function<bool(const juce::URL&)>& OpenerOverride()
{
    static std::function<bool(const juce::URL&)> opener;
    return opener;
}

std::function<std::string()>& DesktopOverride()
{
    static std::function<std::string()> provider;
    return provider;
}

} // namespace

WindowMetrics GetWindowMetrics(juce::Point<int> screenPoint)
{
    WindowMetrics metrics;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = displays.getDisplayForPoint(screenPoint);
    if (!display)
        display = displays.getPrimaryDisplay();
    if (display) {
        metrics.mUserArea = display->userArea;
        metrics.mScale = display->scale;
    }
    // Without any display the defaults go back: an empty area and a scale of 1.
    return metrics;
}

int64_t SteadyMilliseconds()
{
    if (const auto& clock = ClockOverride())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSteadyClock(std::function<int64_t()> clock)
{
    ClockOverride() = std::move(clock);
}

bool OpenUrl(const juce::URL& url)
{
    if (const auto& opener = OpenerOverride())
        return opener(url);
    return url.launchInDefaultBrowser();
}

void SetUrlOpener(std::function<bool(const juce::URL&)> opener)
{
    OpenerOverride() = std::move(opener);
}

std::string UserDesktopFolder()
{
    if (const auto& provider = DesktopOverride())
        return provider();
    return Platform::DesktopFolder();
}

void SetDesktopFolderProvider(std::function<std::string()> provider)
{
    DesktopOverride() = std::move(provider);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
