// A sheet of drawables built from skin elements, as a skin would declare them
// (buttons with gradients and bevels, corner variants, tabs, text layouts in
// the system and the product fonts, lines and arrows, a picture), painted at
// two sizes and written as PNG snapshots to be looked at. The probes check
// that each cell painted inside its own bounds.
#include "ImageProbes.h"
#include "UITestKit.h"

#include "DeclarativeUI/Drawable.h"
#include "DeclarativeUI/DrawableImage.h"
#include "DeclarativeUI/DrawableLine.h"
#include "FixturePictures.h"
#include "LookAndFeel/Glyphs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Turns one XML sheet into drawables once, then repaints the same objects at two scales. The
// DrawableSheet constructor sorts the elements by name into four lists, and Paint gives an object
// its cell's size, clip and origin before drawing it. SheetAtTwoSizes cuts the finished image back
// into the same grid and measures the painted area of the main cells, so the test and Paint must
// agree on cell size, column count and background colour. BevelStates does without the sheet: it
// sets the fields of ADrawable directly and compares single pixels.
constexpr int kCellWidth = 160;
constexpr int kCellHeight = 80;
constexpr int kColumns = 4;

// The cells, each one component's own drawable (bounds skipped) or a listed
// drawable or line inside a cell.
const char* const kSheet = R"(<sheet>
  <drawable text="Gradient" bg-color="ff3a6ea5" border-color="ff9cc3e6" rounded-corners-size="8" text-color="ffffffff"
            sheet-gradient="1" gradient-size="1"/>
  <drawable text="Own colours" bg-color="ff202020" gradient-color="ffd07020" gradient-size="0.6" rounded-corners="1"
            rounded-corners-size="12" text-color="ffffffff" sheet-gradient="1"/>
  <drawable text="Hovered, inverted" bg-color="ff202020" gradient-color="ffd07020" gradient-size="1"
            grad-invert-hover="1" text-color="ffffffff" sheet-gradient="1" sheet-over="1"/>
  <drawable text="Held down" bg-color="ffc8c8c8" grad-outline-color="ff6090ff" rounded-corners="a"
            rounded-corners-size="6" border="1" border-thickness="3" sheet-down="1"/>
  <drawable text="Bevel" bg-color="ffc8c8c8" grad-outline-color="ff6090ff" rounded-corners="a" rounded-corners-size="6"
            border="1" border-thickness="3"/>
  <drawable text="Pressed" bg-color="ffc8c8c8" grad-outline-color="ff6090ff" rounded-corners="a"
            rounded-corners-size="6" grad-down="1"/>
  <drawable text="Top corners" bg-color="ff4a8a4a" rounded-corners="t" rounded-corners-size="16" text-color="ffffffff"/>
  <drawable text="tl corners" bg-color="ff8a4a8a" rounded-corners="tl" rounded-corners-size="16" text-color="ffffffff"
            border-color="ffffffff" border-thickness="2"/>
  <drawable text="Open tab" bg-color="ff505a66" rounded-corners="a" rounded-corners-size="14" border-bottom="0"
            border-color="ffe0e0e0" border-thickness="2" text-color="ffe0e0e0"/>
  <drawable text="Outline only" border-color="ffffcc00" border-thickness="4" text-color="ffffcc00"/>
  <drawable text="Left, top" text-justify="tl" bg-color="ff303030" text-color="ffffffff" fontsize="14"/>
  <drawable text="Right, bottom" text-justify="br" bg-color="ff303030" text-color="ffffffff" fontsize="14"/>
  <drawable text="upper case text" uppercase="1" bg-color="ff303030" text-color="ff90e0ff"/>
  <drawable text="Rotated" text-rotate="-20" bg-color="ff303030" text-color="ffffffff" fontsize="18" bold="1"/>
  <drawable text="A caption long enough to wrap on three lines" text-multiline="1" text-justify="bl"
            bg-color="ff303030" text-color="ffffffff" fontsize="14"/>
  <drawable text="A fitted caption far too long for one line" text-fitted="1" fitted-max-lines="1"
            bg-color="ff303030" text-color="ffffffff" fontsize="20"/>
  <drawable text="Boxed" text-x="80" text-w="80" text-justify="l" bg-color="ff303030" text-color="ffff9900"
            italic="1" underline="1" fontsize="16"/>
  <drawable text="Product font, 1.2 kHz" font="TEXT_FONT" fontsize="17" bg-color="ff303030" text-color="ffd3d3d3"/>
  <listed x="10" y="10" w="60" h="60" bg-color="ff2d7dd2" rounded-corners-size="30"/>
  <listed x="90" y="20" w="60" h="40" bg-color="80ffffff" border-color="ffffffff" text="Listed" fontsize="12"/>
  <line x1="10" x2="150" y1="70" y2="10" line-color="ffff4040" line-thickness="2" arrow-width="12" arrow-length="16"/>
  <line x1="10" x2="150" y1="40" y2="40" line-color="ffffffff"/>
  <drawable-image x="8" y="8" w="144" h="64" bg-image="PICTURE" fg-color="30000000" border-color="ffffffff"
                  text="Picture" text-color="ffffffff" rounded-corners-size="6"/>
