// The FM screen's algorithm section with the shipped factory algorithms:
// every factory file loads and lays out inside the viewer (boxes and links)
// without two boxes overlapping, and the section renders (PNG beside the test program) with its
// links drawn, the algorithm's name in the list button and the copy row.
#include "OperonSkinFixture.h"

#include "AlgorithmSelector.h"
#include "AlgorithmViewer.h"
#include "OperatorCopy.h"

#include "widgets/Button.h"

#include <filesystem>

namespace {

using namespace Norvane::Test;
using Norvane::Operon::AlgorithmSelector;
using Norvane::Operon::AlgorithmViewer;
using Norvane::Operon::Operator;

// Eight-digit ARGB values, picked by operator number minus one. The last test compares a link's
// pixel with operator 2's border, so that entry must stay opaque and differ from its neighbours.
const char* const kOperatorColours[] = {"ffe8615a", "ffeea24b", "ffe6d45a", "ff7fcf6a", "ff5ab4e8", "ffa57be8"};

// Builds the skin as one string. The names given to Params() must match those registered in
// SetUp(), and the titles are the keys the tests look components up by, so a rename has to be made
// in both places.
std::string Screen()
{
    // The boxes start side by side in one row, 90 pixels apart and 64 wide, so the sixth spans 450
    // to 514 of the viewer's 600. These are starting places only: the viewer moves the boxes when
    // an algorithm is laid out.
    std::string operators;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        operators += "<operator title=\"View Operator " + n + "\" x=\"" + std::to_string((i - 1) * 90) +
                     "\" y=\"0\" w=\"64\" h=\"40\" bg-color=\"ff262c38\" border-color=\"" + kOperatorColours[i - 1] +
                     "\" text-color=\"" + kOperatorColours[i - 1] +
                     "\" border-thickness=\"2\" rounded-corners-size=\"6\" text=\"OP " + n +
                     "\" fontsize=\"15\" bold=\"1\" text-justify=\"c\">" + Params({"On" + n, "Lvl" + n}) +
                     "</operator>";
    }
    // The icons begin at x = 140, clear of the label that ends at 130. With a step of 76 the sixth
    // spans 520 to 564, inside the 640 pixel screen.
    std::string icons;
    for (int i = 1; i <= 6; ++i)
        icons +=
            "<operatorcopyicon title=\"Copy" + std::to_string(i) + "\" x=\"" + std::to_string(140 + (i - 1) * 76) +
            "\" y=\"388\" w=\"44\" h=\"44\" index=\"" + std::to_string(i) +
            "\" text-justify=\"c\" fontsize=\"10\" bold=\"1\" default-color=\"ffc8ccd4\" selected-color=\"ffffffff\""
            " active-color=\"ff181c24\" default-circle-color=\"ff343a48\" active-circle-color=\"ff8fd0ff\"/>";
    // The selector and the viewer both bind AlgData, which is how a choice in the one reaches the
    // other. The viewer's 600 x 306 size is also what the contact sheet's 300 x 153 cells are
    // derived from, so the two must change together.
    return R"(<smartcomponent title="Screen" x="0" y="0" w="640" h="448" bg-color="ff181c24">
  <algorithm-selector title="Alg" x="20" y="14" w="600" h="40">)" +
           Params({"AlgNum", "AlgData"}) +
           R"(<button title="Alg Previous Button" x="0" y="0" w="40" h="40" text="&lt;" fontsize="18" bold="1"
        text-justify="c" bg-color="ff262c38" text-color="ffd8dce4" border-color="ff3c4454" border-thickness="1"/>
    <button title="Alg List Button" x="48" y="0" w="504" h="40" text-justify="c" fontsize="17" bold="1"
        bg-color="ff262c38" text-color="ffd8dce4" border-color="ff3c4454" border-thickness="1"/>
    <button title="Alg Next Button" x="560" y="0" w="40" h="40" text="&gt;" fontsize="18" bold="1"
        text-justify="c" bg-color="ff262c38" text-color="ffd8dce4" border-color="ff3c4454" border-thickness="1"/>
  </algorithm-selector>
  <algorithm-viewer title="View" x="20" y="66" w="600" h="306" bg-color="ff11141a" param="AlgData">)" +
           operators +
           R"(<smartcomponent title="View Out" x="0" y="292" w="100" h="14" bg-color="ffd8dce4" text="OUT"
        fontsize="10" bold="1" text-justify="c" text-color="ff11141a" rounded-corners-size="4"/>
  </algorithm-viewer>
  <smartcomponent title="Copy Label" x="20" y="388" w="110" h="44" text="COPY TO" fontsize="13" bold="1"
      text-justify="l" text-color="ff8a90a0"/>)" +
           icons + "</smartcomponent>";
}

