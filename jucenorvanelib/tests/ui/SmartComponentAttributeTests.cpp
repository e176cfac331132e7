// The common attributes of a component element: placement (absolute, after
// the previous sibling, from the background image), its checks and their
// messages, images, mouse interception, visibility, drop shadow and the
// drawables of the "graphics" child; copies of drawables.
#include "FixturePictures.h"
#include "UITestKit.h"

#include "DeclarativeUI/DrawableImage.h"
#include "DeclarativeUI/DrawableLine.h"
#include "DeclarativeUI/SmartComponent.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// A 200 x 100 panel holding one sibling at (10, 5, 30, 20); each case reads one
// element onto a new component N placed in it, the way the builder adds it.
class AttributeTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The tree has to exist first, because its root is the folder in which relative names such
        // as bg.png are then looked up.
        mPictures = std::make_unique<PictureTree>();
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        // Both pictures are 120 x 40, so only their colour tells which one was loaded: orange for
        // the background, yellow for the hover image.
        mPictures->WritePng("bg.png", 120, 40, juce::Colours::orange);
        mPictures->WritePng("bg_over.png", 120, 40, juce::Colours::yellow);
        // Start values only. Reading an element sets the ones it needs: in Placement, PXE
        // evaluates to 40 and FILL to 160, not to these zeros.
        for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
            mContext.mNumericConstants[name] = 0.0;
        mContext.mNumericConstants["MARGIN"] = 4.0;
    }
    // The image manager is one instance shared by all cases, so its cache is emptied here, while
    // the fixture's picture folder still exists.
    void TearDown() override { NorvaneImageManager::GetInstance().ClearCache(); }

    // A new panel and sibling for each case.
    SmartComponent& NewPanel()
    {
        // Replaces the panel of the previous Place, so pointers obtained from an earlier panel
        // should not be used after this call.
        mPanel = std::make_unique<SmartComponent>("panel");
        mPanel->setBounds(0, 0, 200, 100);
        auto* sibling = new SmartComponent("sibling");
        sibling->setBounds(10, 5, 30, 20);
        mPanel->addAndMakeVisible(sibling);
        mPanel->AddChildComponent(sibling);
        return *mPanel;
    }

    // Reads the element onto a new component; the thrown message, or empty.
    std::string Place(const std::string& xml)
    {
        // Every call starts from a fresh panel but keeps mContext, so constants and flags changed
        // by one call are seen by the next one in the same test.
        SmartComponent& panel = NewPanel();
        mXml = std::make_unique<XmlFromString>(xml);
        mComponent = new SmartComponent("N");
        // The component gets its JUCE parent before the read, which needs the parent's size for
        // FILL and the bounds checks. It is handed to AddChildComponent only afterwards, so during
        // the read the last component added that way is the sibling that offset-x and offset-y
        // start from.
        panel.addAndMakeVisible(mComponent);
        const std::string message =
            ThrownMessage([&] { SmartComponent::GetSmartComponentAttribute(mXml->Root(), mComponent, mContext); });
        // Runs after a failed read too, so the component is attached to the panel in the same way
        // whether or not the read threw.
        panel.AddChildComponent(mComponent);
        return message == "<no exception>" ? std::string() : message;
    }

    // Members are destroyed in reverse order: the panel goes before the resources folder is given
    // back, and that before the picture tree it points to. Keep this order when adding members.
    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<SmartComponent> mPanel;
    // One context serves a whole test; GoogleTest builds a new fixture, and so a new context, for
    // the next one.
    UIBuilderContext mContext;
    std::unique_ptr<XmlFromString> mXml;
    // The component of the latest Place, valid until the next call replaces its panel.
    SmartComponent* mComponent = nullptr;
};