</sheet>)";

// Owns the drawables and the context they are read with. The main cells sit in mCells with their
// paint flags in mStates at the same index; the other three lists hold what goes into the extra
// last row.
class DrawableSheet {
  public:
    // An element named drawable-image or line goes to its own list and skips the rest of the loop.
    // What remains becomes an ADrawable, kept in mCells when the element is called drawable and in
    // mListed otherwise.
    DrawableSheet() : mXml(kSheet)
    {
        // A colour ramp for the image drawable; the product's text font from the bundle.
        juce::Image ramp = BlankImage(64, 32);
        {
            // The Graphics lives in its own block so that it is gone, and its drawing finished,
            // before the ramp is written to disk.
            juce::Graphics g(ramp);
            g.setGradientFill(
                juce::ColourGradient(juce::Colour(0xff2060c0), 0, 0, juce::Colour(0xffe08020), 64, 32, false));
            g.fillAll();
        }
        // Must come before the loop: the sheet names its picture and font only as PICTURE and
        // TEXT_FONT, and the context supplies the real paths while the attributes are read.
        mContext.mConstants = {{"PICTURE", mPictures.WritePng("sheet/ramp.png", ramp)}, {"TEXT_FONT", kTextFontFile}};
        // Stays in force until the constructor returns, so it covers the reading of the attributes
        // but not the later calls of Paint.
        ScopedResourcesFolder bundle(PV_BUNDLE_MODULE_DIR);
        for (XmlNode* node = mXml.Root()->first_node(); node; node = node->next_sibling()) {
            // Copied with its explicit length, so the comparison does not rely on a terminating
            // zero in the XML buffer.
            const std::string name(node->name(), node->name_size());
            if (name == "drawable-image") {
                auto image = std::make_unique<DrawableImage>("image");
                // The unscaled cell size is set before the attributes are read because the sheet's
                // coordinates are written for it: x 8 plus w 144 ends at 152 of 160, y 8 plus h 64
                // at 72 of 80.
                image->SetSize(kCellWidth, kCellHeight);
                DrawableImage::GetDrawableImageAttribute(node, *image, mContext);
                mImages.push_back(std::move(image));
                continue;
            }
            if (name == "line") {
                auto line = std::make_unique<DrawableLine>("line");
                line->SetSize(kCellWidth, kCellHeight);
                DrawableLine::GetDrawableLineAttribute(node, *line, mContext);
                mLines.push_back(std::move(line));
                continue;
            }
            auto drawable = std::make_unique<ADrawable>(name);
            drawable->SetSize(kCellWidth, kCellHeight);
            // The last argument is true for a drawable, which fills its cell and carries no
            // bounds, and false for a listed one, whose x, y, w and h place it inside the cell.
            ADrawable::GetDrawableAttribute(node, *drawable, mContext, name == "drawable");
            // Tests only that the attribute is present. Its value is not read, so sheet-over="0"
            // would switch the state on as well.
            const auto flag = [node](const char* key) { return node->first_attribute(key) != nullptr; };
            // Pushed under the same condition as the entry in mCells, which keeps both vectors the
            // same length and in the same order. Paint relies on this when it reads mStates[i] for
            // mCells[i].
            if (name == "drawable")
                mStates.push_back({flag("sheet-gradient"), flag("sheet-over"), flag("sheet-down")});
            (name == "drawable" ? mCells : mListed).push_back(std::move(drawable));
        }
    }