// The action that joins the copy icons to their parameters. Its children are named after the icon
// titles made in Screen(), Copy1 to Copy6, and nb-operators must agree with the loop's count.
std::string CopyAction()
{
    // CopySel goes in ahead of the flags, which follow in operator order.
    std::vector<std::string> params{"CopySel"};
    std::string children;
    for (int i = 1; i <= 6; ++i) {
        params.push_back("Flag" + std::to_string(i));
        children += "<component name=\"Copy" + std::to_string(i) + "\"/>";
    }
    return R"(<operatorcopyselector title="Copier" nb-operators="6" copy-text="COPY" copied-text="FROM" paste-text="TO">)" +
           Params(params) + children + "</operatorcopyselector>";
}

// The resources folder is a member, so it is set when the fixture is constructed, before SetUp()
// runs, and stays set until the fixture is destroyed after the test.
class ScreenRenderTest : public OperonSkin {
  protected:
    // Registers the parameters before a test calls Build(). The ids matter as well as the names,
    // because the tests write values by id.
    void SetUp() override
    {
        OperonSkin::SetUp();
        // Must be filled before AlgNum is added: the parameter gets one item per factory file, and
        // the tests turn an index into a value by dividing by this same count.
        mFactory = ListFactory();
        std::vector<std::string> items;
        for (size_t i = 0; i < mFactory.size(); ++i)
            items.push_back(std::to_string(i + 1));
        mBuilder->AddDiscrete(1, "AlgNum", items);
        mBuilder->AddData(2, "AlgData", 6);
        // Each kind has its own block of ids, with operator n at offset n - 1: On4 is id 13 and
        // Lvl5 is id 24.
        for (int i = 0; i < 6; ++i) {
            mBuilder->AddContinuous(10 + i, "On" + std::to_string(i + 1), 1.0f);
            mBuilder->AddContinuous(20 + i, "Lvl" + std::to_string(i + 1), 1.0f);
            mBuilder->AddContinuous(40 + i, "Flag" + std::to_string(i + 1));
        }
        // The leading "-" takes index 0, so operator n stands at index n.
        mBuilder->AddDiscrete(30, "CopySel", {"-", "1", "2", "3", "4", "5", "6"});
    }
    // Sorted here so that entry k can be compared with the selector's choice k, whatever order the
    // listing comes in.
    static std::vector<std::string> ListFactory()
    {
        std::vector<std::string> names = Norvane::Operon::ListAlgorithmNames(PV_OPERON_FACTORY_ALGORITHMS);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The resources folder that holds "algorithms/Factory".
    ScopedResourcesFolder mResources{
        std::filesystem::path(PV_OPERON_FACTORY_ALGORITHMS).parent_path().parent_path().string()};
    std::vector<std::string> mFactory;
};

// Picks every algorithm by writing the parameter, not by calling the viewer, so the whole path
// from AlgNum through the selector to the layout is exercised each time.
TEST_F(ScreenRenderTest, EveryFactoryAlgorithmFitsTheViewerWithoutOverlaps)
{
    ASSERT_GE(mFactory.size(), 16u);
    // Zero-padded numbers keep the byte order the algorithm order.
    for (size_t i = 0; i < mFactory.size(); ++i)
        EXPECT_EQ(mFactory[i].substr(0, 3), (i < 9 ? "0" : "") + std::to_string(i + 1) + " ") << mFactory[i];
    ASSERT_TRUE(Build(Screen(), CopyAction(), 640, 448)) << mBuilder->GetErrorText();
    auto* selector = Component<AlgorithmSelector>("Alg");
    auto* viewer = Component<AlgorithmViewer>("View");
    // The values written below divide by mFactory.size(), so they reach the right entries only if
    // the selector found the same number of files.
    ASSERT_EQ(selector->GetEntries().size(), mFactory.size());
    // A sheet of every algorithm, four to a row, beside the test program.
    juce::Image sheet(juce::Image::ARGB, 4 * 300, 4 * 153, true);
    juce::Graphics sheetGraphics(sheet);
    for (size_t k = 0; k < mFactory.size(); ++k) {
        SCOPED_TRACE(mFactory[k]);
        // Aims at the middle of the item's share of 0 to 1, so rounding cannot tip it into a
        // neighbour. With 16 files and k = 4 the value is 4.5 / 16 = 0.28125, which scales back to
        // 4.5 and so to index 4.
        mBuilder->SetValue(0, 1, (static_cast<float>(k) + 0.5f) / static_cast<float>(mFactory.size()));
        // Stops the test on a mismatch, since the checks below would otherwise judge another
        // algorithm's layout.
        ASSERT_EQ(selector->GetCurrentName(), mFactory[k]);
        // Child bounds are relative to the viewer, so they are compared with its local bounds,
        // which start at 0, 0.
        const juce::Rectangle<int> area = viewer->getLocalBounds();
        for (int i = 1; i <= 6; ++i) {
            const juce::Rectangle<int> box = mBuilder->FindComponent("View Operator " + std::to_string(i))->getBounds();
            EXPECT_TRUE(area.contains(box)) << i << " " << box.toString();
            EXPECT_GE(viewer->GetPlacements()[static_cast<size_t>(i - 1)].mDepth, 0)
                << "operator " << i << " unreached";
            // Starting at i + 1 tests each of the 15 pairs once. Boxes that merely share an edge
            // do not count as intersecting.
            for (int j = i + 1; j <= 6; ++j)
                EXPECT_FALSE(box.intersects(mBuilder->FindComponent("View Operator " + std::to_string(j))->getBounds()))
                    << i << " and " << j;
        }
        EXPECT_TRUE(area.contains(viewer->GetOutput()->getBounds()));
        // Without this check the loop below would pass on a viewer that made no links at all.
        EXPECT_FALSE(viewer->GetPaths().empty());
        for (const juce::Path& path : viewer->GetPaths())
            EXPECT_TRUE(area.toFloat().contains(path.getBounds())) << path.getBounds().toString();
        // Half scale turns the 600 x 306 viewer into exactly one 300 x 153 cell. For k = 5 the
        // cell is column 1, row 1, drawn at 300, 153.
        const juce::Image shot = viewer->createComponentSnapshot(area, true, 0.5f);
        sheetGraphics.drawImageAt(shot, static_cast<int>(k % 4) * 300, static_cast<int>(k / 4) * 153);
    }
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_factory_algorithms.png");
    // juce::FileOutputStream appends to an existing file, so a picture left by an earlier run has
    // to go first.
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(sheet, out));
}