// Reads each element without error and compares the final integer bounds with values worked out
// from the 200 x 100 panel, the sibling and the 120 x 40 picture.
TEST_F(AttributeTest, Placement)
{
    struct Case {
        const char* mXml;
        juce::Rectangle<int> mBounds;
    };
    // 'scale' keeps the picture's proportions: w=60 gives h = 60 * 40 / 120 = 20. An offset counts
    // from the sibling's far edge, so offset-x=5 gives 10 + 30 + 5 = 45 and offset-y=MARGIN gives
    // 5 + 20 + 4 = 29, and values not given are taken from the sibling. An explicit x wins over
    // offset-x. FILL reaches the panel's edge: 200 - 40 = 160. Fractions are cut, not rounded: 2.9
    // becomes 2.
    const std::vector<Case> cases = {
        {R"(<c x="1" y="2" bg-image="bg.png"/>)", {1, 2, 120, 40}},
        {R"(<c x="1" y="2" bg-image="bg.png" w="60" h="scale"/>)", {1, 2, 60, 20}},
        {R"(<c x="1" y="2" bg-image="bg.png" w="scale" h="20"/>)", {1, 2, 60, 20}},
        {R"(<c offset-x="5"/>)", {45, 5, 30, 20}},
        {R"(<c offset-y="MARGIN" h="10"/>)", {10, 29, 30, 10}},
        {R"(<c x="3" offset-x="5" w="8"/>)", {3, 5, 8, 20}},
        {R"(<c x="PXE" y="0" w="FILL" h="FILL"/>)", {40, 0, 160, 100}},
        {R"(<c x="190" y="0" w="20" h="10" check-bounds="0"/>)", {190, 0, 20, 10}},
        {R"(<c x="2.9" y="1.5" w="10.99" h="4.2"/>)", {2, 1, 10, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Place(c.mXml), "") << c.mXml;
        EXPECT_EQ(mComponent->getBounds(), c.mBounds) << c.mXml;
        // The drawable part covers the component.
        EXPECT_EQ(mComponent->mAreaWidth, c.mBounds.getWidth()) << c.mXml;
    }
}

// Compares whole messages, so wording, number format and the trailing newline of the two bounds
// failures are all fixed by this table.
TEST_F(AttributeTest, PlacementErrors)
{
    struct Case {
        const char* mXml;
        const char* mMessage;
    };
    // With no offset attribute, a size that is not given counts as 0 and is rejected, unlike in
    // Placement where it comes from the sibling. The far edge is checked as position plus size:
    // 190 + 20 = 210 exceeds 200, and 95 + 10 = 105 exceeds 100. The is-opaque message names the
    // element's tag, c, where the others name the component, N.
    const std::vector<Case> cases = {
        {R"(<c y="0" w="5" h="5"/>)", "N: Attribute (x) required not defined"},
        {R"(<c x="0" y="0" w="5"/>)", "Height is negative or null for component N (h=0.000000)"},
        {R"(<c x="0" y="0" w="5" h="-1.5"/>)", "Height is negative or null for component N (h=-1.500000)"},
        {R"(<c x="0" y="0" h="5"/>)", "Width is negative or null for component N (w=0.000000)"},
        {R"(<c x="-5" y="0" w="5" h="5"/>)", "Position X is negative for component N (x=-5.000000)"},
        {R"(<c x="0" y="-1" w="5" h="5"/>)", "Position Y is negative for component N (y=-1.000000)"},
        {R"(<c x="190" y="0" w="20" h="10"/>)",
         "Horizontal Bounds Failure: N (x:190.000000,w:20.000000) Parent : panel (w:200)\n"},
        {R"(<c x="0" y="95" w="20" h="10"/>)",
         "Vertical Bounds Failure: N (y:95.000000,h:10.000000) Parent : panel (h:100)\n"},
        {R"(<c x="0" y="0" w="scale" h="scale" bg-image="bg.png"/>)", "N: can't use 'scale' for both w and h."},
        {R"(<c x="0" y="0" w="5" h="scale"/>)", "N: 'scale' is available only when using an image to deduce the size."},
        {R"(<c x="0" y="0" bg-image="nowhere.png"/>)", "Can't find background image nowhere.png for component N"},
        {R"(<c x="0" y="0" w="5" h="5" bg-image-hover="nowhere.png"/>)",
         "Can't find background image hover nowhere.png for component N"},
        {R"(<c x="0" y="0" w="5" h="5" is-opaque="yes"/>)",
         "Invalid argument for attribute is-opaque in node c: required 0 or 1 instead of : yes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Place(c.mXml), c.mMessage) << c.mXml;

    // Without the builder's checks a component may stand outside its parent.
    mContext.mCheckBounds = false;
    // The table above rejects this same element for its negative x. The flag stays off in
    // mContext, so cases that rely on the checks belong before this point.
    EXPECT_EQ(Place(R"(<c x="-5" y="0" w="5" h="5"/>)"), "");
}

// Reads one element with nearly every look and mouse attribute set, then one with few of them, to
// pin both the explicit values and the fallbacks.
TEST_F(AttributeTest, ImagesMouseAndLook)
{
    // A failed read stops the test here, since the checks below rely on the attributes having been
    // applied.
    ASSERT_EQ(Place(R"(<c x="0" y="0" bg-image="bg.png" bg-image-hover="bg_over.png" intercept-mouse="0"
                         allow-click-on-children="1" alpha-hit-test="0" alpha-hit-test-threshold="0.5"
                         hover-color="ff336699" fg-color="80000000" url="https://example.org/help"
                         tooltip="Cutoff" dropshadow="1" disable="1"/>)"),
              "");
    // Only the file name is searched for, so the stored value may hold more than the name written
    // in the XML.
    EXPECT_NE(mComponent->GetImageAttributeValue().find("bg.png"), std::string::npos);
    juce::Image* hover = mComponent->GetImageAttribute("bg-image-hover");
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->getPixelAt(3, 3), juce::Colours::yellow);
    // Both flags start as the opposite of what is expected, so the checks fail if the call leaves
    // them unwritten.
    bool self = true;
    bool children = false;
    mComponent->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    // The member has the inverse sense of the attribute: alpha-hit-test="0" sets it to true.
    EXPECT_TRUE(mComponent->mNoAlphaHitTest);
    EXPECT_FLOAT_EQ(mComponent->mAlphaHitTestThreshold, 0.5f);
    // Colours are written as hexadecimal ARGB with alpha first, so 80000000 is half-transparent
    // black.
    EXPECT_EQ(mComponent->mHoverColour, juce::Colour(0xff336699));
    EXPECT_EQ(mComponent->mForegroundColour, juce::Colour(0x80000000));
    EXPECT_EQ(mComponent->mUrl, "https://example.org/help");
    EXPECT_EQ(mComponent->mTooltip, "Cutoff");
    EXPECT_NE(mComponent->getComponentEffect(), nullptr);
    EXPECT_FALSE(mComponent->isEnabled());

    // Absent, the hover image is the background image; clicks stay as they are.
    ASSERT_EQ(Place(R"(<c x="0" y="0" bg-image="bg.png" intercept-mouse="1" allow-click-on-children="0"/>)"), "");
    ASSERT_NE(mComponent->GetImageAttribute("bg-image-hover"), nullptr);
    EXPECT_EQ(mComponent->GetImageAttribute("bg-image-hover")->getPixelAt(3, 3), juce::Colours::orange);
    bool plainSelf = false;
    bool plainChildren = true;
    // The expected flags come from an untouched JUCE component, so the test does not hard-code the
    // toolkit's defaults.
    juce::Component().getInterceptsMouseClicks(plainSelf, plainChildren);
    mComponent->getInterceptsMouseClicks(self, children);
    EXPECT_EQ(self, plainSelf);
    EXPECT_EQ(children, plainChildren);
}

// Checks that an element hidden by its attributes also emits SwitchToNotVisible, exactly once, and
// that one left visible emits nothing.
TEST_F(AttributeTest, HideClosesThroughClose)
{
    struct Case {
        const char* mXml;
        bool mHosted;
        bool mVisible;
        bool mEnabled;
    };
    // hide takes an expression: MARGIN-4 is 4 - 4 = 0, so the component stays visible. The last
    // two rows read the same element and differ only in the hosted flag, which alone decides
    // whether the -if-hosted attributes apply.
    const std::vector<Case> cases = {
        {R"(<c x="0" y="0" w="5" h="5" hide="MARGIN-4"/>)", false, true, true},
        {R"(<c x="0" y="0" w="5" h="5" hide="1"/>)", false, false, true},
        {R"(<c x="0" y="0" w="5" h="5" hide-if-hosted="1" disable-if-hosted="1"/>)", false, true, true},
        {R"(<c x="0" y="0" w="5" h="5" hide-if-hosted="1" disable-if-hosted="1"/>)", true, false, false},
    };
    for (const Case& c : cases) {
        mContext.mIsHosted = c.mHosted;
        // Close fires the closing signals: the component exists before its
        // attributes are read, so connect to it first.
        mXml = std::make_unique<XmlFromString>(c.mXml);
        SmartComponent& panel = NewPanel();
        auto* component = new SmartComponent("N");
        // The component is made visible first, so hiding it during the read is a real change of
        // state.
        panel.addAndMakeVisible(component);
        int closed = 0;
        Slots counter;
        counter.RegisterSlot<void()>("count", [&closed] { ++closed; });
        // Without the connection the count would stay 0 and the rows that expect a visible
        // component would prove nothing, hence the assertion.
        ASSERT_TRUE(SignalConnector(component, &counter).Connect("SwitchToNotVisible", "count"));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), component, mContext);
        EXPECT_EQ(component->isVisible(), c.mVisible) << c.mXml;
        EXPECT_EQ(component->isEnabled(), c.mEnabled) << c.mXml;
        // The count is read straight after the read with no message loop run, so the signal has to
        // arrive synchronously.
        EXPECT_EQ(closed, c.mVisible ? 0 : 1) << c.mXml;
        panel.AddChildComponent(component);
    }
}

