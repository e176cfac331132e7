/*
 * Flashes one colour of each registered component towards a flash colour and back, driven by a
 * timer. Create turns the skin element into step counts and entries, and the two slots start a
 * flash. StartFlash records the resting colours, then timerCallback moves the shared mStep up
 * during the fade-in and down during the fade-out, while WriteMix turns it into a colour per
 * entry. An entry whose colour is changed from outside during a flash drops out of it, so the
 * outside change is kept.
 */
#include "widgets/ComponentFlasher.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/ViewComp.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// rest moved towards flash by fraction (0 gives rest, 1 or more flash).
juce::Colour Mix(juce::Colour rest, juce::Colour flash, float fraction)
{
    // The clamp keeps the mix between the two colours even if the step count exceeds the divisor.
    return rest.interpolatedWith(flash, std::clamp(fraction, 0.0f, 1.0f));
}

} // namespace

ComponentFlasherAttributes ComponentFlasherAttributes::Make(juce::Colour flashColour, int64_t refreshRate,
                                                            int64_t fadeInMs, int64_t fadeOutMs)
{
    if (refreshRate < 1)
        NV_THROW("[ComponentFlasher] refresh-rate must be 1 or more: " + std::to_string(refreshRate));
    ComponentFlasherAttributes attributes;
    // The alpha is split off as the strength of the flash, and the colour itself becomes opaque:
    // an alpha of 128 gives an amount of about 0.5, so the peak goes half way.
    attributes.mFlashColour = flashColour.withAlpha(static_cast<juce::uint8>(255));
    attributes.mFlashAmount = flashColour.getAlpha() / 255.0f;
    attributes.mRefreshRate = static_cast<uint32_t>(refreshRate);
    // Integer division drops partial steps: at a rate of 20, a fade-in of 40 ms gives 800 / 1000 =
    // 0 steps, hence no fade-in.
    attributes.mFadeInSteps = static_cast<uint32_t>(std::max<int64_t>(0, refreshRate * fadeInMs / 1000));
    // At least one step is kept because this count is a divisor in WriteMix; 20 per second over
    // 1000 ms gives 20 steps.
    attributes.mFadeOutSteps = static_cast<uint32_t>(std::max<int64_t>(1, refreshRate * fadeOutMs / 1000));
    return attributes;
}

// For an unknown name the output argument is left unset, so it may be read only after a true
// result.
bool ComponentFlasher::KindFromName(const std::string& text, ComponentFlasherEntry::Kind& kind)
{
    if (text == "bg-color")
        kind = ComponentFlasherEntry::kBackground;
    else if (text == "fg-color")
        kind = ComponentFlasherEntry::kForeground;
    else if (text == "text-color")
        kind = ComponentFlasherEntry::kText;
    else
        return false;
    return true;
}

ComponentFlasher* ComponentFlasher::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const auto number = [&](const char* attribute, int64_t defaultValue) {
        return read.Has(attribute) ? static_cast<int64_t>(read.Number(attribute)) : defaultValue;
    };
    const juce::Colour colour = read.Colour("flash-color", juce::Colour(0xFFFFFFFF));
    // Held by a unique_ptr because the loop below can throw; the destructor then removes the
    // listeners registered so far.
    auto flasher = std::make_unique<ComponentFlasher>(
        name, ComponentFlasherAttributes::Make(colour, number("refresh-rate", 20), number("fade-in", 0),
                                               number("fade-out", 1000)));

    SmartComponent* view = context.mViewComponent;
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (ElementName(child) != "smartcomponent")
            continue;
        const ElementReader item{child, nullptr, context};
        if (!item.Has("title"))
            NV_THROW(std::string("Attribute (") + "title" + ") required not defined");
        const std::string title = item.Resolved("title");
        // Without a view component, the first listed title is reported as unknown.
        SmartComponent* component = view ? view->GetChildComponent(title, true, 0) : nullptr;
        if (!component)
            NV_THROW("[ComponentFlasher] Unknown component " + title);
        XmlTools::RequireAttribute(item.Find("flash-type"), __FILE__, __LINE__, "flash-type", "");
        const std::string type = item.Raw("flash-type");
        ComponentFlasherEntry::Kind kind;
        if (!KindFromName(type, kind))
            NV_THROW(std::string("Unknown ") + "flash-type" + " in " + "component-flasher" + " " + name + ": " + type);
        // A child without its own colour gets the marker value, which AddComponent replaces with
        // the flasher's colour and amount.
        flasher->AddComponent(component, kind, item.Colour("flash-color", juce::Colour(kUseFlasherColour)));
    }
    return flasher.release();
}

ComponentFlasher::ComponentFlasher(const std::string& name, const ComponentFlasherAttributes& attributes)
    : ISmartComponentListener(name), ComponentFlasherAttributes(attributes)
{
    RegisterSlot<void()>("FlashComponents", [this] { StartFlash(); });
    // The integer sent by the signal is ignored; this slot lets signals that carry an int start
    // the same flash.
    RegisterSlot<void(int)>("FlashComponentsInt", [this](int) { StartFlash(); });
}

ComponentFlasher::~ComponentFlasher()
{
    EndLife();
    stopTimer();
    // The entries point to components the flasher does not own, so it must leave their listener
    // lists before it goes.
    for (auto& [component, entry] : mEntries)
        component->RemoveListener(this);
    mEntries.clear();
}

