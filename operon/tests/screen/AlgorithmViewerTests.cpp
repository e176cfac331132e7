// The operator boxes and the algorithm viewer on a fixture skin: the
// operator's colours from its saved skin look, its right-click toggle and its
// left-click signal; the viewer's layout of a table of algorithms (depths,
// slots, output bar, links and their colours), links that follow an operator
// switched off, a resize, and nothing drawn before the first value.
#include "OperonSkinFixture.h"

#include "AlgorithmViewer.h"

#include <array>
#include <cmath>

namespace {

using namespace Norvane::Test;
using Norvane::Operon::AlgorithmViewer;
using Norvane::Operon::Operator;

// The two blocks below hold six operators each, 10 to 15 and 20 to 25, so no id collides with
// another or with the data parameter.
constexpr int32_t kData = 1;
constexpr int32_t kOn = 10;  // kOn + i: operator i + 1 on/off
constexpr int32_t kLvl = 20; // kLvl + i: its level

const char* const kBorders[] = {"ffe04040", "ffe0a040", "ffe0e040", "ff40e040", "ff40a0e0", "ffa040e0"};

std::string OperatorNode(int i)
{
    const std::string n = std::to_string(i + 1);
    return "<operator title=\"Alg Operator " + n + "\" x=\"" + std::to_string(i * 70) +
           "\" y=\"0\" w=\"60\" h=\"40\" bg-color=\"ff203050\" border-color=\"" + kBorders[i] +
           "\" text-color=\"fff0f0f0\" text=\"" + n + "\">" + Params({"On" + n, "Lvl" + n}) + "</operator>";
}

std::string ViewerSkin(bool withOutput = true)
{
    std::string children;
    for (int i = 0; i < 6; ++i)
        children += OperatorNode(i);
    if (withOutput)
        children += R"(<smartcomponent title="Alg Out" x="0" y="320" w="100" h="20" bg-color="ff909090"/>)";
    return R"(<algorithm-viewer title="Alg" x="10" y="10" w="600" h="340" param="AlgData">)" + children +
           "</algorithm-viewer>";
}

// Matrix bytes from (destination, source) links, 0 the output.
std::vector<uint8_t> Matrix(const std::vector<std::pair<int, int>>& links)
{
    std::vector<uint8_t> bytes(6, 0);
    for (const auto& [dest, src] : links) {
        // Each destination owns six bits, one per source: 2 into 1 is 1 * 6 + 2 - 1 = bit 7, 0x80
        // in byte 0, and 6 into 6 is bit 41, bit 1 of byte 5. Source 0 is not allowed, since with
        // destination 0 it would give bit -1.
        const int bit = dest * 6 + src - 1;
        bytes[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    return bytes;
}

class AlgorithmViewerTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        mBuilder->AddData(kData, "AlgData", 6);
        for (int i = 0; i < 6; ++i) {
            mBuilder->AddContinuous(kOn + i, "On" + std::to_string(i + 1), 1.0f);
            mBuilder->AddContinuous(kLvl + i, "Lvl" + std::to_string(i + 1), 1.0f);
        }
    }
    AlgorithmViewer* Viewer() { return Component<AlgorithmViewer>("Alg"); }
    Operator* Op(int n) { return Component<Operator>("Alg Operator " + std::to_string(n)); }
    void Show(const std::vector<uint8_t>& bytes) { mBuilder->SetData(0, kData, bytes.data(), bytes.size()); }
};

TEST_F(AlgorithmViewerTest, OperatorColoursFollowOnOffAndLevelFromTheSavedSkinLook)
{
    ASSERT_TRUE(Build(ViewerSkin())) << mBuilder->GetErrorText();
    Operator* op = Op(1);
    ASSERT_NE(op, nullptr);
    const juce::Colour bg(0xff203050), border(0xffe04040), text(0xfff0f0f0), grey(0xff808080);
    EXPECT_EQ(op->GetSavedBackground(), bg);
    EXPECT_EQ(op->GetSavedBorder(), border);
    EXPECT_EQ(op->GetSavedText(), text);

    // Level 1, on: the skin look with the text colour as border.
    mBuilder->SetValue(0, kLvl, 1.0f);
    // The skin's border colour does not appear here at all; the box uses it as a tint when the
    // level drops.
    EXPECT_EQ(op->GetBackgroundColour(), bg);
    EXPECT_EQ(op->GetBorderColour(), text);
    EXPECT_EQ(op->GetTextColour(), text);

    // Level 0, on: 40 % towards the half-saturated border, two thirds to grey.
    mBuilder->SetValue(0, kLvl, 0.0f);
    EXPECT_EQ(op->GetBackgroundColour(), bg.interpolatedWith(border.withMultipliedSaturation(0.5f), 0.4f));
    EXPECT_EQ(op->GetBorderColour(), text.interpolatedWith(grey, 0.6666667f));
    EXPECT_EQ(op->GetTextColour(), op->GetBorderColour());

    // Off (0.5 counts as on): dark grey box, grey border and text, level ignored.
    mBuilder->SetValue(0, kOn, 0.5f);
    // 0.5 still shows the level look and not the off look, so the border stays at its level 0
    // value.
    EXPECT_EQ(op->GetBorderColour(), text.interpolatedWith(grey, 0.6666667f));
    mBuilder->SetValue(0, kOn, 0.0f);
    EXPECT_EQ(op->GetBackgroundColour(), juce::Colour(0xff404040));
    EXPECT_EQ(op->GetBorderColour(), grey);
    EXPECT_EQ(op->GetTextColour(), grey);
    // A level change while off must not bring the colours back.
    mBuilder->SetValue(0, kLvl, 1.0f);
    EXPECT_EQ(op->GetBackgroundColour(), juce::Colour(0xff404040));
}

TEST_F(AlgorithmViewerTest, RightClickTogglesWithNotificationAndLeftReleaseSignalsOnce)
{
    ASSERT_TRUE(Build(ViewerSkin())) << mBuilder->GetErrorText();
    Operator* op = Op(2);
    int leftClicks = 0;
    Connect<void()>(*op, "LeftClickVoid", [&] { ++leftClicks; });

    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    // With a start at 0.5, writing 1 - value would leave 0.5, so the expected 0 shows that the
    // toggle goes by on or off and writes the opposite end.
    mBuilder->SetValue(0, kOn + 1, 0.5f);
    op->mouseDown(MakeMouseEvent(*op, {5, 5}, right));
    EXPECT_EQ(Value(kOn + 1), 0.0f);
    ASSERT_FALSE(mBuilder->mEdits.empty());
    EXPECT_EQ(mBuilder->mEdits.back().mParamId, kOn + 1);
    EXPECT_TRUE(mBuilder->mEdits.back().mFlag);
    EXPECT_EQ(op->GetBorderColour(), juce::Colour(0xff808080));
    op->mouseUp(MakeMouseEvent(*op, {5, 5}, right));
    EXPECT_EQ(leftClicks, 0);
    op->mouseDown(MakeMouseEvent(*op, {5, 5}, right));
    EXPECT_EQ(Value(kOn + 1), 1.0f);

    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    // A left press leaves the parameter alone, and the signal count is taken after the release:
    // one press and release, one signal.
    op->mouseDown(MakeMouseEvent(*op, {5, 5}, left));
    EXPECT_EQ(Value(kOn + 1), 1.0f);
    op->mouseUp(MakeMouseEvent(*op, {5, 5}, left));
    EXPECT_EQ(leftClicks, 1);
}

TEST_F(AlgorithmViewerTest, AnOperatorWithoutItsTwoParametersStaysOff)
{
    ASSERT_TRUE(Build(R"(<algorithm-viewer title="Alg" x="10" y="10" w="600" h="340" param="AlgData">
        <operator title="Alg Operator 1" x="0" y="0" w="60" h="40" bg-color="ff203050" border-color="ffe04040"
          text-color="fff0f0f0" param="On1"/></algorithm-viewer>)"))
        << mBuilder->GetErrorText();
    Operator* op = Op(1);
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->HasRoles());
    EXPECT_EQ(op->GetBorderColour(), juce::Colour(0xff808080));
    // The test's own SetValue is not recorded as an edit, so any growth in the count would come
    // from the right click.
    const size_t edits = mBuilder->mEdits.size();
    op->mouseDown(MakeMouseEvent(*op, {5, 5}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    mBuilder->SetValue(0, kOn, 1.0f);
    EXPECT_EQ(mBuilder->mEdits.size(), edits);
    EXPECT_EQ(op->GetBorderColour(), juce::Colour(0xff808080));
}

struct LayoutCase {
    const char* mName;
    std::vector<std::pair<int, int>> mLinks;
    // Number of links between the operator and its carrier; 0 is a carrier itself, -1 an operator
    // from which no chain leads to the output.
    std::array<int, 6> mDepths;
    std::array<int, 6> mSlots;
    juce::Rectangle<int> mBar;
    // Modulator (1..6) of each path, in drawing order.
    std::vector<int> mPathModulators;
};

TEST_F(AlgorithmViewerTest, ATableOfAlgorithmsIsLaidOut)
{
    ASSERT_TRUE(Build(ViewerSkin())) << mBuilder->GetErrorText();
    AlgorithmViewer* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->GetOperatorCount(), 6);
    // 600 x 340 with a 20-pixel bar: columns of 100, rows of 320 x 4/17.
    const LayoutCase cases[] = {
        {"single stack",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}},
         {0, 1, 2, 3, 4, 5},
         {3, 3, 3, 3, 3, 3},
         {245, 320, 120, 20},
         {1, 2, 3, 4, 5, 6}},
        {"six carriers",
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}},
         {0, 0, 0, 0, 0, 0},
         {0, 1, 2, 3, 4, 5},
         {27, 320, 556, 20},
         {1, 2, 3, 4, 5, 6}},
        {"self feedback",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 6}},
         {0, 1, 2, 3, 4, 5},
         {3, 3, 3, 3, 3, 3},
         {245, 320, 120, 20},
         {1, 2, 3, 4, 5, 6, 6}},
        {"unreached operators",
         {{0, 1}, {1, 2}, {6, 5}},
         {0, 1, -1, -1, -1, -1},
         {3, 3, -1, -1, -1, -1},
         {245, 320, 120, 20},
         {1, 2, 5}},
    };
    const float row = 320.0f * 0.23529412f;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.mName);
        Show(Matrix(c.mLinks));
        const int carriers = static_cast<int>(
            std::count_if(c.mLinks.begin(), c.mLinks.end(), [](const auto& link) { return link.first == 0; }));
        // A quarter of a column, to the left for an odd number of carriers and to the right for an
        // even one. A single carrier in slot 3 stands at 300 - 25 = 275, centre 305; six carriers
        // run from 25 to 525, the middle of their centres also at 305.
        const float shift = carriers % 2 ? -25.0f : 25.0f;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(viewer->GetPlacements()[static_cast<size_t>(i)].mDepth, c.mDepths[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(viewer->GetPlacements()[static_cast<size_t>(i)].mSlot, c.mSlots[static_cast<size_t>(i)]) << i;
            const float x = static_cast<float>(c.mSlots[static_cast<size_t>(i)]) * 100.0f + shift;
            // Depth 0 sits three quarters of a row above the bar: 320 - 56.47 = 263.53, cut to
            // 263, and depth 1 a row of 75.29 higher at 188. For an unreached operator slot and
            // depth are -1, which gives x = -125 and so a box left of the visible area.
            const float y = (320.0f - 0.75f * row) - static_cast<float>(c.mDepths[static_cast<size_t>(i)]) * row;
            EXPECT_EQ(Op(i + 1)->getBounds(), juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), 60, 40))
                << i;
        }
        EXPECT_EQ(viewer->GetOutput()->getBounds(), c.mBar);
        ASSERT_EQ(viewer->GetPaths().size(), c.mPathModulators.size());
        // A link takes the border colour of its modulator. In the last case the link from 5 to 6
        // is drawn too, though neither operator has a way to the output.
        for (size_t p = 0; p < c.mPathModulators.size(); ++p)
            EXPECT_EQ(viewer->GetPathColours()[p], Op(c.mPathModulators[p])->GetBorderColour()) << p;
    }
    // The feedback loop leaves operator 6 downwards and enters its top from above.
    Show(Matrix({{0, 1}, {6, 6}}));
    // Cell (6, 6) is the last link in the matrix, so its path is the last one. y grows downwards:
    // the loop must reach above the box's top, below its bottom and past its centre to the right.
    const juce::Rectangle<float> loop = viewer->GetPaths().back().getBounds();
    const juce::Rectangle<int> six = Op(6)->getBounds();
    EXPECT_LT(loop.getY(), static_cast<float>(six.getY()));
    EXPECT_GT(loop.getBottom(), static_cast<float>(six.getBottom()));
    EXPECT_GT(loop.getRight(), static_cast<float>(six.getCentreX()));
}