    // As a component paints itself: its gradient flag and mouse states.
    struct State {
        bool mGradient = false;
        bool mOver = false;
        bool mDown = false;
    };

    // Rounds the cell count up to whole rows and adds one for the listed drawables, lines and
    // picture. With 18 cells: (18 + 3) / 4 = 5, plus 1 makes 6.
    int Rows() const { return static_cast<int>(mCells.size() + kColumns - 1) / kColumns + 1; }

    // Every cell at the scale; the listed drawables and lines share the last row.
    juce::Image Paint(float scale)
    {
        // Scale 1.5 gives cells of 240 by 120 and an image of 960 by 720; scale 1 gives 160 by 80
        // and 640 by 480.
        const int cellWidth = static_cast<int>(kCellWidth * scale);
        const int cellHeight = static_cast<int>(kCellHeight * scale);
        juce::Image image = BlankImage(cellWidth * kColumns, cellHeight * Rows(), juce::Colour(0xff181c20));
        juce::Graphics g(image);
        // Paints one drawable in the cell with the given index, counted row by row: index 5 is
        // column 1, row 1, so its origin at scale 1 is (160, 80).
        const auto at = [&](size_t index, IDrawable& drawable, const std::function<void()>& paint) {
            // Restores clip and origin when the lambda returns. Both accumulate in a Graphics, so
            // without it the next cell would be shifted and clipped by this one.
            juce::Graphics::ScopedSaveState state(g);
            // The clip is set while coordinates still count from the image's corner; after
            // setOrigin the cell offset would be applied twice. The 4 pixels left out at the right
            // and bottom form the gutter the test looks for.
            g.reduceClipRegion(static_cast<int>(index % kColumns) * cellWidth,
                               static_cast<int>(index / kColumns) * cellHeight, cellWidth - 4, cellHeight - 4);
            g.setOrigin(static_cast<int>(index % kColumns) * cellWidth,
                        static_cast<int>(index / kColumns) * cellHeight);
            // Resized on every call, since the same object is painted again at the next scale. The
            // size is not put back afterwards.
            drawable.SetSize(cellWidth - 4, cellHeight - 4);
            // An empty function, passed as {} for the last row, means the drawable paints itself
            // through Draw; the main cells pass their own sequence of steps.
            paint ? paint() : drawable.Draw(g);
        };
        for (size_t i = 0; i < mCells.size(); ++i) {
            ADrawable& cell = *mCells[i];
            const State state = mStates[i];
            at(i, cell, [&] {
                // The held flag comes before the hover flag here, the reverse of their order in
                // State.
                cell.DrawBackground(g, state.mDown, state.mOver, NoColour, state.mGradient);
                // The outline goes over the background and under the text, and is left out for a
                // drawable without a border.
                if (cell.mBorder)
                    cell.DrawOutline(g, cell.mBorderColour, cell.GetOutlineThickness());
                cell.DrawText(g);
            });
        }
        // The first index of the last row, 5 * 4 = 20. The main cells end at 17, so 18 and 19 stay
        // blank. Everything in one list shares a cell: both listed drawables are painted in 20,
        // both lines in 21 and the picture in 22, placed by their own coordinates.
        const size_t last = static_cast<size_t>(Rows() - 1) * kColumns;
        for (auto& drawable : mListed)
            at(last, *drawable, {});
        for (auto& line : mLines)
            at(last + 1, *line, {});
        for (auto& picture : mImages)
            at(last + 2, *picture, {});
        return image;
    }

    PictureTree mPictures{"drawable_sheet"};
    UIBuilderContext mContext;
    XmlFromString mXml;
    std::vector<std::unique_ptr<ADrawable>> mCells;
    // Runs parallel to mCells; an entry added to one needs its partner in the other.
    std::vector<State> mStates;
    std::vector<std::unique_ptr<ADrawable>> mListed;
    std::vector<std::unique_ptr<DrawableLine>> mLines;
    std::vector<std::unique_ptr<DrawableImage>> mImages;
};