juce::Colour ComponentFlasher::ReadColour(const SmartComponent& component, ComponentFlasherEntry::Kind kind)
{
    switch (kind) {
    case ComponentFlasherEntry::kForeground:
        return component.mForegroundColour;
    case ComponentFlasherEntry::kText:
        return component.mTextColour;
    case ComponentFlasherEntry::kBackground:
    default:
        return component.mBgColour;
    }
}

void ComponentFlasher::WriteColour(SmartComponent& component, ComponentFlasherEntry::Kind kind, juce::Colour colour)
{
    switch (kind) {
    case ComponentFlasherEntry::kForeground:
        component.mForegroundColour = colour;
        break;
    case ComponentFlasherEntry::kText:
        // The text colour goes through its setter, whereas the other two are plain fields, which
        // is why the repaint is requested below.
        component.SetTextColour(colour);
        break;
    case ComponentFlasherEntry::kBackground:
    default:
        component.mBgColour = colour;
        break;
    }
    component.repaint();
}

void ComponentFlasher::AddComponent(SmartComponent* component, ComponentFlasherEntry::Kind kind, juce::Colour colour)
{
    if (!component)
        return;
    ComponentFlasherEntry entry;
    entry.mKind = kind;
    if (colour.getARGB() == kUseFlasherColour) {
        entry.mFlashColour = mFlashColour;
        entry.mFlashAmount = mFlashAmount;
    } else {
        entry.mFlashAmount = colour.getAlpha() / 255.0f;
        entry.mFlashColour = colour.withAlpha(static_cast<juce::uint8>(255));
    }
    entry.mRestColour = entry.mCurrentColour = ReadColour(*component, kind);
    // Entries are keyed by component: adding the same one again replaces its entry, so a component
    // flashes one kind of colour at a time.
    mEntries[component] = entry;
    component->AddListener(this);
}

void ComponentFlasher::WriteMix(SmartComponent& component, ComponentFlasherEntry& entry, uint32_t divisor)
{
    // The entry's amount scales the progress: step 10 of 20 with an amount of 0.5 gives 0.25, a
    // quarter of the way to the flash colour.
    const float fraction = divisor == 0 ? 1.0f : static_cast<float>(mStep) * entry.mFlashAmount / divisor;
    // The written colour is remembered so that timerCallback can tell whether something else has
    // changed it since.
    entry.mCurrentColour = Mix(entry.mRestColour, entry.mFlashColour, fraction);
    WriteColour(component, entry.mKind, entry.mCurrentColour);
}

void ComponentFlasher::StartFlash()
{
    // A running flash is first put back to its resting colours; otherwise the loop below would
    // read a half-flashed colour as the new rest.
    StopFlash();
    if (mFadeInSteps > 0) {
        mFadingIn = true;
        mStep = 0;
    } else {
        mFadingIn = false;
        // Without a fade-in the flash begins at its peak, with the step equal to the divisor, and
        // only fades out.
        mStep = static_cast<int32_t>(mFadeOutSteps);
    }
    for (auto& [component, entry] : mEntries) {
        // Read again at every start, so a colour set since the last flash becomes the one to
        // return to.
        entry.mRestColour = ReadColour(*component, entry.mKind);
        WriteMix(*component, entry, mFadingIn ? mFadeInSteps : mFadeOutSteps);
        entry.mActive = true;
    }
    startTimer(GetPeriodMs());
}

void ComponentFlasher::timerCallback()
{
    // The peak was written on the previous tick, so this one goes straight on to the fade-out:
    // with 10 steps in and 20 out, step 10 becomes 20 and is lowered to 19 below.
    if (mFadingIn && mStep >= static_cast<int32_t>(mFadeInSteps)) {
        mStep = static_cast<int32_t>(mFadeOutSteps);
        mFadingIn = false;
    }
    uint32_t divisor;
    if (mFadingIn) {
        ++mStep;
        divisor = mFadeInSteps;
    } else {
        // Step 0 was already drawn on the previous tick, so nothing is left to write and the timer
        // can stop.
        if (mStep == 0) {
            stopTimer();
            return;
        }
        --mStep;
        divisor = mFadeOutSteps;
    }
    for (auto& [component, entry] : mEntries) {
        // A colour that differs from the last one written was set by someone else. The entry stays
        // inactive until the next StartFlash, and StopFlash will not overwrite it either.
        if (!entry.mActive || ReadColour(*component, entry.mKind) != entry.mCurrentColour) {
            entry.mActive = false;
            continue;
        }
        WriteMix(*component, entry, divisor);
        // At step 0 the mix has just written the resting colour, so this entry is finished.
        if (!mFadingIn && mStep == 0)
            entry.mActive = false;
    }
}

void ComponentFlasher::StopFlash()
{
    stopTimer();
    mStep = 0;
    for (auto& [component, entry] : mEntries) {
        // Finished entries and those changed from outside are skipped, so only colours still in
        // mid-flash are put back.
        if (!entry.mActive)
            continue;
        entry.mActive = false;
        entry.mCurrentColour = entry.mRestColour;
        WriteColour(*component, entry.mKind, entry.mRestColour);
    }
}

void ComponentFlasher::onSmartComponentDeleted(SmartComponent* component)
{
    // Dropping the entry keeps the timer and the destructor from using a pointer to a deleted
    // component.
    mEntries.erase(component);
}

} // namespace Norvane::JuceNorvaneLib
