/*
 * Fills in the product texts of an about overlay and closes it on a click. The children are looked
 * up once they are loaded, and the content is watched both as a smart component and through JUCE's
 * mouse listener, so one click can arrive by two routes. Both handlers therefore check visibility
 * before closing.
 */
#include "widgets/AboutPanel.h"

#include "Product/ProductHeader.h"

#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The texts of the panel's version children, by name suffix.
const std::pair<const char*, const char*> kVersionTexts[] = {
    {"_Version", WrapperLib::kProductVersionText},
    {"_Name", "Polyvault 3"},
    {"_BuildArch", "64"},
    {"_BuildTime", ""},
};

} // namespace

AboutPanel::AboutPanel(const std::string& name) : ATopLevelComponent(name, true, true, false, false)
{
    // The overlay dims with its own background, which is why the base gets false for darkening.
    mBgColour = juce::Colours::black.withAlpha(0.5f);
}

AboutPanel::~AboutPanel()
{
    EndLife();
    // The content may already be gone, in which case the watched pointer gives null and there is
    // nothing to unregister.
    if (SmartComponent* content = mContent.Get()) {
        content->RemoveListener(this);
        content->removeMouseListener(this);
    }
    if (SmartComponent* content = mScrollableContent.Get())
        content->RemoveListener(this);
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    for (const auto& [suffix, text] : kVersionTexts) {
        SmartComponent* child = GetChildComponent(name + suffix, true, 0);
        // Only an empty text is replaced, and a missing child is passed over.
        if (child && child->GetText().empty())
            child->SetText(text);
    }
    SmartComponent* content = GetChildComponent("AboutPanel_Content", false, 0);
    SmartComponent* scrollable = GetChildComponent("AboutPanel_ScrollableContent", true, 0);
    mContent = content ? WatchedPointer<SmartComponent>(content) : WatchedPointer<SmartComponent>();
    mScrollableContent = scrollable ? WatchedPointer<SmartComponent>(scrollable) : WatchedPointer<SmartComponent>();
    if (content) {
        content->AddListener(this);
        // A click on the content or its texts reaches the panel's own mouseUp.
        content->addMouseListener(this, true);
    }
    if (scrollable)
        scrollable->AddListener(this);
}

void AboutPanel::mouseUp(const juce::MouseEvent& event)
{
    // The base handler may close or even destroy the panel, so life is checked before visibility.
    const LifeWatch self = GetLifeWatch();
    ATopLevelComponent::mouseUp(event);
    if (self.IsAlive() && isVisible())
        Close({});
}

void AboutPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // The sender does not matter here, unlike in the base class, which accepts only its
    // transparent panel.
    if (isVisible())
        Close({});
}

} // namespace Norvane::JuceNorvaneLib