TEST(DrawableSnapshotTest, SheetAtTwoSizes)
{
    DrawableSheet sheet;
    // Stops the test when the sheet gains or loses a drawable, because the row count and the cells
    // measured below follow from this number.
    ASSERT_EQ(sheet.mCells.size(), 18u);
    // Both scales are exact in binary and give whole cell sizes, so the cast to int drops nothing
    // and the comparison with 1.0f is reliable.
    for (const float scale : {1.0f, 1.5f}) {
        const juce::Image image = sheet.Paint(scale);
        WriteSnapshot(image, scale == 1.0f ? "drawables_sheet" : "drawables_sheet_x1.5");
        const int cellWidth = static_cast<int>(kCellWidth * scale);
        const int cellHeight = static_cast<int>(kCellHeight * scale);
        const juce::Colour background(0xff181c20);
        for (int cell = 0; cell < static_cast<int>(sheet.mCells.size()); ++cell) {
            // The area takes in the gutter, so ink there would be seen. The clipped image starts
            // at (0, 0), which makes the ink bounds relative to the cell: at scale 1 they may
            // reach 156 to the right and 76 down.
            const juce::Rectangle<int> area((cell % kColumns) * cellWidth, (cell / kColumns) * cellHeight, cellWidth,
                                            cellHeight);
            const juce::Rectangle<int> ink = InkBounds(image.getClippedImage(area), background, 8);
            // A cell that left nothing but background would satisfy the two limits below with an
            // empty rectangle, so ink is required first.
            EXPECT_FALSE(ink.isEmpty()) << "cell " << cell;
            EXPECT_LE(ink.getRight(), cellWidth - 4) << "cell " << cell;
            EXPECT_LE(ink.getBottom(), cellHeight - 4) << "cell " << cell;
        }
    }
}

} // namespace

namespace {

// The bevel large, raised and held down, with and without its frame.
TEST(DrawableSnapshotTest, BevelStates)
{
    // Room for two columns of 220 and two rows of 120, each holding a bevel of 200 by 100 with a
    // margin of 10.
    juce::Image image = BlankImage(440, 240, juce::Colour(0xff181c20));
    juce::Graphics g(image);
    // Grows across the inner loop: even numbers are raised and odd ones held down, 0 and 1 are
    // framed, 2 and 3 are not. Number 3 starts at (230, 130).
    int index = 0;
    for (const bool framed : {true, false})
        for (const bool down : {false, true}) {
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin((index % 2) * 220 + 10, (index / 2) * 120 + 10);
            ADrawable bevel("Bevel");
            bevel.SetSize(200, 100);
            bevel.mBgColour = juce::Colour(0xffc8c8c8);
            bevel.mGradOutlineColour = juce::Colour(0xff6090ff);
            bevel.mCorners = kCornerAll;
            bevel.SetCornerSize(16.0f);
            bevel.mBorder = framed;
            // Given as a fraction of the 200 pixel width: 6 / 200 = 0.03.
            bevel.mBorderThickness = 6.0f / 200.0f;
            bevel.mGradDown = down;
            // The mouse flags stay false, so the pressed look comes from mGradDown alone. No
            // outline or text is drawn on top that could cover the probed pixels.
            bevel.DrawBackground(g, false, false, NoColour, false);
            ++index;
        }
    // Saved ahead of the checks. These probe the framed row at the middle of each bevel, x = 10 +
    // 100 = 110 and 230 + 100 = 330. The bevels span y from 10 to 110, so y = 11 lies just inside
    // the top edge and y = 108 just inside the bottom one.
    WriteSnapshot(image, "drawables_bevel");
    // Raised: the light colour on top, the dark one at the bottom.
    EXPECT_GT(image.getPixelAt(110, 11).getBrightness(), image.getPixelAt(110, 108).getBrightness() + 0.3f);
    // Held down: the other way round.
    EXPECT_LT(image.getPixelAt(330, 11).getBrightness(), image.getPixelAt(330, 108).getBrightness() - 0.3f);
}

} // namespace
