// The plug-in's editor in JUCE's own VST3 hosting (the test host's JUCE copy,
// never the plug-in's), on the full main window with a west-coast preset
// playing and slot 1's page (its instrument screen) shown: the time from
// asking for the editor to its first completed paint (the page's probe
// colours on the screen), the first open reported apart from the 100 later
// ones (their median and the slowest), and the CPU an open editor takes while
// nothing changes less that of the same host showing an empty window of the
// editor's size (the median of five rounds of 2 s each); each beside the
// figure it is expected under. Last, with the editor closed, the CPU the
// instance takes while the host pumps nothing at all (its main thread asleep,
// as a host that offers no run loop). The instance starts on the preset through
// the featured-presets list of a data root of its own holding a copy of the
// factory library. Without a display it runs itself again under xvfb-run.
#include "BenchSummary.h"
#include "PluginHost.h"
#include "X11Probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kLaterOpens = 100;
constexpr double kIdleSeconds = 10.0;
// The editor's idle share: rounds of an empty window and then the editor, each
// for a slice, the median of the rounds' differences (steady while the load
// of the machine drifts).
constexpr int kIdleRounds = 5;
constexpr double kIdleSliceSeconds = 2.0;
constexpr double kNoPumpSeconds = 5.0;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pump(double seconds)
{
    const double end = WallSeconds() + seconds;
    while (WallSeconds() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

constexpr int kOrmondDovetail = 27;

// Slot 1's page in the main window: the header above the instrument's screen
// (right of its toolbar) and the west-coast screen's background left of its
// page buttons; the bottom bar's page button that shows it.
constexpr pvtest::ProbePoint kSlotHeaderProbe{993, 44 + 17, 0x151c23};
constexpr pvtest::ProbePoint kWestCoastProbe{4, 44 + 34 + 20, 0x1b2733};
constexpr int kSlot1PageX = 106 + 45, kPageY = 644 + 20;
// The first row of the browser's result list.
constexpr int kRowX = 262, kFirstRowY = 44 + 62 + 11 + 11;

bool ShowsSlotOnePageAt(const pvtest::XProbe& probe, int x, int y)
{
    for (const pvtest::ProbePoint& point : {kSlotHeaderProbe, kWestCoastProbe})
        if (probe.Pixel(x + point.x, y + point.y) != point.rgb)
            return false;
    return true;
}

using PagePainted = bool (*)(const pvtest::XProbe&, int, int);

bool ShowsAPageAt(const pvtest::XProbe& probe, int x, int y)
{
    return pvtest::ShowsSkinAt(probe, x, y) || ShowsSlotOnePageAt(probe, x, y);
}

// Milliseconds from the request to the first paint of the page; negative when it never came.
double OpenUntilPainted(PvHost::PluginHost& host, const pvtest::XProbe& probe, PagePainted painted)
{
    const double start = WallSeconds();
    juce::AudioProcessorEditor* editor = host.OpenEditor(40, 40);
    if (!editor)
        return -1.0;
    while (WallSeconds() - start < 10.0) {
        const auto origin = editor->getScreenPosition();
        if (painted(probe, origin.x, origin.y))
            return (WallSeconds() - start) * 1e3;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return -1.0;
}

// Pixels of an editor rectangle lighter than the skin's dim text (the browser's texts).
int LightPixels(const pvtest::XProbe& probe, juce::Point<int> at, int w, int h)
{
    int count = 0;
    for (const unsigned long pixel : probe.Grab(at.x, at.y, w, h))
        if (((pixel >> 16) & 0xFF) > 0xB0 && ((pixel >> 8) & 0xFF) > 0xB0 && (pixel & 0xFF) > 0xB0)
            ++count;
    return count;
}

// The window opens on the browser; once the browser lists the library (the
// first start records it in the background), a click on the bottom bar's
// page button shows slot 1's page, which the window keeps for the later
// opens. A click is tried again when the page did not change.
bool ShowSlotOnePage(PvHost::PluginHost& host, const pvtest::XProbe& probe)
{
    juce::AudioProcessorEditor* editor = host.Editor();
    if (!editor)
        return false;
    const auto origin = editor->getScreenPosition();
    const double listed = WallSeconds();
    while (WallSeconds() - listed < 30.0 &&
           LightPixels(probe, origin + juce::Point<int>(kRowX, kFirstRowY), 300, 22) <= 20)
        Pump(0.1);
    Pump(1.5);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (ShowsSlotOnePageAt(probe, origin.x, origin.y))
            return true;
        probe.Click(origin.x + kSlot1PageX, origin.y + kPageY);
        // The first switch builds the screen; the page is read again a second later.
        Pump(1.0);
    }
    return ShowsSlotOnePageAt(probe, origin.x, origin.y);
}

// The main window's area, should no editor be open to take it from.
const juce::Rectangle<int> kEditorArea{0, 0, 1280, 720};

// CPU seconds over `seconds` with a window of the host's kind showing
// nothing, at the editor's place and size.
double IdleWithAnEmptyWindow(juce::Rectangle<int> area, double seconds)
{
    juce::DocumentWindow window("empty", juce::Colours::black, juce::DocumentWindow::closeButton, true);
    window.setUsingNativeTitleBar(false);
    auto content = std::make_unique<juce::Component>();
    content->setSize(area.getWidth(), area.getHeight());
    window.setContentOwned(content.release(), true);
    window.setTopLeftPosition(40, 40);
    window.setVisible(true);
    Pump(0.5);
    const double start = ProcessCpuSeconds();
    Pump(seconds);
    return ProcessCpuSeconds() - start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_Editor(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    pvtest::XProbe probe;
    if (!probe.IsOpen())
        return state.SkipWithError("no X display");
    PvHost::PluginHost host;
    juce::String error;
    if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, error))
        return state.SkipWithError(error.toRawUTF8());
    // The processor reports the preset's engines loaded and taken over through
    // its blocks: blocks rendered between turns of the message loop.
    for (int block = 0; block < 100; ++block) {
        host.Render({}, kBlock, kBlock);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    Pump(0.2);
    if (PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(host.GetState())).first !=
        kOrmondDovetail)
        return state.SkipWithError("the instance did not start on a west-coast preset");
    for (auto _ : state) {
        const double first = OpenUntilPainted(host, probe, ShowsAPageAt);
        if (first < 0.0)
            return state.SkipWithError("the editor did not paint");
        Pump(0.5);
        // Should the page button not switch, the later opens are measured on
        // the browser page over the same interface, and the summary says so.
        const bool slotPage = ShowSlotOnePage(host, probe);
        const PagePainted painted = slotPage ? ShowsSlotOnePageAt : pvtest::ShowsSkinAt;
        Pump(0.5);
        // PV_EDITOR_BENCH_HOLD=S keeps the page open and idle S seconds
        // first, for a profiler to attach to the process it names.
        if (const char* hold = std::getenv("PV_EDITOR_BENCH_HOLD")) {
            std::fprintf(stderr, "holding the idle editor in process %d\n", static_cast<int>(getpid()));
            Pump(std::atof(hold));
        }
        const juce::Rectangle<int> area = host.Editor() ? host.Editor()->getBounds() : kEditorArea;
        host.CloseEditor();
        Pump(0.05);
        std::vector<double> later;
        for (int i = 0; i < kLaterOpens; ++i) {
            later.push_back(OpenUntilPainted(host, probe, painted));
            host.CloseEditor();
            Pump(0.05);
        }
        if (*std::min_element(later.begin(), later.end()) < 0.0)
            return state.SkipWithError("a later open did not paint");

        // Idle: the same host without an editor, then rounds of an empty
        // window of the editor's size (the host's own share of an open
        // editor) and of the editor open.
        const double before = ProcessCpuSeconds();
        Pump(kIdleSeconds);
        const double without = ProcessCpuSeconds() - before;
        std::vector<double> editorShares, windowShares;
        for (int round = 0; round < kIdleRounds; ++round) {
            const double emptyWindow = IdleWithAnEmptyWindow(area, kIdleSliceSeconds);
            if (OpenUntilPainted(host, probe, painted) < 0.0)
                return state.SkipWithError("an open for the idle time did not paint");
            Pump(0.5);
            const double opened = ProcessCpuSeconds();
            Pump(kIdleSliceSeconds);
            const double with = ProcessCpuSeconds() - opened;
            host.CloseEditor();
            Pump(0.2);
            editorShares.push_back((with - emptyWindow) / kIdleSliceSeconds);
            windowShares.push_back(emptyWindow / kIdleSliceSeconds - without / kIdleSeconds);
        }

        // No editor and no pumping: what the instance's own threads take.
        Pump(1.0);
        const double asleep = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kNoPumpSeconds));
        const double noPump = ProcessCpuSeconds() - asleep;

        std::sort(later.begin(), later.end());
        state.counters["no_pump_cpu_percent"] = 100.0 * noPump / kNoPumpSeconds;
        state.counters["slot1_page_shown"] = slotPage ? 1.0 : 0.0;
        state.counters["first_open_ms"] = first;
        state.counters["open_ms"] = later[later.size() / 2];
        state.counters["slowest_open_ms"] = later.back();
        state.counters["idle_cpu_percent"] = 100.0 * Median(editorShares);
        state.counters["host_idle_cpu_percent"] = 100.0 * without / kIdleSeconds;
        state.counters["empty_window_cpu_percent"] = 100.0 * Median(windowShares);
    }
}

