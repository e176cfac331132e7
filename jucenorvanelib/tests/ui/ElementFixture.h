#pragma once
// A fixture for widget tests: elements built the way the builder builds them
// (creator, common attributes, child list of a ground component, children
// loaded, last pass), over the fake parameter layer, with pictures in a fresh
// folder that the resource search looks in first.
#include "FixturePictures.h"
#include "RepaintCounter.h"
#include "UITestKit.h"

#include "DeclarativeUI/SmartComponent.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Norvane::Test {

class ElementTest : public ::testing::Test {
  protected:
    using Creator = std::function<UI::SmartComponent*(UI::XmlNode*, const std::string&, UI::UIBuilder&)>;

    void SetUp() override
    {
        mPictures = std::make_unique<PictureTree>();
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        NewGround();
    }
    void TearDown() override
    {
        mGround.reset();
        JuceNorvaneLib::NorvaneImageManager::GetInstance().ClearCache();
    }

    void NewGround()
    {
        mGround = std::make_unique<UI::SmartComponent>("ground");
        mGround->setBounds(0, 0, 1200, 400);
        mGround->mBgColour = juce::Colour(0xff202428);
        mGround->UpdateDrawablesBounds();
    }

    // The element built as the builder builds it, inside the ground.
    template <typename Widget>
    Widget& Make(const Creator& create, const std::string& xml, const std::string& name = "W")
    {
        mXml = std::make_unique<XmlFromString>(xml);
        UI::SmartComponent* made = create(mXml->Root(), name, mBuilder);
        mGround->addAndMakeVisible(made);
        UI::SmartComponent::GetSmartComponentAttribute(mXml->Root(), made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        made->InitAfterAllGUILoaded(mGround.get());
        made->InitAsynchronouslyAtTheEnd();
        return dynamic_cast<Widget&>(*made);
    }

    std::string MakeError(const Creator& create, const std::string& xml)
    {
        NewGround();
        return ThrownMessage([&] { Make<UI::SmartComponent>(create, xml); });
    }

    // The component's picture on a transparent ground.
    static juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<UI::SmartComponent> mGround;
};

} // namespace Norvane::Test