// The drawables are kept in document order, and their expressions see the component's own size:
// with PW = 80 and PH = 40 the rule lies at y = 40 / 2 = 20.
TEST_F(AttributeTest, GraphicsChildren)
{
    ASSERT_EQ(Place(R"(<c x="0" y="0" w="80" h="40">
        <graphics>
          <drawable title="frame" x="0" y="0" w="PW" h="PH" bg-color="ff202020"/>
          <line title="rule" x1="0" x2="PW" y1="PH/2" y2="PH/2" line-color="ffffffff"/>
          <drawable-image title="logo" x="0" y="0" w="20" h="20"/>
        </graphics>
      </c>)"),
              "");
    const auto& drawables = mComponent->GetDrawables();
    // Asserted because the lines below index the first three entries.
    ASSERT_EQ(drawables.size(), 3u);
    EXPECT_NE(dynamic_cast<ADrawable*>(drawables[0].get()), nullptr);
    EXPECT_EQ(drawables[0]->mName, "frame");
    EXPECT_NE(dynamic_cast<DrawableLine*>(drawables[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<DrawableImage*>(drawables[2].get()), nullptr);
    // The placement constants of the component are gone; PW and PH are its own size.
    EXPECT_EQ(mContext.mNumericConstants.count("PXB"), 0u);
    // Indexing adds an absent name with the value 0, so a dropped PW would show up as 0 against
    // 80. The check on PXB uses count so as not to create the entry it looks for.
    EXPECT_DOUBLE_EQ(mContext.mNumericConstants["PW"], 80.0);

    // An unknown element is reported by its tag and its title. The second element has no title,
    // and its error carries no component name.
    EXPECT_EQ(Place(R"(<c x="0" y="0" w="8" h="4"><graphics><circle title="dot"/></graphics></c>)"),
              "Unknown drawable type : circle for drawable dot");
    EXPECT_EQ(Place(R"(<c x="0" y="0" w="8" h="4"><graphics><line x1="0" x2="1" y1="0" y2="1"/></graphics></c>)"),
              "Attribute (title) required not defined");
}

// Works on a component with no parent and no XML, following the list of image attributes through
// failed loads, replacement and removal.
TEST_F(AttributeTest, ImageAttributes)
{
    mPictures->WriteStrip("fader.png", 3, 8, 30);
    SmartComponent c("c");
    // An empty name and an unknown file both return false, whichever value the last argument has,
    // and leave no entry behind.
    EXPECT_FALSE(c.LoadImageStripAttribute("bg-image", "", true));
    EXPECT_FALSE(c.LoadImageStripAttribute("bg-image", "nowhere.png", false));
    EXPECT_TRUE(c.GetImageAttributes().empty());
    EXPECT_EQ(c.GetImageAttribute("bg-image"), nullptr);

    ASSERT_TRUE(c.LoadImageStripAttribute("bg-image", "bg.png", true));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(c.GetImageAttributeSize("bg-image", width, height));
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 40);
    // The width of 0 is filled from the picture (120), while the height of 25 is kept instead of
    // becoming 40. The position does not move.
    c.setBounds(5, 6, 0, 25);
    c.FitToImage("bg-image");
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(5, 6, 120, 25));
    // A second load renames the entry instead of adding one.
    ASSERT_TRUE(c.LoadImageStripAttribute("bg-image", "bg_over.png", true));
    ASSERT_EQ(c.GetImageAttributes().size(), 1u);
    EXPECT_EQ(c.GetImageAttribute("bg-image")->getPixelAt(0, 0), juce::Colours::yellow);

    ASSERT_TRUE(c.SetImageStripAttribute("thumb", "fader.png"));
    // A failed set leaves the earlier strip in place: the next line still reads a frame of
    // fader.png.
    EXPECT_FALSE(c.SetImageStripAttribute("thumb", "nothing.png"));
    EXPECT_EQ(c.GetImageStripAttribute("thumb", 2).getPixelAt(1, 1), PictureTree::FrameColour(2));
    // Asking for an attribute that was not set gives an invalid image, not an exception.
    EXPECT_FALSE(c.GetImageStripAttribute("knob", 1).isValid());

    // Only the background entry goes; of the two attributes, thumb remains.
    c.RemoveBackgroundImage();
    EXPECT_EQ(c.GetImageAttributeValue(), "");
    EXPECT_EQ(c.GetImageAttributes().size(), 1u);
}