TEST_F(ScreenRenderTest, TheSectionRendersWithItsLinksNameAndCopyRow)
{
    ASSERT_TRUE(Build(Screen(), CopyAction(), 640, 448)) << mBuilder->GetErrorText();
    // Every operator is switched on at full level except operator 5, which gets 0.3. Operator 4 is
    // switched off after the loop, because the loop would turn it on again.
    for (int i = 0; i < 6; ++i) {
        mBuilder->SetValue(0, 10 + i, 1.0f);
        mBuilder->SetValue(0, 20 + i, i == 4 ? 0.3f : 1.0f);
    }
    mBuilder->SetValue(0, 13, 0.0f);                                      // operator 4 off
    mBuilder->SetValue(0, 1, 4.5f / static_cast<float>(mFactory.size())); // "05 Pair and Stack"
    auto* selector = Component<AlgorithmSelector>("Alg");
    EXPECT_EQ(selector->GetCurrentName(), "05 Pair and Stack");
    EXPECT_EQ(Component<Norvane::JuceNorvaneLib::Button>("Alg List Button")->GetText(), "05 Pair and Stack");
    auto* copier = Action<Norvane::Operon::OperatorCopySelector>("Copier");
    // Comes before the snapshot so that the picture shows the copy row as it stands after a click.
    copier->ClickIcon(2);

    UI::SmartComponent* screen = mBuilder->FindComponent("Screen");
    const juce::Image image = screen->createComponentSnapshot(screen->getLocalBounds(), true, 1.0f);
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_algorithm_section.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));

    // The link from operator 2 down to operator 1 runs in operator 2's border colour.
    auto* viewer = Component<AlgorithmViewer>("View");
    // These bounds are relative to the viewer, while the snapshot is of the whole screen. Adding
    // the viewer's own position converts them, which holds because the viewer is a direct child of
    // the screen and the scale is 1.
    const juce::Rectangle<int> one = mBuilder->FindComponent("View Operator 1")->getBounds();
    const juce::Rectangle<int> two = mBuilder->FindComponent("View Operator 2")->getBounds();
    const int x = viewer->getX() + one.getCentreX();
    // Halfway down the gap between operator 2's lower edge and operator 1's upper edge. If those
    // were at 100 and 140, the probe would be at 120 in the viewer and, with the viewer at y = 66,
    // at 186 in the image.
    const int y = viewer->getY() + (one.getY() + two.getBottom()) / 2;
    const juce::Colour link = image.getPixelAt(x, y);
    // An exact match, so the probe has to hit the body of the line and not a blended edge pixel.
    EXPECT_EQ(link, Component<Operator>("View Operator 2")->GetBorderColour()) << link.toString();
}

} // namespace
