// Modulation matrix rows on a built skin over the fake parameter layer: the
// mask against the columns, clicks that toggle and restore a cell, one-column
// rows and matrices, the mask texts, the cells as painted, the highlight of
// the column and row under the mouse, rows that keep their mouse to
// themselves, the missing picture, and a row over a normalised parameter
// (the mask divided by a scale) drawn without pictures.
#include "ImageProbes.h"
#include "LogCapture.h"
#include "SkinTestKit.h"
#include "SliderFixtures.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/MatrixLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The tests find parameters by these ids, while the skin names them "Route A" and "Route B". Build
// ties the two together.
constexpr int32_t kRowA = 61;
constexpr int32_t kRowB = 62;
// Three flat colours well apart from each other, so that a single pixel tells a cell that is on,
// one that is off, and the bare ground.
const juce::Colour kOn(0xff1abc9c);
const juce::Colour kOff(0xff34495e);
const juce::Colour kGround(0xff101418);

// The row arguments are spliced in as raw attributes, so one call can vary the column count, the
// mask or the pictures. The rows are 12 high at y 10 and 30, which puts their middle lines at y 16
// and 36 of a snapshot. The prefix "cell_" matches the files cell_On.png and cell_Off.png written
// in SetUp.
std::string Skin(const std::string& rowA, const std::string& rowB, int columns)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="120" h="60" bg-color="ff101418">
    <matrixhighlight title="Matrix" x="0" y="0" w="120" h="60" columns=")" +
           std::to_string(columns) + R"(" color="ff3d4a57" hl-color="ffffffff">
      <matrixline title="RowA" x="0" y="10" w="100" h="12" param="Route A" img-path="cell_" )" +
           rowA + R"(/>
      <matrixline title="RowB" x="0" y="30" w="100" h="12" param="Route B" img-path="cell_" )" +
           rowB + R"(/>
    </matrixhighlight>
  </components>
</rootnode>)";
}

class MatrixLineTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        mFolder.WritePng("cell_On.png", 12, 12, kOn);
        mFolder.WritePng("cell_Off.png", 12, 12, kOff);
    }
    void TearDown() override
    {
        // The builder holds the components, so it has to go while the framework is still running.
        mBuilder.reset();
        StopGuiFramework();
    }
    // Returns the error text, empty on success. Each call replaces the builder: parameter values
    // start again at 0 and 5, and references obtained from Row or Matrix before the call are no
    // longer valid.
    std::string Build(const std::string& rowA, const std::string& rowB = R"(nb-column="8" mask="0xFF")",
                      int columns = 8)
    {
        mBuilder = std::make_unique<SkinTestBuilder>();
        mBuilder->AddContinuous(kRowA, "Route A", 0.0f);
        mBuilder->AddContinuous(kRowB, "Route B", 5.0f);
        if (!mBuilder->BuildUI(mFolder.Write("matrix_gui.xml", Skin(rowA, rowB, columns)), "", true))
            return mBuilder->GetErrorText();
        return {};
    }
    // The name must belong to a matrixline in the skin of the latest build, as the result is
    // dereferenced at once.
    MatrixLine& Row(const std::string& name) { return *dynamic_cast<MatrixLine*>(mBuilder->FindComponent(name)); }
    MatrixHighlight& Matrix() { return *dynamic_cast<MatrixHighlight*>(mBuilder->FindComponent("Matrix")); }
    // A press on the centre of a column, as the row spaces them.
    void Click(MatrixLine& row, int column)
    {
        // Eight cells of 12 pixels in a row of 100 are spaced 88 / 7, about 12.57, apart. Column 2
        // starts at 25.14, cut to 25, and adding half a cell gives x 31.
        const juce::Point<int> at(static_cast<int>(column * row.GetSpacing()) + 6, 6);
        row.mouseDown(SliderEvent(row, at, at));
        row.mouseUp(SliderEvent(row, at, at));
    }
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
};

