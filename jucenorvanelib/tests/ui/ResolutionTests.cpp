// Skin resolutions: the named sizes and the size parameter that must list
// them, the scale and size a resolution gives, names that read as no
// percentage, the image set for the display, and the largest size that fits
// the screen.
#include "SkinTestKit.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The same number serves as the key of the fake parameter and as the id in the builder's context,
// which is how the two are linked.
constexpr int32_t kSizeParam = 7;

// The components node is 100 x 50, which differs from the sizes in kThreeSizes. A view of 340 x
// 170 can therefore only have come from the applied resolution.
std::string Skin(const std::string& resolutions)
{
    return "<rootnode><resolutions>" + resolutions +
           R"(</resolutions><components x="0" y="0" w="100" h="50"/></rootnode>)";
}

// The last entry is the reference that the scale is measured against. Its width is written as
// 2*200 to show that sizes are evaluated and not just read as numbers.
const char* const kThreeSizes = R"(<r name="70%" w="280" h="140"/><r name="85%" w="340" h="170"/>
                                   <r name="100%" w="2*200" h="200"/>)";

// A builder whose size parameter lists the items.
void AddSizeParameter(SkinTestBuilder& builder, std::vector<std::string> items)
{
    // This has to be done before BuildUI, which compares the item names with the resolutions node
    // and fails when they differ.
    FakeParameter& size = builder.mParameters[kSizeParam];
    size.mName = "Size";
    size.mItemNames = std::move(items);
    builder.GetContext().mSizeParamId = kSizeParam;
}

TEST(SkinResolutions, ANamedSizeSetsScaleSizeAndParameter)
{
    SkinFolder folder;
    const std::string skin = folder.Write("main_gui.xml", Skin(kThreeSizes));
    SkinTestBuilder builder;
    AddSizeParameter(builder, {"70%", "85%", "100%"});
    ASSERT_TRUE(builder.BuildUI(skin, "", false)) << builder.GetErrorText();
    ASSERT_EQ(builder.GetResolutions().size(), 3u);
    EXPECT_EQ(builder.GetResolutions()[2].mWidth, 400) << "sizes are expressions";
    EXPECT_EQ(builder.GetResolutions()[2].mPath, "100%") << "the image set defaults to the name";
    // Building alone already sets the image folder, here to the last resolution's. The manager is
    // a singleton, so the value stays behind for whatever runs next.
    EXPECT_EQ(NorvaneImageManager::GetInstance().GetSizeFolder(), "100%");

    builder.SetResolution("85%");
    // 85% against the reference of 100% gives 0.85. The parameter is normalised over its items:
    // index 1 of 3 is 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(builder.GetContext().mScale, 0.85f);
    EXPECT_FLOAT_EQ(builder.mParameters[kSizeParam].mValue, 0.5f);
    EXPECT_EQ(builder.mView.getWidth(), 340);
    EXPECT_EQ(builder.mView.getHeight(), 170);
    EXPECT_EQ(builder.mView.GetResolutionName(), "85%");

    LogCapture log;
    // An unknown name is not ignored altogether: the view goes back to the reference size of 400 x
    // 200, while the scale stays at the 0.85 of the last good name.
    builder.SetResolution("120%");
    EXPECT_TRUE(log.Contains("Resolution 120% not found in UIBuilder"));
    EXPECT_EQ(builder.mView.getWidth(), 400) << "the reference size";
    EXPECT_FLOAT_EQ(builder.GetContext().mScale, 0.85f);

    // An instrument screen follows the parameter and keeps its scale.
    SkinTestBuilder instrument(1);
    AddSizeParameter(instrument, {"70%", "85%", "100%"});
    ASSERT_TRUE(instrument.BuildUI(skin, "", false)) << instrument.GetErrorText();
    // The parameter moves to 0.5 exactly as for the first builder, but the scale is left at 1.0.
    instrument.SetResolution("85%");
    EXPECT_FLOAT_EQ(instrument.mParameters[kSizeParam].mValue, 0.5f);
    EXPECT_FLOAT_EQ(instrument.GetContext().mScale, 1.0f);
}