// A copy must have the same concrete type as its source, whose kind CopyDrawable finds out from a
// base pointer. Null gives null.
TEST(CopyDrawableTest, KeepsTheKind)
{
    EXPECT_EQ(SmartComponent::CopyDrawable(nullptr), nullptr);

    DrawableImage image("logo");
    image.SetSize(10, 10);
    const std::unique_ptr<IDrawable> imageCopy = SmartComponent::CopyDrawable(&image);
    ASSERT_NE(dynamic_cast<DrawableImage*>(imageCopy.get()), nullptr);
    EXPECT_EQ(imageCopy->mName, "logo");

    ADrawable full("frame");
    full.mBgColour = juce::Colour(0xff123456);
    const std::unique_ptr<IDrawable> fullCopy = SmartComponent::CopyDrawable(&full);
    ASSERT_NE(dynamic_cast<ADrawable*>(fullCopy.get()), nullptr);
    // Guards against a plain drawable being copied as the image kind.
    EXPECT_EQ(dynamic_cast<DrawableImage*>(fullCopy.get()), nullptr);
    EXPECT_EQ(static_cast<ADrawable*>(fullCopy.get())->mBgColour, juce::Colour(0xff123456));

    DrawableLine line("rule");
    EXPECT_NE(dynamic_cast<DrawableLine*>(SmartComponent::CopyDrawable(&line).get()), nullptr);

    // A kind that CopyDrawable does not know, to show that it throws with the drawable's name and
    // does not return null or a partial copy.
    struct Dot : IDrawable {
        Dot() : IDrawable("dot") {}
        void Draw(juce::Graphics&) override {}
    } dot;
    EXPECT_EQ(ThrownMessage([&] { SmartComponent::CopyDrawable(&dot); }),
              "Can't copy drawable dot: Unknown drawable type.");
}

} // namespace