BENCHMARK(BM_Editor)->Name("Editor/open_and_idle")->Iterations(1)->Unit(benchmark::kMillisecond);

// The data root's presets folder: a copy of the bundle's factory library whose
// featured list starts on the first featured west-coast preset. False when
// it could not be made.
bool PrepareFactoryLibrary(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path source = fs::path(PV_BUNDLE_PATH) / "Contents/preset";
    const fs::path presets = root / "Norvane/Presets";
    std::error_code failed;
    fs::create_directories(presets, failed);
    for (const auto& entry : fs::directory_iterator(source, failed))
        if (entry.path().filename() != "db.db3" && entry.path().filename() != "presets.featured.xml")
            fs::copy(entry.path(), presets / entry.path().filename(), fs::copy_options::recursive, failed);
    if (failed)
        return false;
    std::ifstream featured(source / "presets.featured.xml");
    std::string line;
    while (std::getline(featured, line)) {
        const size_t at = line.find("path=\"/Ormond Dovetail ");
        if (at == std::string::npos)
            continue;
        const size_t begin = at + 6;
        const std::string path = line.substr(begin, line.find('"', begin) - begin);
        std::ofstream(presets / "presets.featured.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1\">\n  <item path=\"" << path
            << "\"/>\n</rootnode>\n";
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> child = benchsummary::RerunUnderVirtualDisplay(argc, argv, "PV_EDITOR_BENCH_CHILD"))
        return *child;
    // The instance writes its preferences and database under a data root of its own.
    char root[] = "/tmp/pv_editor_bench_XXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("POLYVAULT_PROGRAMDATA", root, 1);
    if (!PrepareFactoryLibrary(root)) {
        std::fprintf(stderr, "could not copy the factory library into %s\n", root);
        std::filesystem::remove_all(root);
        return 1;
    }
    const int result = benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        const char* name = "Editor/open_and_idle";
        if (!report.Has(name))
            return;
        const bool slotPage = report.Counter(name, "slot1_page_shown") > 0.5;
        std::printf("%s: first open %.1f ms; re-open median %.1f ms (under 200 expected), slowest of %d %.1f ms "
                    "(under 300 expected); idle editor %.2f %% of one core beyond the host's empty window (under 1 "
                    "expected; the host alone %.2f %%, its empty window %.2f %% more), %s\n",
                    name, report.Counter(name, "first_open_ms"), report.Counter(name, "open_ms"), kLaterOpens,
                    report.Counter(name, "slowest_open_ms"), report.Counter(name, "idle_cpu_percent"),
                    report.Counter(name, "host_idle_cpu_percent"), report.Counter(name, "empty_window_cpu_percent"),
                    slotPage ? "on slot 1's page with the west-coast screen"
                             : "on the browser page: slot 1's page with the west-coast screen did not show after a "
                               "click on its page button");
        std::printf("%s: no editor, a host that pumps nothing: %.2f %% of one core (close to 0 expected)\n", name,
                    report.Counter(name, "no_pump_cpu_percent"));
    });
    std::filesystem::remove_all(root);
    return result;
}