TEST_F(MatrixLineTest, TheMaskSaysWhichCellsExistAndClicksToggleThem)
{
    ASSERT_EQ(Build(R"(nb-column="8" mask="0x0F")"), "");
    MatrixLine& row = Row("RowA");
    EXPECT_EQ(row.GetMask(), 0x0Fu);
    // Columns 4 to 7 are clicked as well, but have no bit in the mask. Only 1 + 2 + 4 + 8 = 15
    // arrives in the parameter.
    for (int column = 0; column < 8; ++column)
        Click(row, column);
    EXPECT_EQ(Value(kRowA), 15.0f) << "columns 0 to 3 only";
    // Column 2 carries bit 2, worth 4: 15 - 4 = 11.
    Click(row, 2);
    EXPECT_EQ(Value(kRowA), 11.0f);
    Click(row, 2);
    EXPECT_EQ(Value(kRowA), 15.0f) << "two clicks give the cell back";
    // Switched off once more so that the snapshot holds both states, with column 2 off between
    // cells that are on.
    Click(row, 2);

    const juce::Image image = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(image, "matrix_rows");
    const auto cellColour = [&](int column) {
        return image.getPixelAt(static_cast<int>(column * row.GetSpacing()) + 6, 16);
    };
    EXPECT_TRUE(Near(cellColour(0), kOn, 8));
    EXPECT_TRUE(Near(cellColour(2), kOff, 8));
    EXPECT_TRUE(Near(cellColour(3), kOn, 8));
    // A column outside the mask shows neither picture, so it differs from a cell that is merely
    // off.
    for (int column = 4; column < 8; ++column)
        EXPECT_FALSE(Near(cellColour(column), kOn, 8) || Near(cellColour(column), kOff, 8)) << column;

    // Row B holds 5 = cells 0 and 2 of eight.
    const auto rowBColour = [&](int column) {
        // Row A's spacing serves here too, because both rows have the same width and number of
        // columns.
        return image.getPixelAt(static_cast<int>(column * row.GetSpacing()) + 6, 36);
    };
    EXPECT_TRUE(Near(rowBColour(0), kOn, 8));
    EXPECT_TRUE(Near(rowBColour(1), kOff, 8));
    EXPECT_TRUE(Near(rowBColour(2), kOn, 8));
    // The last pixel of the 100 wide row. Bit 7 is not set in 5, so the off picture is expected
    // there.
    EXPECT_TRUE(Near(image.getPixelAt(99, 36), kOff, 8)) << "the last cell ends at the row's edge";
}

TEST_F(MatrixLineTest, MasksAreHeldToTheColumnsAndReadInThreeBases)
{
    // In turn: eight bits cut to four columns, a decimal mask, an octal one (017 is 8 + 7 = 15), a
    // mask without a column count held to 24 bits, and a missing mask read as 0.
    const struct {
        const char* mAttributes;
        uint32_t mMask;
    } cases[] = {{R"(nb-column="4" mask="0xFF")", 0xFu},
                 {R"(nb-column="8" mask="12")", 12u},
                 {R"(nb-column="8" mask="017")", 15u},
                 {R"(mask="0xFFFFFFFF")", 0xFFFFFFu},
                 {R"(nb-column="8")", 0u}};
    for (const auto& c : cases) {
        ASSERT_EQ(Build(c.mAttributes), "");
        EXPECT_EQ(Row("RowA").GetMask(), c.mMask) << c.mAttributes;
    }
    // Starts after the builds above, so it catches only what the next one logs. An unreadable mask
    // is reported in the log but does not fail the build.
    LogCapture log;
    ASSERT_EQ(Build(R"(nb-column="8" mask="zero")"), "");
    EXPECT_TRUE(log.Contains("unknown mask :zero")) << log.All();
}

TEST_F(MatrixLineTest, OneColumnNeverDividesByZero)
{
    ASSERT_EQ(Build(R"(nb-column="1" mask="1")", R"(nb-column="1" mask="1")", 1), "");
    MatrixLine& row = Row("RowA");
    // There is no gap to share out between columns, so the spacing has to be 0 instead of a
    // division by columns minus one. Click then lands on x 6, the middle of the only cell.
    EXPECT_EQ(row.GetSpacing(), 0.0f);
    Click(row, 0);
    EXPECT_EQ(Value(kRowA), 1.0f);
    EXPECT_EQ(Matrix().GetColumnCentres(), (std::vector<int32_t>{6}));
    // Nothing is checked after this call or the snapshot: they run the column search and the
    // painting with a spacing of 0.
    Matrix().onSmartComponentMouseMove(&row, SliderEvent(row, {60, 6}, {60, 6}));
    mBuilder->mView.CreateSnapshot();
}

