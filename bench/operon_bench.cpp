// The FM screen's algorithm folder and viewer, on the fake parameter layer:
// the selector's re-read of a folder of 100 algorithm files (what every
// click does) against a plain directory listing of the same folder (the
// reference), and the viewer's layout of a six-operator algorithm (depths,
// placement, links) against unpacking its matrix alone; and a drag step of
// a 32-point multi-segment envelope (the point's writes, re-placing and the
// repaint of the whole editor) against painting the editor alone; and the
// build of the fixture FM screen (every widget kind of the screen, the shape
// strip with its manager) against the same skin with plain panels in place of
// the FM widgets.
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "FmScreenSkin.h"
#include "OperonElements.h"

#include "LookAndFeel/GuiFramework.h"

#include "AlgorithmSelector.h"
#include "AlgorithmViewer.h"
#include "OperonMultiSegmentEnvelope.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace Norvane::Operon;
using namespace Norvane::Test;
namespace fs = std::filesystem;

// 100 algorithm files in a folder of this run, removed at the end.
struct AlgorithmFolder {
    // The process id in the path keeps simultaneous runs apart. The files are named Algorithm 1000
    // to Algorithm 1099, so the numbers have equal width, and each holds the same two links.
    AlgorithmFolder()
    {
        mRoot = fs::temp_directory_path() / ("operon_bench_" + std::to_string(getpid()));
        fs::create_directories(mRoot / "Factory");
        for (int i = 0; i < 100; ++i) {
            std::ofstream file(mRoot / "Factory" / ("Algorithm " + std::to_string(1000 + i) + ".alg"));
            file << "<rootnode>\n<dest id=\"0\"><src id=\"1\"/></dest>\n<dest id=\"1\"><src "
                    "id=\"2\"/></dest>\n</rootnode>\n";
        }
    }
    ~AlgorithmFolder()
    {
        // The overload with an error code reports failure through it instead of throwing a
        // filesystem error, which matters inside a destructor.
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    fs::path mRoot;
};

// Created on first use and removed at program exit, so the listing and the selector's reload read
// the same files.
AlgorithmFolder& Folder()
{
    static AlgorithmFolder folder;
    return folder;
}

void BM_PlainDirectoryListing(benchmark::State& state)
{
    const fs::path factory = Folder().mRoot / "Factory";
    for (auto _ : state) {
        // Adding up path lengths makes the loop touch each entry's path. The files are not opened,
        // so the reference is the cost of walking the directory alone.
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(factory))
            count += entry.path().native().size();
        benchmark::DoNotOptimize(count);
    }
}

void BM_ReloadAlgorithmList(benchmark::State& state)
{
    // The generator is built on the table, and the selector takes a pointer to the generator.
    // Declared in this order, they are destroyed in reverse, users first.
    FakeParameterTable table;
    table.AddDiscrete(1, "number", {"1", "2"});
    table.AddData(2, "data", 6);
    FakeControllerGenerator generator(table);
    AlgorithmSelector selector("bench", &generator, {1u, 2u});
    selector.SetAlgorithmFolders((Folder().mRoot / "Factory").string(), (Folder().mRoot / "User").string());
    for (auto _ : state)
        benchmark::DoNotOptimize(selector.ReloadAlgorithmList());
    // Read after the last reload, as a check that the timed call really found the files.
    state.counters["entries"] = static_cast<double>(selector.GetEntries().size());
}

// A viewer with six operators on fake parameters, shared by the unpack and layout benchmarks so
// that both work on the same six matrix bytes.
struct Diagram {
    Diagram()
    {
        table.AddData(1, "data", 6);
        // Operator i gets ids 10 + i and 20 + i, the same pair that is handed to its constructor
        // below; the two loops must agree.
        for (int i = 0; i < 6; ++i) {
            table.AddContinuous(10 + i, "on", 1.0f);
            table.AddContinuous(20 + i, "level", 1.0f);
        }
        viewer = std::make_unique<AlgorithmViewer>("Alg", &generator, 1);
        viewer->setSize(600, 340);
        for (int i = 0; i < 6; ++i) {
            auto* op = new Operator("Alg Operator " + std::to_string(i + 1), &generator,
                                    {static_cast<uint32_t>(10 + i), static_cast<uint32_t>(20 + i)});
            // Operators start 90 apart and are 64 wide, so the sixth ends at 514, inside the
            // viewer's width of 600.
            op->setBounds(i * 90, 0, 64, 40);
            op->mBorder = true;
            op->mBorderThickness = 2.0f / 64.0f;
            viewer->AddChildComponent(op);
        }
        // Called once, after the six operators have become children, since it is the step that
        // follows loading them.
        viewer->UpdateAfterChildrenLoading();
    }
    // Declaration order matters: the generator is initialised from the table, and the viewer,
    // which has the generator's address, is destroyed before both.
    FakeParameterTable table;
    FakeControllerGenerator generator{table};
    std::unique_ptr<AlgorithmViewer> viewer;
    // Carriers 1 and 3, a pair and a stack of four with feedback.
    const uint8_t matrix[6] = {0x85, 0x00, 0x20, 0x10, 0x08, 0x02};
};

