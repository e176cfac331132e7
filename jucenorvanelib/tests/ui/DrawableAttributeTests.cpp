// Reading a drawable from its skin element: the justification and corner
// grammars, the rows of the reader with their defaults and resets, the font
// rows, the exclusive text layouts, and the area check before anything is read.
#include "UITestKit.h"

#include "DeclarativeUI/Drawable.h"
#include "FixturePictures.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/Glyphs.h"

#include "AFont.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

TEST(DrawableGrammarTest, Justification)
{
    struct Case {
        const char* mText;
        int mFlags;
    };
    // A letter sets its own axis and leaves the other centred: t is top 8 plus horizontal centre 4
    // = 12, r is 2 plus vertical centre 32 = 34. Two letters combine in either order and case. A
    // leading digit, or a space before one, switches to number parsing with C prefixes: 0x11 is
    // 17, 010 is octal 8, and 12abc stops at 12.
    const Case cases[] = {
        {"c", 36},  {"cc", 36}, {"C", 36}, {"36", 36},   {"t", 12},  {"br", 18},    {"tl", 9},
        {"LB", 17}, {"j", 96},  {"r", 34}, {"0x11", 17}, {"010", 8}, {"12abc", 12}, {" 9", 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ADrawable::GetJustificationFromAttribute(c.mText, "D"), c.mFlags) << c.mText;
    EXPECT_EQ(ADrawable::GetJustificationFromAttribute("36", "D"), ADrawable::GetJustificationFromAttribute("c", "D"));

    struct Failure {
        const char* mText;
        const char* mMessage;
    };
    // One flag per axis at most, with j counting as horizontal. An unknown letter is named in the
    // message; an empty text or more than two letters fails as a whole before the letters are
    // looked at.
    const Failure failures[] = {
        {"lr", "2 horizontal flags in justification type for drawable D: \"lr\"."},
        {"jl", "2 horizontal flags in justification type for drawable D: \"jl\"."},
        {"tb", "2 vertical flags in justification type for drawable D: \"tb\"."},
        {"x", "Unknown justification flag 'x' for drawable D: \"x\"."},
        {"tx", "Unknown justification flag 'x' for drawable D: \"tx\"."},
        {"", "Bad justification type for drawable D: \"\"."},
        {"top", "Bad justification type for drawable D: \"top\"."},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(ThrownMessage([&] { ADrawable::GetJustificationFromAttribute(f.mText, "D"); }), f.mMessage)
            << f.mText;
}

TEST(DrawableGrammarTest, Corners)
{
    struct Case {
        const char* mText;
        int mFlags;
    };
    // The flags are sides: t 1, b 2, l 4, r 8, so tl is 1 + 4 = 5 and a is all of them, 15.
    // Repeats are merged, so tt stays 1. A leading 1 means all and the rest is ignored, as 1xyz
    // shows; 0 and 2 both mean none.
    const Case cases[] = {
        {"1", 15}, {"2", 0}, {"0", 0},  {"a", 15},  {"A", 15}, {"t", 1},   {"b", 2},
        {"l", 4},  {"r", 8}, {"tl", 5}, {"br", 10}, {"tt", 1}, {"at", 15}, {"1xyz", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ADrawable::GetCornerFromAttribute(c.mText, "drawable"), c.mFlags) << c.mText;
    EXPECT_EQ(ThrownMessage([] { ADrawable::GetCornerFromAttribute("abc", "drawable"); }),
              "Bad corner flag for drawable drawable: \"abc\".");
    EXPECT_EQ(ThrownMessage([] { ADrawable::GetCornerFromAttribute("tx", "button"); }),
              "Unknown Corner flag 'x' for drawable button: \"tx\".");
}

class DrawableReaderTest : public ::testing::Test {
  protected:
    // D is the name that error messages quote. The 200 by 100 area makes fractions easy to follow,
    // x = 50 being 0.25, and has to be set before a read, which otherwise throws.
    DrawableReaderTest() : mDrawable("D")
    {
        mContext.mConstants = {{"LABEL", "Volume"}, {"RED", "ffff0000"}};
        mContext.mNumericConstants = {{"PW", 200}};
        mDrawable.SetSize(200, 100);
    }

    // Reads <drawable .../> with the attributes into mDrawable.
    void Read(const std::string& attributes, bool skipBounds = false)
    {
        // mDrawable is not renewed between calls, so a second read in one test shows what an
        // absent attribute keeps and what it resets.
        mXml = std::make_unique<XmlFromString>("<drawable " + attributes + "/>");
        ADrawable::GetDrawableAttribute(mXml->Root(), mDrawable, mContext, skipBounds);
    }
    std::string Failure(const std::string& attributes)
    {
        return ThrownMessage([&] { Read(attributes); });
    }

    UIBuilderContext mContext;
    ADrawable mDrawable;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(DrawableReaderTest, BoundsAreFractionsOfTheArea)
{
    // PW/4 is 200 / 4 = 50, which over a width of 200 gives 0.25. 10.9 is cut to 10 before it is
    // divided by the height of 100.
    Read(R"(x="PW/4" y="10.9" w="100" h="50")");
    EXPECT_FLOAT_EQ(mDrawable.mRelX, 0.25f);
    EXPECT_FLOAT_EQ(mDrawable.mRelY, 0.1f) << "expressions are truncated";
    EXPECT_FLOAT_EQ(mDrawable.mRelW, 0.5f);
    EXPECT_FLOAT_EQ(mDrawable.mRelH, 0.5f);
    // Skipping also discards the fractions of the read before, not just the attributes given here.
    Read(R"(x="50" w="300")", true);
    EXPECT_EQ(mDrawable.GetDrawableBounds(), juce::Rectangle<float>(0, 0, 200, 100)) << "skipped: the whole area";
    Read(R"(w="300")");
    EXPECT_FLOAT_EQ(mDrawable.mRelW, 1.5f) << "wider than its component";
    EXPECT_FLOAT_EQ(mDrawable.mRelH, 1.0f);
}

TEST_F(DrawableReaderTest, AbsentRowsResetTheirDefaultsAndKeepTheRest)
{
    Read(R"(bg-color="RED" grad-down="1" gradient-color="ff00ff00" gradient-size="0.5" grad-outline-color="ff0000ff"
            grad-invert-hover="1" grad-invert-direction="1" text="LABEL" text-justify="br" border-bottom="0"
            text-x="20" text-y="10" text-w="100" text-h="50" text-display="0" text-rotate="90")");
    EXPECT_EQ(mDrawable.mBgColour, juce::Colour(0xffff0000));
    EXPECT_TRUE(mDrawable.mGradDown);
    EXPECT_EQ(mDrawable.mGradientColour, juce::Colour(0xff00ff00));
    EXPECT_FLOAT_EQ(mDrawable.mGradientSize, 0.5f);
    EXPECT_EQ(mDrawable.mGradOutlineColour, juce::Colour(0xff0000ff));
    EXPECT_TRUE(mDrawable.mGradInvertHover && mDrawable.mGradInvertDirection);
    EXPECT_EQ(mDrawable.GetText(), "Volume");
    EXPECT_EQ(mDrawable.mJustification, 18);
    EXPECT_FALSE(mDrawable.mBorderBottom);
    EXPECT_FLOAT_EQ(mDrawable.mTextX, 0.1f);
    EXPECT_FLOAT_EQ(mDrawable.mTextY, 0.1f);
    EXPECT_FLOAT_EQ(mDrawable.mTextW, 0.5f);
    EXPECT_FLOAT_EQ(mDrawable.mTextH, 0.5f);
    EXPECT_FALSE(mDrawable.mTextDisplay);
    // Degrees in the attribute, radians in the field: 90 becomes pi / 2.
    EXPECT_NEAR(mDrawable.mTextRotation, 1.5707963f, 1e-6f);

    // An empty element splits the rows in two groups. Background colour, text and text display
    // stay as they were, while the gradient rows, the justification and the bottom border return
    // to their defaults; 36 is centred on both axes.
    Read("");
    EXPECT_EQ(mDrawable.mBgColour, juce::Colour(0xffff0000)) << "kept";
    EXPECT_EQ(mDrawable.GetText(), "Volume") << "kept";
    EXPECT_FALSE(mDrawable.mTextDisplay) << "kept";
    EXPECT_FALSE(mDrawable.mGradDown);
    EXPECT_EQ(mDrawable.mGradientColour, NoColour);
    EXPECT_FLOAT_EQ(mDrawable.mGradientSize, 0.0f);
    EXPECT_EQ(mDrawable.mGradOutlineColour, NoColour);
    EXPECT_FALSE(mDrawable.mGradInvertHover || mDrawable.mGradInvertDirection);
    EXPECT_EQ(mDrawable.mJustification, 36);
    EXPECT_TRUE(mDrawable.mBorderBottom);
}

TEST_F(DrawableReaderTest, GradientColoursAreRecordedWhenAsked)
{
    mContext.mRecordUsedElements = true;
    Read(R"(bg-color="ff102030" gradient-color="ff000000")");
    EXPECT_EQ(mContext.mUsedElements, std::set<std::string>{"gradient-color"});
}

TEST_F(DrawableReaderTest, UppercaseByPresence)
{
    // Even 0 switches it on, since the attribute's value does not count.
    Read(R"(uppercase="0")");
    EXPECT_EQ(mDrawable.mUppercase, 1);
}

TEST_F(DrawableReaderTest, OutlineThicknessIsRelativeToTheDrawableWidth)
{
    Read(R"(w="100" border-color="ff00ff00")");
    EXPECT_TRUE(mDrawable.mBorder);
    EXPECT_FLOAT_EQ(mDrawable.GetOutlineThickness(), 1.0f) << "one pixel";
    // 4 pixels over the drawable's 100, not the component's 200, is 0.04. At a component width of
    // 400 the drawable is 200 wide, which gives 0.04 * 200 = 8.
    Read(R"(w="100" border-thickness="4")");
    EXPECT_FLOAT_EQ(mDrawable.mBorderThickness, 0.04f);
    mDrawable.SetSize(400, 100);
    EXPECT_FLOAT_EQ(mDrawable.GetOutlineThickness(), 8.0f) << "grows with the component";

    ADrawable plain("P");
    plain.SetSize(200, 100);
    XmlFromString xml(R"(<drawable border="0"/>)");
    ADrawable::GetDrawableAttribute(xml.Root(), plain, mContext, true);
    EXPECT_FALSE(plain.mBorder);
    EXPECT_FLOAT_EQ(plain.mBorderThickness, 0.0f);
}

TEST_F(DrawableReaderTest, CornersAndTheirSize)
{
    Read(R"(rounded-corners-size="10")");
    EXPECT_EQ(mDrawable.mCorners, 15) << "a size alone rounds every corner";
    EXPECT_FLOAT_EQ(mDrawable.GetCornerRadius(), 10.0f);
    Read(R"(rounded-corners="tl" rounded-corners-size="20")");
    EXPECT_EQ(mDrawable.mCorners, 5);
    EXPECT_FLOAT_EQ(mDrawable.mCornerSize, 0.1f);
    Read(R"(rounded-corners="2")");
    EXPECT_EQ(mDrawable.mCorners, 0);
    EXPECT_EQ(Failure(R"(rounded-corners="abc")"), "Bad corner flag for drawable drawable: \"abc\".");
}

TEST_F(DrawableReaderTest, MultilineAndFittedExclude)
{
    // The two exclude each other by value: both may be present as long as one of them is 0.
    Read(R"(text-multiline="1" text-fitted="0")");
    EXPECT_TRUE(mDrawable.mTextMultiline);
    EXPECT_FALSE(mDrawable.mTextFitted);
    EXPECT_EQ(Failure(R"(text-multiline="1" text-fitted="1")"),
              "Component: D, text-multiline and text-fitted are exclusive.");

    ADrawable fitted("F");
    fitted.SetSize(200, 100);
    // Set from outside the element: the fitted row then clears it without an error, because the
    // conflict is checked within one element.
    fitted.mTextMultiline = true;
    XmlFromString keep(R"(<drawable text-fitted="1" fitted-max-lines="-1"/>)");
    ADrawable::GetDrawableAttribute(keep.Root(), fitted, mContext, true);
    EXPECT_TRUE(fitted.mTextFitted);
    EXPECT_FALSE(fitted.mTextMultiline);
    EXPECT_EQ(fitted.mFittedMaxLines, 1000);
    XmlFromString two(R"(<drawable text-fitted="1" fitted-max-lines="2"/>)");
    ADrawable::GetDrawableAttribute(two.Root(), fitted, mContext, true);
    EXPECT_EQ(fitted.mFittedMaxLines, 2);
}

TEST_F(DrawableReaderTest, FontRows)
{
    // juce::Font takes its height in pixels while the fontsize attribute is in points, so the
    // comparisons are made in points.
    const float defaultPoints = juce::Font(15.0f).getHeightInPoints();
    Read("");
    EXPECT_NEAR(mDrawable.GetFont().getHeightInPoints(), defaultPoints, 1e-3f) << "the default face at height 15";
    Read(R"(fontsize="24" italic="1" underline="1")");
    EXPECT_NEAR(mDrawable.GetFont().getHeightInPoints(), 24.0f, 1e-3f);
    EXPECT_TRUE(mDrawable.mFont.isItalic() && mDrawable.mFont.isUnderlined());
    EXPECT_NEAR(mDrawable.mFontRatio, 0.24f, 1e-5f);
    Read(R"(italic="0" bold="0")");
    EXPECT_FALSE(mDrawable.mFont.isItalic() || mDrawable.mFont.isBold());
    EXPECT_TRUE(mDrawable.mFont.isUnderlined()) << "kept";
    EXPECT_NEAR(mDrawable.GetFont().getHeightInPoints(), 24.0f, 1e-3f) << "kept";
}

TEST_F(DrawableReaderTest, BoldNeedsABoldStyle)
{
    Read(R"(font="DejaVu Sans" bold="1")");
    EXPECT_TRUE(mDrawable.mFont.isBold()) << "an installed family with a bold style";

    ScopedResourcesFolder resources(PV_BUNDLE_MODULE_DIR);
    const juce::Font face = AFont::GetInstance().GetTypeface(kTextFontFile);
    const juce::StringArray styles = face.getAvailableStyles();
    // The rest of the test needs a face without a bold style; one that had it would raise no
    // error.
    ASSERT_FALSE(styles.contains("Bold", true));
    mContext.mConstants["TEXT_FONT"] = kTextFontFile;
    const std::string message = Failure(R"(font="TEXT_FONT" bold="1")");
    EXPECT_EQ(message, "Component: D, bold type not available for the following font : " +
                           face.getTypefacePtr()->getName().toStdString() + "<Regular> Available: [" +
                           styles.joinIntoString(", ").toStdString() + "]");
    Read(R"(font="TEXT_FONT" bold="0")");
    EXPECT_FALSE(mDrawable.mFont.isBold()) << "clearing needs no check";
    EXPECT_EQ(mDrawable.mFont.getTypefaceName(), face.getTypefaceName());
}

TEST_F(DrawableReaderTest, TextColourFromTheNamedColourAndFromSkinStyles)
{
    EXPECT_EQ(mDrawable.mTextColour, juce::Colour(0xff000000)) << "sc-default-text";
    // The named colour is taken when a drawable is constructed, so the change shows in a new one.
    AColour::GetInstance().SetColour("sc-default-text", juce::Colour(0xff00ff00));
    EXPECT_EQ(ADrawable("New").mTextColour, juce::Colour(0xff00ff00));

    XmlFromString skins(R"(<skins><skin name="Dark"><style name="label" color="ff112233"/></skin>
                                  <skin name="Light"><style name="label" color="ff445566"/></skin></skins>)");
    for (XmlNode* skin = skins.Root()->first_node("skin"); skin; skin = skin->next_sibling("skin"))
        AColour::GetInstance().LoadSkinFromXml(skin, mContext);
    mContext.mCurrentSkin = "Dark";
    // The style wins over the explicit text-color. The drawable also remembers the style's name,
    // which is how ApplySkin can find the colour of label in the other skin.
    Read(R"(text-color="ff000000" text-color-style="label")");
    EXPECT_EQ(mDrawable.mTextColour, juce::Colour(0xff112233)) << "the style's colour at once";
    mDrawable.ApplySkin("Light");
    EXPECT_EQ(mDrawable.mTextColour, juce::Colour(0xff445566));
    EXPECT_EQ(Failure(R"(text-color-style="title")"), "This font style doesn't exist");
    // Drops the shared instance with the changed colour and the loaded skins, so that they do not
    // carry over into later tests.
    AColour::DestroyInstance();
}

TEST_F(DrawableReaderTest, BadValuesNameTheirElement)
{
    EXPECT_EQ(Failure(R"(border="yes")"),
              "Invalid argument for attribute border in node drawable: required 0 or 1 instead of : yes");
    EXPECT_EQ(Failure(R"(text-justify="lr")"), "2 horizontal flags in justification type for drawable D: \"lr\".");
    EXPECT_EQ(Failure(R"(predefined-style="none")"), "Style none not existing");
    // The wording of the expression error is left open; ThrownMessage returns this text when
    // nothing was thrown.
    EXPECT_NE(Failure(R"(x="2*")"), "<no exception>");
}

TEST_F(DrawableReaderTest, AStyleStandsInForTheElement)
{
    XmlFromString styles(R"(<predefined-style title="framed" border-color="ff00ff00" text="LABEL"/>)");
    // The map holds a pointer into styles, which therefore has to outlive the read.
    mContext.mPredefinedStyles["framed"] = styles.Root();
    // The element's own text wins over the style's LABEL, and the border comes from the style's
    // border-color.
    Read(R"(predefined-style="framed" text="Own")");
    EXPECT_TRUE(mDrawable.mBorder);
    EXPECT_EQ(mDrawable.GetText(), "Own");
}

TEST(DrawableAreaTest, NothingIsReadBeforeTheAreaIsSet)
{
    UIBuilderContext context;
    XmlFromString xml(R"(<drawable bg-color="ffff0000" x="10"/>)");
    ADrawable drawable("Early");
    // The area is checked before the first attribute, so a failed read leaves the colour and
    // bounds untouched. Width comes first; with 100 by 0 the height is reported.
    EXPECT_EQ(ThrownMessage([&] { ADrawable::GetDrawableAttribute(xml.Root(), drawable, context, false); }),
              "Parent Component WIDTH of drawable Early is null");
    EXPECT_EQ(drawable.mBgColour, NoColour);
    EXPECT_FLOAT_EQ(drawable.mRelX, 0.0f);
    drawable.SetSize(100, 0);
    EXPECT_EQ(ThrownMessage([&] { ADrawable::GetDrawableAttribute(xml.Root(), drawable, context, false); }),
              "Parent Component HEIGHT of drawable Early is null");
    EXPECT_EQ(ThrownMessage([&] { drawable.SetRelBounds(0, 0, 10, 10); }),
              "Parent Bounds should be defined before parsing the line");
    EXPECT_FLOAT_EQ(drawable.mRelW, 1.0f);
}

TEST(DrawableGeometryTest, ZeroSizesLeaveRatiosUnknown)
{
    ADrawable drawable("Z");
    // With no size to divide by, the 6 is held as pixels and turned into 6 / 120 = 0.05 at the
    // first sizing.
    drawable.SetCornerSize(6.0f);
    EXPECT_FLOAT_EQ(drawable.GetCornerRadius(), 6.0f) << "pixels before the first sizing";
    drawable.SetSize(120, 40);
    EXPECT_FLOAT_EQ(drawable.mCornerSize, 0.05f);
    EXPECT_GT(drawable.mFontRatio, 0.0f);

    drawable.SetRelBounds(0, 0, 0, 0);
    // -1 marks a ratio that cannot be computed, because the drawable's height is 0.
    EXPECT_FLOAT_EQ(drawable.mFontRatio, -1.0f);
    EXPECT_FLOAT_EQ(drawable.GetCornerRadius(), 6.0f) << "kept in pixels";
    drawable.SetFont(juce::Font(20.0f));
    EXPECT_FLOAT_EQ(drawable.mFontRatio, -1.0f);
    EXPECT_TRUE(std::isfinite(drawable.GetFont().getHeight()));
    // A larger component does not help while the relative bounds are 0: 0 * 80 is still no height.
    drawable.SetSize(240, 80);
    EXPECT_FLOAT_EQ(drawable.mFontRatio, -1.0f);
    // With 40 pixels of height the ratio can be computed again, from the font set while the size
    // was 0.
    drawable.SetRelBounds(0, 0, 60, 40);
    EXPECT_FLOAT_EQ(drawable.GetCornerRadius(), 6.0f);
    EXPECT_FLOAT_EQ(drawable.mFontRatio, juce::Font(20.0f).getHeightInPoints() / 40.0f);
}

TEST(DrawableColourTest, ParseColourReadsOneHexNumber)
{
    // Hex digits are read as ARGB, with or without 0x, up to the first other character. If none
    // was read the result is NoColour, a transparent white that differs from the 0 of transparent
    // black.
    EXPECT_EQ(ParseColour("ff102030"), juce::Colour(0xff102030));
    EXPECT_EQ(ParseColour("0x80ff0000"), juce::Colour(0x80ff0000));
    EXPECT_EQ(ParseColour("102030"), juce::Colour(0x00102030)) << "six digits keep alpha 0";
    EXPECT_EQ(ParseColour("ff102030zz"), juce::Colour(0xff102030));
    EXPECT_EQ(ParseColour("zz"), NoColour);
    EXPECT_EQ(ParseColour(""), NoColour);
    EXPECT_EQ(NoColour.getARGB(), 0x00FFFFFFu);
}

} // namespace