TEST(SkinResolutions, TheSizeParameterMustListTheResolutions)
{
    // The first two cases fail on the comparison with the parameter, one by count and one by
    // order. The other three have no items and fail on a missing attribute of the resolution
    // itself.
    const struct {
        std::vector<std::string> mItems;
        const char* mResolutions;
        const char* mError;
    } cases[] = {
        {{"70%", "85%"},
         kThreeSizes,
         "The resolutions node doesn't match the size parameter: The number of resolutions is not the same."},
        {{"85%", "70%", "100%"},
         kThreeSizes,
         "The resolutions node doesn't match the size parameter: Got \"85%\" in param, \"70%\" in resolution node."},
        {{}, R"(<r w="10" h="10"/>)", "Attribute (name) required not defined"},
        {{}, R"(<r name="50%" h="10"/>)", "Attribute (w) required not defined"},
        {{}, R"(<r name="50%" w="10"/>)", "Attribute (h) required not defined"},
    };
    SkinFolder folder;
    for (const auto& c : cases) {
        SkinTestBuilder builder;
        // With no items the context gets no size parameter, so nothing is compared and the
        // attribute error is the one that shows.
        if (!c.mItems.empty())
            AddSizeParameter(builder, c.mItems);
        EXPECT_FALSE(builder.BuildUI(folder.Write("main_gui.xml", Skin(c.mResolutions)), "", false)) << c.mError;
        // The error text only has to contain the message, so anything the builder adds around it
        // does not matter.
        EXPECT_NE(builder.GetErrorText().find(c.mError), std::string::npos) << builder.GetErrorText();
    }
}

// Names that read as no percentage, or as none above 0, are logged and
// change no scale; nothing escapes to the caller.
TEST(SkinResolutions, NamesThatAreNoPercentageAreLogged)
{
    // In four cases the applied name is the bad one: no number, zero, negative, or too large for a
    // 32-bit integer. In the "huge" case the applied 50% is fine but the reference is not, so the
    // log names the reference. Both names are needed to work out a scale.
    const struct {
        const char* mResolutions;
        const char* mApplied;
        const char* mLogged;
    } cases[] = {
        {R"(<r name="big" w="300" h="100"/><r name="100%" w="400" h="200"/>)", "big",
         "Resolution big Invalid name, should be of type 90% "},
        {R"(<r name="0%" w="300" h="100"/><r name="100%" w="400" h="200"/>)", "0%",
         "Resolution 0% Invalid name, should be of type 90% "},
        {R"(<r name="-50%" w="300" h="100"/><r name="100%" w="400" h="200"/>)", "-50%",
         "Resolution -50% Invalid name, should be of type 90% "},
        {R"(<r name="50%" w="300" h="100"/><r name="huge" w="400" h="200"/>)", "50%",
         "Resolution huge Invalid name, should be of type 90% "},
        {R"(<r name="99999999999%" w="300" h="100"/><r name="100%" w="400" h="200"/>)", "99999999999%",
         "Resolution 99999999999% Invalid name, should be of type 90% "},
    };
    SkinFolder folder;
    for (const auto& c : cases) {
        SkinTestBuilder builder;
        // A bad name does not stop the build. It comes to light only when a resolution is applied.
        ASSERT_TRUE(builder.BuildUI(folder.Write("main_gui.xml", Skin(c.mResolutions)), "", false));
        LogCapture log;
        builder.SetResolution(c.mApplied);
        EXPECT_TRUE(log.Contains(c.mLogged)) << c.mApplied;
        EXPECT_FLOAT_EQ(builder.GetContext().mScale, 1.0f) << c.mApplied;
        // These two calls read the same names again. They have no expectation of their own; an
        // exception leaving either of them would fail the test.
        builder.SelectImageSizeFolder();
        builder.SetBestResolutionForScreen();
    }
}