void BM_UnpackMatrix(benchmark::State& state)
{
    // Built outside the timed loop; only its matrix is used here.
    Diagram diagram;
    for (auto _ : state)
        benchmark::DoNotOptimize(AlgorithmViewer::Unpack(diagram.matrix, sizeof diagram.matrix, 6));
}

void BM_ViewerLayout(benchmark::State& state)
{
    Diagram diagram;
    for (auto _ : state) {
        // Passes the same matrix on each pass, so the figure is for laying out an unchanged
        // algorithm again.
        diagram.viewer->ShowMatrix(diagram.matrix, sizeof diagram.matrix);
        benchmark::DoNotOptimize(diagram.viewer->GetPaths().size());
    }
}

// A 32-point envelope without tension handles on the fake parameters, sized
// 800 x 240, every point 1/40 of the width after the previous one.
class BenchEnvelope : public OperonMultiSegmentEnvelope {
  public:
    static constexpr int kPoints = 32;
    // ids must hold X and Y alternately for the 32 points, followed by the id of the point count;
    // EnvelopeRig builds it that way.
    BenchEnvelope(FakeControllerGenerator& generator, const std::vector<uint32_t>& ids)
        : OperonMultiSegmentEnvelope("Env", &generator, ids)
    {
        SetMaxPoints(kPoints);
        mMinPoints = 2;
        mHasTension = false;
        mConstrainedLastPoint = false;
        mSegmentColour = juce::Colour(0xff8fd0ff);
        mSegmentColourCopy = mSegmentColour;
        BuildParamIndexTables();
        // An index into ids, not a parameter id: 32 points with two entries each fill 0 to 63, so
        // the count sits at 64.
        mPointCountIndex = 2 * kPoints;
        setSize(800, 240);
        UpdateAfterChildrenLoading();
        ResizeSmartComponent();
    }
};

// Point i has its X at id 100 + 2i and its Y at 101 + 2i, so the points use ids 100 to 163 and
// leave 200 free for the count.
struct EnvelopeRig {
    EnvelopeRig()
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < BenchEnvelope::kPoints; ++i) {
            // X is the step from the previous point, not an absolute position. 0.025 of 800 pixels
            // is 20 per step, which puts the last of the 32 points at 31 x 20 = 620.
            table.AddContinuous(100 + 2 * i, "X", i == 0 ? 0.0f : 0.025f);
            table.AddContinuous(101 + 2 * i, "Y", (i % 3) / 2.0f);
            ids.push_back(static_cast<uint32_t>(100 + 2 * i));
            ids.push_back(static_cast<uint32_t>(101 + 2 * i));
        }
        std::vector<std::string> items;
        for (int i = 0; i < BenchEnvelope::kPoints; ++i)
            items.push_back(std::to_string(i + 1));
        table.AddDiscrete(200, "EnvelopLastActivePointIndex", items, 1.0f);
        // Must be pushed after the point ids, because BenchEnvelope looks for the count at index
        // 64.
        ids.push_back(200u);
        editor = std::make_unique<BenchEnvelope>(generator, ids);
    }
    // Draws the component and its children into an off-screen image, so no window is needed. The
    // image is not cleared between calls; each paint goes over the last.
    void Paint()
    {
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
    }
    FakeParameterTable table;
    FakeControllerGenerator generator{table};
    std::unique_ptr<BenchEnvelope> editor;
    // Has the size that BenchEnvelope gives itself, so the whole editor is painted without
    // clipping.
    juce::Image image{juce::Image::ARGB, 800, 240, true};
};

void BM_EnvelopePaint(benchmark::State& state)
{
    EnvelopeRig rig;
    for (auto _ : state)
        rig.Paint();
}

void BM_EnvelopeDragStep(benchmark::State& state)
{
    EnvelopeRig rig;
    Norvane::JuceNorvaneLib::DraggablePoint* point = rig.editor->GetPoint(16);
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    // One event is built before the loop and reused. Its own position stays at zero, since
    // PointDragged gets the coordinates as separate arguments.
    const juce::MouseEvent event(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, point, point, juce::Time(), {},
                                 juce::Time(), 1, true);
    int step = 0;
    for (auto _ : state) {
        // Places point 16 between 4 and 15 pixels to the right of point 15, so it keeps its order
        // while moving on each pass. step has already advanced when y is computed: the first pass
        // uses offset 4 and y = 61.
        const int x = rig.editor->GetPointCentre(15).x + 4 + (step++ % 12);
        rig.editor->PointDragged(point, 16, x, 60 + (step % 100), event);
        rig.Paint();
    }
    state.counters["points"] = static_cast<double>(rig.editor->GetPointCount());
}