TEST_F(AlgorithmViewerTest, LinksFollowAnOperatorSwitchedOffAndAResizeReplacesEverything)
{
    ASSERT_TRUE(Build(ViewerSkin())) << mBuilder->GetErrorText();
    AlgorithmViewer* viewer = Viewer();
    // Level 1 gives the three modulators the plain text colour as border, so a link turning grey
    // stands out.
    for (int i = 0; i < 3; ++i)
        mBuilder->SetValue(0, kLvl + i, 1.0f);
    Show(Matrix({{0, 1}, {1, 2}, {2, 3}}));
    ASSERT_EQ(viewer->GetPaths().size(), 3u);
    EXPECT_EQ(viewer->GetPathColours()[1], juce::Colour(0xfff0f0f0));
    // Path 1 is the link from operator 2 to 1, so it turns grey, while path 0 belongs to operator
    // 1 and keeps its colour. No data is sent again; the viewer picks the change up from the
    // operator.
    mBuilder->SetValue(0, kOn + 1, 0.0f);
    EXPECT_EQ(viewer->GetPathColours()[1], juce::Colour(0xff808080));
    EXPECT_EQ(viewer->GetPathColours()[0], juce::Colour(0xfff0f0f0));

    viewer->setSize(900, 440);
    // The bar keeps its share of the height.
    const float available = 440.0f - static_cast<float>(viewer->GetOutput()->getHeight());
    const float row = available * 0.23529412f;
    EXPECT_FLOAT_EQ(viewer->GetColumnWidth(), 150.0f);
    EXPECT_FLOAT_EQ(viewer->GetRowHeight(), row);
    // Operator 2 is in slot 3 at depth 1. The shift is a quarter of the new column, 150 / 4 =
    // 37.5, so x is 412.5 cut to 412.
    EXPECT_EQ(Op(2)->getPosition(), juce::Point<int>(static_cast<int>(3 * 150.0f - 37.5f),
                                                     static_cast<int>((available - 0.75f * row) - row)));
    EXPECT_EQ(viewer->GetOutput()->getWidth(), 180);
}

