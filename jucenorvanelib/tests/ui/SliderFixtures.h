/*
 * Puts sliders under test without a window: a test writes pictures, sets a parameter through the
 * builder, makes a slider from an XML string and then calls its mouse handlers directly. Parameter
 * values go in and out through the shared builder, so the slider and the checks meet only there.
 * Pictures and the resources folder must exist before a slider names an image. Sliders made in one
 * test stay in the common ground until teardown.
 */
#pragma once
// Fixtures of the slider tests: sliders built from skin XML as the builder
// builds them, over the fake parameter layer, with generated picture strips;
// mouse events with a press point and modifier keys.
#include "FixturePictures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/SmartComponent.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/DoubleSlider.h"
#include "widgets/Slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Norvane::Test {

using namespace Norvane::JuceNorvaneLib;

// An event of the main mouse source at a point of the component, pressed at down.
inline juce::MouseEvent
SliderEvent(juce::Component& component, juce::Point<int> down, juce::Point<int> at,
            juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), int clicks = 1)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // Both points are relative to the component, since it is also the originator. The last
    // argument marks the event as a drag only when the points differ.
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, clicks, down != at);
}

inline juce::ModifierKeys Keys(int flags)
{
    return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | flags);
}

class SliderTest : public ::testing::Test {
  protected:
    static constexpr int32_t kLevel = 1;
    static constexpr int32_t kSteps = 2;
    static constexpr int32_t kSecond = 3;
    static constexpr int32_t kChoice = 4;

    void SetUp() override
    {
        mPictures = std::make_unique<PictureTree>();
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        mBuilder.AddContinuous(kLevel, "Level", 0.0f, 0.25);
        // Five items lie 0.25 apart in normalized value; the four of kChoice lie a third apart.
        mBuilder.AddDiscrete(kSteps, "Steps", {"A", "B", "C", "D", "E"});
        mBuilder.AddContinuous(kSecond, "Second", 0.5f, 0.5);
        mBuilder.AddDiscrete(kChoice, "Choice", {"Off", "Low", "Mid", "High"});
        mGround = std::make_unique<UI::SmartComponent>("ground");
        mGround->setBounds(0, 0, 400, 300);
    }
    void TearDown() override
    {
        // The ground goes before the cache is emptied. The manager is a singleton that outlives
        // the test, and several tests write a strip of the same name.
        mGround.reset();
        NorvaneImageManager::GetInstance().ClearCache();
    }

    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    void SetValue(int32_t id, float value) { mBuilder.SetValue(2, id, value); }

    // The element ("knob", "fader", "double_knob"...) built as the builder builds it, inside the ground.
    template <typename T = Slider> T& Make(const std::string& xml)
    {
        std::string text = xml;
        // The position goes in after the element name, so the text needs a space there. The
        // leading space in the search keeps mapping-max= from counting as x=.
        if (text.find(" x=") == std::string::npos)
            text.insert(text.find(' '), " x=\"0\" y=\"0\"");
        // Kept for the whole test, so the node stays valid after this call returns.
        mXmls.push_back(std::make_unique<XmlFromString>(text));
        UI::XmlNode* node = mXmls.back()->Root();
        const std::string element(node->name(), node->name_size());
        UI::SmartComponent* made = element.rfind("double_", 0) == 0
                                       ? static_cast<UI::SmartComponent*>(DoubleSlider::Create(node, "S", mBuilder))
                                       : Slider::Create(node, "S", mBuilder);
        mGround->addAndMakeVisible(made);
        UI::SmartComponent::GetSmartComponentAttribute(node, made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        // A T that does not match the element throws std::bad_cast.
        return dynamic_cast<T&>(*made);
    }
    std::string MakeError(const std::string& xml)
    {
        return ThrownMessage([&] { Make(xml); });
    }

    // Press at down, drag to at, release there.
    void Drag(Slider& slider, juce::Point<int> down, juce::Point<int> at, juce::ModifierKeys mods = Keys(0))
    {
        // The press point stays the same in all three events, and the whole distance arrives in
        // one drag step.
        slider.mouseDown(SliderEvent(slider, down, down, mods));
        slider.mouseDrag(SliderEvent(slider, down, at, mods));
        slider.mouseUp(SliderEvent(slider, down, at, mods));
    }

    // Declared first and so destroyed last, after everything created over it.
    TestUIBuilder mBuilder;
    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::vector<std::unique_ptr<XmlFromString>> mXmls;
    std::unique_ptr<UI::SmartComponent> mGround;
};

} // namespace Norvane::Test