TEST(SkinResolutions, TheImageSetSuitsTheDisplay)
{
    SkinFolder folder;
    // Only the middle entry has a path that is no percentage, while its name is a proper one. This
    // separates reading the name for the scale from reading the path for the image set.
    const std::string skin = folder.Write(
        "main_gui.xml", Skin(R"(<r name="50%" path="50%" w="200" h="100"/><r name="75%" path="odd" w="300" h="150"/>
                                <r name="100%" path="100%" w="400" h="200"/>)"));
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(skin, "", false));
    // The folders expected below hold only for a display scale of 1, so the test stops here on any
    // other display.
    const double display = GetWindowMetrics(builder.mView.getScreenBounds().getCentre()).mScale;
    ASSERT_DOUBLE_EQ(display, 1.0) << "the virtual display has no scaling";
    // The shared folder is emptied first, so that a value left from the build cannot pass for the
    // one chosen below.
    NorvaneImageManager::GetInstance().SetSizeFolder("");
    builder.SetResolution("50%");
    LogCapture log;
    builder.SelectImageSizeFolder();
    EXPECT_EQ(NorvaneImageManager::GetInstance().GetSizeFolder(), "50%");
    // At 75% the matching image set would be "odd". It is logged and skipped, and the next larger
    // one, 100%, is taken.
    builder.SetResolution("75%");
    builder.SelectImageSizeFolder();
    EXPECT_EQ(NorvaneImageManager::GetInstance().GetSizeFolder(), "100%")
        << "an image set that is no percentage is passed over";
    EXPECT_TRUE(log.Contains("odd"));

    // A change of scale picks the image set again.
    builder.SetResolution("50%");
    BaseView host(&builder, nullptr, true);
    // The folder still reads "100%" from the step above, so finding "50%" afterwards proves that
    // UpdateScale made a new choice.
    host.UpdateScale();
    EXPECT_EQ(NorvaneImageManager::GetInstance().GetSizeFolder(), "50%");
    // The manager outlives this test, so its folder is cleared for the tests that follow.
    NorvaneImageManager::GetInstance().SetSizeFolder("");
}

// The largest size below the display's user area, unless the size parameter's
// own choice fits.
TEST(SkinResolutions, TheBestResolutionFitsTheScreen)
{
    SkinFolder folder;
    // Sizes are given relative to the screen, so the test holds on any display. 50% and 90% fit
    // with room to spare, and 100% misses by one pixel in height.
    const std::string skin = folder.Write("main_gui.xml", Skin(R"(<r name="50%" w="SW/4" h="SH/4"/>
        <r name="90%" w="SW*0.45" h="SH*0.45"/><r name="100%" w="SW/2" h="SH+1"/>)"));
    const WindowMetrics metrics = GetWindowMetrics({});
    // SW and SH must be in the context before BuildUI, because the resolution sizes use them.
    const auto prepare = [&](SkinTestBuilder& builder) {
        builder.GetContext().mNumericConstants["SW"] = metrics.mUserArea.getWidth();
        builder.GetContext().mNumericConstants["SH"] = metrics.mUserArea.getHeight();
    };

    SkinTestBuilder free;
    prepare(free);
    ASSERT_TRUE(free.BuildUI(skin, "", false)) << free.GetErrorText();
    // Without a size parameter there is no choice to respect, so the largest size that fits is
    // taken.
    free.SetBestResolutionForScreen();
    EXPECT_EQ(free.GetContext().mCurrentResolution, "90%") << "the last that fits; 100% is too high";

    SkinTestBuilder chosen;
    prepare(chosen);
    AddSizeParameter(chosen, {"50%", "90%", "100%"});
    ASSERT_TRUE(chosen.BuildUI(skin, "", false)) << chosen.GetErrorText();
    // The untouched parameter stands for its first item. 50% fits and is kept, although 90% would
    // fit as well.
    chosen.SetBestResolutionForScreen();
    EXPECT_EQ(chosen.GetContext().mCurrentResolution, "50%") << "the parameter's size fits";
    // 1.0 is the last item, 100%, which is too high. The fallback to 90% is also written back to
    // the parameter, as index 1 of 3, or 0.5.
    chosen.mParameters[kSizeParam].mValue = 1.0f;
    chosen.SetBestResolutionForScreen();
    EXPECT_EQ(chosen.GetContext().mCurrentResolution, "90%") << "the parameter's size does not fit";
    EXPECT_FLOAT_EQ(chosen.mParameters[kSizeParam].mValue, 0.5f);

    SkinTestBuilder none;
    ASSERT_TRUE(none.BuildUI(folder.Write("none_gui.xml", Skin("")), "", false));
    // With an empty resolutions node the call has nothing to choose from and must leave the
    // current resolution unset.
    none.SetBestResolutionForScreen();
    EXPECT_TRUE(none.GetContext().mCurrentResolution.empty());
}

} // namespace