TEST_F(AlgorithmViewerTest, NothingIsDrawnBeforeTheFirstValueAndShortDataReadsAsZero)
{
    ASSERT_TRUE(Build(ViewerSkin(false))) << mBuilder->GetErrorText();
    AlgorithmViewer* viewer = Viewer();
    const juce::Rectangle<int> before = Op(3)->getBounds();
    EXPECT_TRUE(viewer->GetPaths().empty());
    EXPECT_TRUE(viewer->GetPlacements().empty());
    // The operators only follow the viewer's size as the skin placed them.
    viewer->setSize(1200, 680);
    // 1200 x 680 is twice 600 x 340, so position and size both double.
    EXPECT_EQ(Op(3)->getBounds(), before * 2);
    EXPECT_TRUE(viewer->GetPaths().empty());
    EXPECT_TRUE(viewer->GetPlacements().empty());
    viewer->setSize(700, 300);

    // One byte: only the carriers 1 and 3 of the first byte; no output bar, so
    // the arrows end at the bottom edge.
    const uint8_t one = 0x05;
    // 0x05 has bits 0 and 2 set, sources 1 and 3. The parameter was declared with six bytes; the
    // five not sent must count as zero, or more than two paths could appear.
    mBuilder->SetData(0, kData, &one, 1);
    ASSERT_EQ(viewer->GetPaths().size(), 2u);
    EXPECT_FLOAT_EQ(viewer->GetPaths()[0].getBounds().getBottom(), 300.0f);
}

TEST(AlgorithmMatrix, UnpacksAnyOperatorCount)
{
    // Four operators: 20 bits in 3 bytes; cell (row 4, column 3) is bit 19.
    EXPECT_EQ(AlgorithmViewer::MatrixBytes(4), 3u);
    // (6 + 1) * 6 = 42 bits, rounded up to 6 bytes, the size of the fixture's data parameter.
    EXPECT_EQ(AlgorithmViewer::MatrixBytes(6), 6u);
    // 0x08 in byte 2 is bit 16 + 3 = 19, which is 4 * 4 + 3. The fourth byte lies past the 3 in
    // use and is filled with ones to show that it does not count.
    const uint8_t bytes[] = {0x01, 0x00, 0x08, 0xff};
    const auto matrix = AlgorithmViewer::Unpack(bytes, sizeof bytes, 4);
    ASSERT_EQ(matrix.size(), 5u);
    EXPECT_EQ(matrix[0][0], 1);
    EXPECT_EQ(matrix[4][3], 1);
    // A sum of 2 shows that no bit of the trailing 0xff reached a cell.
    int set = 0;
    for (const auto& row : matrix)
        for (uint8_t cell : row)
            set += cell;
    EXPECT_EQ(set, 2);
}

} // namespace