TEST_F(MatrixLineTest, TheHighlightFollowsTheMouseOverTheRows)
{
    // Row B differs only in mouse-to-parent="0", which keeps the matrix from being registered as
    // its listener.
    ASSERT_EQ(Build(R"(nb-column="8" mask="0xFF")", R"(nb-column="8" mask="0xFF" mouse-to-parent="0")"), "");
    MatrixHighlight& matrix = Matrix();
    MatrixLine& rowA = Row("RowA");
    EXPECT_TRUE(rowA.HasListener(&matrix));
    EXPECT_FALSE(Row("RowB").HasListener(&matrix)) << "the row keeps its mouse";
    EXPECT_EQ(matrix.GetColumnCentres().size(), 8u);
    // The second centre is 6 + 12.57, cut to a whole pixel.
    EXPECT_EQ(matrix.GetColumnCentres()[1], 6 + 12);

    const juce::Point<int> onColumn(6 + static_cast<int>(3 * rowA.GetSpacing()), 6);
    // Sent to the row, not to the matrix, so this also covers the path from the row to its
    // listener.
    rowA.mouseMove(SliderEvent(rowA, onColumn, onColumn, {}));
    EXPECT_EQ(matrix.GetShownColumn(), 3);
    // The shown row is given as the y position of the row, not as its index.
    EXPECT_EQ(matrix.GetShownRow(), 10);
    matrix.onSmartComponentMouseEnter(&rowA, SliderEvent(rowA, onColumn, onColumn, {}));
    EXPECT_TRUE(matrix.IsMouseOverMatrix());
    const juce::Image lit = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(lit, "matrix_highlight");
    // Between the rows the highlighted column's line is brighter than its neighbour's.
    const float highlighted = lit.getPixelAt(matrix.GetColumnCentres()[3], 26).getBrightness();
    // Column 4 is the unlit neighbour. At y 26 the probe is between row A, which ends at 22, and
    // row B, which starts at 30, so no cell picture covers the line.
    const float plain = lit.getPixelAt(matrix.GetColumnCentres()[4], 26).getBrightness();
    EXPECT_GT(highlighted, plain + 0.05f) << highlighted << " " << plain;

    // Farther than half a spacing from every column: no column, the row stays.
    const juce::Point<int> between(-2, 6);
    // The point at x -2 is 8 pixels from the first centre at 6, more than half a spacing, which is
    // about 6.29.
    rowA.mouseMove(SliderEvent(rowA, between, between, {}));
    EXPECT_EQ(matrix.GetShownColumn(), -1);
    EXPECT_EQ(matrix.GetShownRow(), 10);
    matrix.onSmartComponentMouseExit(&rowA, SliderEvent(rowA, between, between, {}));
    EXPECT_FALSE(matrix.IsMouseOverMatrix());
}

TEST_F(MatrixLineTest, AScaledRowReadsAndWritesTheMaskAsItsValueTimesTheScaleAndDrawsItsCells)
{
    // A 24-bit mask carried as mask / 2^24: 35/128 is cells 17, 18 and 22.
    const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="260" h="20" bg-color="ff101418">
    <matrixline title="Line" x="0" y="0" w="246" h="8" param="Route A" nb-column="24" mask="0xFFFFFF"
      value-scale="16777216" on-color="ff1abc9c" off-color="ff34495e"/>
  </components>
</rootnode>)";
    mBuilder = std::make_unique<SkinTestBuilder>();
    mBuilder->AddContinuous(kRowA, "Route A", 35.0f / 128.0f);
    ASSERT_TRUE(mBuilder->BuildUI(mFolder.Write("scaled_gui.xml", skin), "", true)) << mBuilder->GetErrorText();
    MatrixLine& row = Row("Line");
    // 35/128 times 2^24 is 35 times 2^17, and 35 is 1 + 2 + 32, which gives bits 17, 18 and 22.
    EXPECT_EQ(row.GetCells(), (1u << 17) | (1u << 18) | (1u << 22));
    Click(row, 0);
    // The old mask, 35 times 131072, plus 1 for cell 0, divided by the scale again. The sum stays
    // below 2^24, so a float holds it exactly.
    EXPECT_EQ(Value(kRowA), static_cast<float>((35.0 * 131072.0 + 1.0) / 16777216.0));
    EXPECT_EQ(row.GetCells(), (1u << 0) | (1u << 17) | (1u << 18) | (1u << 22));
    Click(row, 22);
    Click(row, 0);
    EXPECT_EQ(row.GetCells(), (1u << 17) | (1u << 18));
    // Every bit of the mask survives the round trip through the float.
    mBuilder->SetValue(0, kRowA, static_cast<float>(0xFFFFFF / 16777216.0));
    // 0xFFFFFF needs 24 bits, just what the significand of a float has, and dividing by a power of
    // two changes only the exponent. A wider mask would lose its low bits here.
    EXPECT_EQ(row.GetCells(), 0xFFFFFFu);
    mBuilder->SetValue(0, kRowA, static_cast<float>(((1 << 17) | (1 << 18)) / 16777216.0));

    const juce::Image image = mBuilder->mView.CreateSnapshot();
    const auto cellColour = [&](int column) {
        // The row is 8 pixels high here, so its middle is at 4 instead of the 6 used for the other
        // skins.
        return image.getPixelAt(static_cast<int>(column * row.GetSpacing()) + 4, 4);
    };
    EXPECT_TRUE(Near(cellColour(17), kOn, 8));
    EXPECT_TRUE(Near(cellColour(18), kOn, 8));
    EXPECT_TRUE(Near(cellColour(0), kOff, 8));
    EXPECT_TRUE(Near(cellColour(22), kOff, 8));
}

TEST_F(MatrixLineTest, AMissingPictureStopsTheBuild)
{
    // Build returns an empty string on success, so finding this text proves both that the build
    // failed and that the error names the picture and the row.
    EXPECT_NE(Build(R"(nb-column="8" mask="1" img-on="nowhere.png")").find(
                  "Can't find image nowhere.png for matrixline RowA"),
              std::string::npos);
}

} // namespace