// The fixture screen's skin and its shapes, written once.
struct ScreenSkins {
    // The member initialisers run first, so both folders exist and the resources scope is set
    // before the body writes shapes and skins.
    ScreenSkins()
    {
        Norvane::Test::FmScreen::WriteShapes(mShapes.Root());
        const std::string wrap = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<components x=\"0\" "
                                 "y=\"0\" w=\"960\" h=\"860\">";
        const std::string screen = Norvane::Test::FmScreen::Screen();
        mFm = mFolder.Write("fm_gui.xml", wrap + screen + "</components><actions>" +
                                              Norvane::Test::FmScreen::ShapeManager() + "</actions></rootnode>");
        // The FM widgets as plain panels of the same bounds, without their parameters.
        static const std::regex fm("<(/?)(algorithm-viewer|operator|operonmultisegment|syncedoperonmultisegment|"
                                   "operonoriginallvlscl|operonvumeter|operondadsr|msegpresetbrowser)([ >])");
        static const std::regex params("<multiple_params [^>]*/>| param=\"[^\"]*\"");
        // First renames the FM tags, keeping the closing slash and the character after the name,
        // then strips the parameters. A tag reading operator param="A" x="0" becomes
        // smartcomponent x="0", so bounds and nesting survive.
        const std::string plain = std::regex_replace(std::regex_replace(screen, fm, "<$1smartcomponent$3"), params, "");
        // The actions are left empty, so the shape manager's cost shows up in the FM build only.
        mPlain = mFolder.Write("plain_gui.xml", wrap + plain + "</components><actions/></rootnode>");
    }
    Norvane::Test::SkinFolder mFolder{"operon_bench_skins"};
    Norvane::Test::SkinFolder mShapes{"operon_bench_shapes"};
    // Takes its root from mShapes, which must therefore be declared before it and is destroyed
    // after it.
    Norvane::Test::ScopedResourcesFolder mScope{mShapes.Root()};
    std::string mFm;
    std::string mPlain;
};

ScreenSkins& Skins()
{
    static ScreenSkins skins;
    return skins;
}

// A builder with the screen's element hooks and parameters, building one skin.
void BuildScreen(const std::string& skin)
{
    // A new builder for each build, so the timed work also covers the hooks, the parameters and
    // the teardown. Both skins pay for these alike.
    Norvane::Test::SkinTestBuilder builder;
    for (const char* element : {"algorithm-viewer", "operator", "operonoriginallvlscl", "operonvumeter",
                                "operonmultisegment", "syncedoperonmultisegment", "operondadsr", "msegpresetbrowser"})
        builder.mProductComponents[element] = [&builder](Norvane::JuceNorvaneLib::DeclarativeUI::XmlNode* node,
                                                         const std::string&) {
            return BuildOperonComponent(node, builder);
        };
    Norvane::Test::FmScreen::AddParameters(builder);
    // A skin that fails to build throws with the builder's message, so that a build cut short
    // cannot pass for a fast one.
    if (!builder.BuildUI(skin, "", true))
        throw std::runtime_error(builder.GetErrorText());
}

void BM_PlainScreenBuild(benchmark::State& state)
{
    // Fetching the path before the loop makes the first use of Skins, with its file writing and
    // regular expressions, fall outside the timing.
    const std::string skin = Skins().mPlain;
    for (auto _ : state)
        BuildScreen(skin);
}

void BM_FmScreenBuild(benchmark::State& state)
{
    const std::string skin = Skins().mFm;
    for (auto _ : state)
        BuildScreen(skin);
}

} // namespace

// The summary in main looks results up by these function names as strings, so a renamed benchmark
// needs the same change there.
BENCHMARK(BM_PlainDirectoryListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAlgorithmList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScreenBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FmScreenBuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must outlive the benchmarks, which create JUCE components; the framework is started after it
    // and stopped while it is still in scope.
    juce::ScopedJuceInitialiser_GUI gui;
    Norvane::JuceNorvaneLib::StartGuiFramework();
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        // The first name is the measured benchmark and the second its reference.
        report.PrintRatio("BM_ReloadAlgorithmList", "BM_PlainDirectoryListing");
        report.PrintMilliseconds("BM_ReloadAlgorithmList");
        report.PrintRatio("BM_ViewerLayout", "BM_UnpackMatrix");
        report.PrintMilliseconds("BM_ViewerLayout");
        report.PrintRatio("BM_EnvelopeDragStep", "BM_EnvelopePaint");
        report.PrintMilliseconds("BM_EnvelopeDragStep");
        report.PrintRatio("BM_FmScreenBuild", "BM_PlainScreenBuild");
        report.PrintMilliseconds("BM_FmScreenBuild");
    });
    Norvane::JuceNorvaneLib::StopGuiFramework();
    return result;
}
