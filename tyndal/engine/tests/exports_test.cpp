// The engine library as the processor sees it: loaded by file name, bound by
// the plain export names, driven only through CTyndal.
#include "CTyndal.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// One library handle serves the whole suite, while every test looks up the entry points anew by
// name. The tests therefore depend on the exported names and on CTyndal's layout, as a host would.
class EngineLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves the library's function references at load time, so a missing one fails
        // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the global
        // scope, which leaves dlsym on this handle as the way in.
        sHandle = dlopen(TYNDAL_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(sHandle, nullptr) << dlerror();
    }
    static void TearDownTestSuite()
    {
        if (sHandle)
            dlclose(sHandle);
        sHandle = nullptr;
    }
    void SetUp() override
    {
        // A failed load leaves the handle null, and this check then stops each test before it
        // looks anything up.
        ASSERT_NE(sHandle, nullptr);
        factory = reinterpret_cast<CTyndalFactoryFn>(dlsym(sHandle, "CTyndalFactory"));
        destroy = reinterpret_cast<CTyndalDeleteFn>(dlsym(sHandle, "CTyndalDelete"));
        buildId = reinterpret_cast<CTyndalBuildIdFn>(dlsym(sHandle, "CTyndalBuildId"));
        // This symbol is a variable, not a function, so dlsym gives the address of the library's
        // own counter and the tests read it live through the pointer.
        refCount = static_cast<int*>(dlsym(sHandle, "_ZN7CTyndal15CTyndalRefCountE"));
        ASSERT_TRUE(factory && destroy && buildId && refCount);
    }

    // Owns one engine and gives it back through the library's delete function when the test's
    // scope ends, early returns from a failed ASSERT included.
    struct Engine {
        CTyndal* e;
        CTyndalDeleteFn destroy;
        ~Engine() { destroy(e); }
        CTyndal* operator->() const { return e; }
    };
    // The Engine is built directly in the caller's variable, so one factory call is matched by one
    // destroy. A null result from the factory is not checked here; the tests that need the check
    // make it on `e.e`.
    Engine Make() { return Engine{factory(kTyndalInterfaceVersion), destroy}; }

    static void* sHandle;
    CTyndalFactoryFn factory = nullptr;
    CTyndalDeleteFn destroy = nullptr;
    CTyndalBuildIdFn buildId = nullptr;
    int* refCount = nullptr;
};
void* EngineLibrary::sHandle = nullptr;

TEST_F(EngineLibrary, FileNameFollowsTheLibraryNameRule)
{
    const std::string path = TYNDAL_ENGINE_PATH;
    // If the path has no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is
    // compared.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), Norvane::Platform::LibraryFileName("CTyndalWin64.dll"));
}

TEST_F(EngineLibrary, FactoryAcceptsOnlyVersion28AndCountsEngines)
{
    // Counts are compared with this starting value, so engines that already exist don't disturb
    // the test.
    const int before = *refCount;
    // Both neighbours of 28, zero and the negated version are refused, and a refusal must leave
    // the counter untouched.
    for (int version : {0, 27, 29, -28}) {
        EXPECT_EQ(factory(version), nullptr) << version;
        EXPECT_EQ(*refCount, before) << version;
    }
    CTyndal* a = factory(28);
    CTyndal* b = factory(28);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*refCount, before + 2);
    destroy(a);
    EXPECT_EQ(*refCount, before + 1);
    // Deleting null is allowed and must not lower the count.
    destroy(nullptr);
    EXPECT_EQ(*refCount, before + 1);
    destroy(b);
    EXPECT_EQ(*refCount, before);
}

TEST_F(EngineLibrary, MangledNamesResolveToTheSameFunctions)
{
    EXPECT_STREQ(buildId(), "Build 28 Oct 27 2016 10:33:24");
    struct Pair {
        const char* plain;
        const char* mangled;
    };
    // Each entry point exists under a plain name and as a static member of CTyndal. The mangled
    // name encodes the parameter types, for example the final `i` for int, so changing a signature
    // changes the name and makes this lookup return null.
    const Pair pairs[] = {{"CTyndalFactory", "_ZN7CTyndal14CTyndalFactoryEi"},
                          {"CTyndalDelete", "_ZN7CTyndal13CTyndalDeleteEPS_"},
                          {"CTyndalBuildId", "_ZN7CTyndal14CTyndalBuildIdEv"},
                          {"CTyndalInitialize", "_ZN7CTyndal17CTyndalInitializeEv"},
                          {"CTyndalFinalize", "_ZN7CTyndal15CTyndalFinalizeEv"}};
    for (const Pair& p : pairs) {
        EXPECT_NE(dlsym(sHandle, p.plain), nullptr) << p.plain;
        EXPECT_NE(dlsym(sHandle, p.mangled), nullptr) << p.mangled;
    }
    auto mangledBuildId = reinterpret_cast<CTyndalBuildIdFn>(dlsym(sHandle, "_ZN7CTyndal14CTyndalBuildIdEv"));
    // The texts are compared, not the function addresses, so the two names may belong to separate
    // functions as long as both report the same build.
    EXPECT_STREQ(mangledBuildId(), buildId());
    reinterpret_cast<CTyndalVoidFn>(dlsym(sHandle, "CTyndalInitialize"))();
    reinterpret_cast<CTyndalVoidFn>(dlsym(sHandle, "CTyndalFinalize"))();
    // The counter leaves the library only as the static member.
    EXPECT_EQ(dlsym(sHandle, "CTyndalRefCount"), nullptr);
}

TEST_F(EngineLibrary, ExportsExactlyItsEntryPoints)
{
    // The quotes keep a path with spaces in one piece for the shell. --defined-only leaves out the
    // symbols that the library imports.
    const std::string command = std::string("nm -D --defined-only '") + TYNDAL_ENGINE_PATH + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        GTEST_SKIP() << "nm is not available";
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe)) {
        char address[64], type[8], name[400];
        // The widths 63, 7 and 399 are one less than the buffers, leaving room for the terminator.
        // A line without three fields is dropped, as are absolute symbols, which nm marks with
        // type A.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3 && std::strcmp(type, "A") != 0)
            symbols.insert(name);
    }
    // popen succeeds as soon as a shell starts, even when nm doesn't exist. That case appears as a
    // failing exit status with nothing read, so it is caught here.
    if (pclose(pipe) != 0 && symbols.empty())
        GTEST_SKIP() << "nm is not available";
    // The sets must be equal, so an additional export fails the test just as a missing one does.
    // Whoever adds an entry point must list it here too.
    const std::set<std::string> expected = {"CTyndalFactory",
                                            "CTyndalDelete",
                                            "CTyndalBuildId",
                                            "CTyndalInitialize",
                                            "CTyndalFinalize",
                                            "CTyndalBeginBlock",
                                            "CTyndalIsResting",
                                            "CTyndalSkipBlock",
                                            "_ZN7CTyndal14CTyndalFactoryEi",
                                            "_ZN7CTyndal13CTyndalDeleteEPS_",
                                            "_ZN7CTyndal14CTyndalBuildIdEv",
                                            "_ZN7CTyndal17CTyndalInitializeEv",
                                            "_ZN7CTyndal15CTyndalFinalizeEv",
                                            "_ZN7CTyndal15CTyndalRefCountE"};
    EXPECT_EQ(symbols, expected);
}

TEST_F(EngineLibrary, FreshEngineFlagsAndTempo)
{
    Engine e = Make();
    EXPECT_FALSE(e->paramsChanged || e->timersActive || e->textsChanged || e->captureReady);
    // `attached` is the worker thread's to raise, on its own time, once it
    // takes the new engine up: only the leaving flags are known here.
    EXPECT_FALSE(std::atomic_ref<bool>(e->detachRequested).load() || std::atomic_ref<bool>(e->detached).load());
    EXPECT_EQ(e->midiOutCount, 0);
    // The tempo is kept in two units: 120 beats a minute are 2 a second, and 90 become 1.5.
    // SetTempo updates the second one at once, without a block being rendered.
    EXPECT_EQ(e->tempoBpm, 120.0f);
    EXPECT_EQ(e->tempoBps, 2.0f);
    e->SetTempo(90.0f);
    EXPECT_FLOAT_EQ(e->tempoBps, 1.5f);
}

TEST_F(EngineLibrary, TableThroughTheInterface)
{
    Engine e = Make();
    // Valid rows are 0 to 4015. The fixed numbers below pin the order of the table, so inserting a
    // row in front of them breaks this test.
    ASSERT_EQ(e->GetNumParameters(), 4016);
    EXPECT_EQ(e->FindParameter("TyndalAllSoundsOff"), 677);
    EXPECT_EQ(e->FindParameter("Modulator_9_Partial_1"), 422);
    // Row 423 bears the same name that the search above found at 422: with a duplicate name,
    // FindParameter returns the earlier row.
    EXPECT_STREQ(e->GetParameterName(423), "Modulator_9_Partial_1");
    // 0 is the answer for an unknown name, although row 0 lies within the table. That is why the
    // helpers in these tests treat row 0 as a failure.
    EXPECT_EQ(e->FindParameter("No_Such_Parameter"), 0);
    EXPECT_EQ(e->FindParameter("overallvolume"), 0); // case-sensitive
    EXPECT_EQ(e->FindParameter(nullptr), 0);
    EXPECT_STREQ(e->GetParameterName(424), "Modulator_9_Partial_2");
    EXPECT_STREQ(e->GetParameterName(860), "PartialMPhase_24 1");
    EXPECT_STREQ(e->GetParameterName(3199), "Partial 12 Frame 50");

    // Out of range: the terminating row and beyond.
    EXPECT_EQ(e->GetParameterInfo(4016)->name, nullptr);
    // The first row past the end, one far beyond and a negative one must all be harmless: no name,
    // value 0, and conversions that hand 0.3 back unchanged.
    for (int row : {4016, 5000, -1}) {
        EXPECT_EQ(e->GetParameterName(row), nullptr) << row;
        EXPECT_EQ(e->GetParameterValue(row), 0.0f) << row;
        EXPECT_EQ(e->ValueToPlain(row, 0.3f), 0.3f) << row;
        EXPECT_EQ(e->PlainToValue(row, 0.3f), 0.3f) << row;
        char text[32];
        // Filling with 'x' shows what is really written: all 32 bytes must become zero, not just
        // the first. A caller therefore has to supply the full 32 bytes even for an invalid row.
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(e->FormatPlainDefault(row, text, 1.0f), 0);
        EXPECT_EQ(std::string(text, 32), std::string(32, '\0'));
        int size = 64;
        EXPECT_FALSE(e->GetParameterData(row, text, &size));
        EXPECT_EQ(size, 0);
    }
}

TEST_F(EngineLibrary, DataSizeProtocols)
{
    Engine e = Make();
    const int volume = e->FindParameter("OverallVolume");
    const int name = e->FindParameter("TimbreName");
    const int frame = e->FindParameter("Partial 1 Frame 0");
    const int envelope = e->FindParameter("EnvelopeData");
    const int audio = e->FindParameter("Audio_LC_1");
    unsigned char buffer[512];

    // On reading, the size goes in as the buffer's capacity and comes back as the bytes needed.
    // With 2 the call fails but reports 4; with 8 it succeeds and also reports 4.
    int size = 2;
    EXPECT_FALSE(e->GetParameterData(volume, buffer, &size));
    EXPECT_EQ(size, 4);
    size = 8;
    EXPECT_TRUE(e->GetParameterData(volume, buffer, &size));
    EXPECT_EQ(size, 4);

    // A Value row takes exactly four bytes.
    const float half = 0.5f;
    // On writing, a refused call sets the size to 0.
    size = 3;
    EXPECT_FALSE(e->SetParameterData(volume, &half, &size));
    EXPECT_EQ(size, 0);
    size = 4;
    EXPECT_TRUE(e->SetParameterData(volume, &half, &size));
    EXPECT_EQ(e->GetParameterValue(volume), 0.5f);

    for (auto [row, needed] : {std::pair{frame, 448}, std::pair{envelope, 288}}) {
        size = needed - 1;
        EXPECT_FALSE(e->GetParameterData(row, buffer, &size));
        EXPECT_EQ(size, needed);
        size = sizeof(buffer);
        // A null buffer fails even with enough capacity stated, yet still reports the size, so a
        // caller can ask first and allocate afterwards.
        EXPECT_FALSE(e->GetParameterData(row, nullptr, &size));
        EXPECT_EQ(size, needed);
        size = sizeof(buffer);
        EXPECT_TRUE(e->GetParameterData(row, buffer, &size));
        EXPECT_EQ(size, needed);
    }
    // One byte short of the frame's 448 is refused on writing as well.
    size = 447;
    EXPECT_FALSE(e->SetParameterData(frame, buffer, &size));
    EXPECT_EQ(size, 0);

    // Text rows: the length without terminator, at most dataSize bytes accepted.
    size = 5;
    ASSERT_TRUE(e->SetParameterData(name, "Glass", &size));
    size = 4;
    EXPECT_FALSE(e->GetParameterData(name, buffer, &size));
    EXPECT_EQ(size, 5);
    size = 5;
    EXPECT_TRUE(e->GetParameterData(name, buffer, &size));
    // The length is given explicitly because the five bytes returned include no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "Glass");
    // Text that is too long is refused whole, not cut to fit.
    const std::string tooLong(129, 'a');
    size = 129;
    EXPECT_FALSE(e->SetParameterData(name, tooLong.data(), &size));
    EXPECT_EQ(size, 0);

    // Reading this row succeeds with zero bytes, so success alone doesn't mean that data was
    // delivered.
    size = 100;
    EXPECT_TRUE(e->GetParameterData(audio, buffer, &size));
    EXPECT_EQ(size, 0);
    size = 16;
    EXPECT_TRUE(e->SetParameterData(audio, buffer, &size));
}

TEST_F(EngineLibrary, DisplayOfTheCurrentValue)
{
    Engine e = Make();
    const int pan = e->FindParameter("OverallPan");
    e->SetParameterValue(pan, 0.5f);
    char text[32];
    // The returned length leaves out the terminator: "0.0" counts 3.
    EXPECT_EQ(e->GetParameterDisplay(pan, text), 3);
    EXPECT_STREQ(text, "0.0");
    const int polyphony = e->FindParameter("DefaultPolyphony");
    e->SetParameterValue(polyphony, 1.0f);
    e->GetParameterDisplay(polyphony, text);
    EXPECT_STREQ(text, "3");
}

} // namespace

// Frequency from the rising zero crossings, interpolated between samples.
static double ZeroCrossingFrequency(const std::vector<float>& x, double rate)
{
    // A negative `first` means that no crossing has been found yet; real positions are never
    // negative.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Both differences are negative, so the fraction is positive: samples -0.25 and 0.75
            // give -0.25 / -1 = 0.25, a quarter of the way past sample i - 1. The condition above
            // rules out equal samples and so a division by zero.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods. With fewer than two there is no period to measure, and
    // the result is 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

TEST_F(EngineLibrary, ALoudKeyIsASineAtItsPitchThroughThePlainExports)
{
    for (const float rate : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        Engine e = Make();
        ASSERT_NE(e.e, nullptr);
        // An ASSERT inside the lambda leaves only the lambda, so after an unknown name the test
        // runs on with the failure recorded.
        auto set = [&](const char* name, float v) {
            const int row = e->FindParameter(name);
            ASSERT_NE(row, 0) << name;
            e->SetParameterValue(row, v);
        };
        set("PartialVolume 1", 1.0f);
        set("DefaultIntonation", 0.0f);
        set("OverallNoise", 0.0f);
        e->SetSampleRate(rate);
        // The first block after a new rate stops every note; the note comes after it.
        std::vector<float> l(256), r(256);
        e->Render(l.data(), r.data(), 256);
        // A note-on for key 69, which is 440 Hz in standard tuning, at full velocity.
        const uint8_t on[3] = {0x90, 69, 127};
        e->MidiEvent(3, on);
        // The note sounds once the worker has built the tables: at most 2 s.
        bool sounding = false;
        // A steady clock keeps the deadline independent of changes to the system time. Blocks are
        // rendered throughout the wait, since the first non-zero sample is the sign being waited
        // for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!sounding && std::chrono::steady_clock::now() < end) {
            e->Render(l.data(), r.data(), 256);
            for (float x : l)
                sounding = sounding || x != 0.0f;
        }
        ASSERT_TRUE(sounding);
        const int n = static_cast<int>(rate);
        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        // Two passes of one second fill the same buffers and the second overwrites the first, so
        // the note's onset is not measured. The last block is shorter: 44100 samples are 172
        // blocks of 256 and one of 68.
        for (int pass = 0; pass < 2; ++pass)
            for (int done = 0; done < n; done += 256)
                e->Render(left.data() + done, right.data() + done, std::min(256, n - done));
        EXPECT_NEAR(ZeroCrossingFrequency(left, rate), 440.0, 1.0);
        EXPECT_NEAR(ZeroCrossingFrequency(right, rate), 440.0, 1.0);
        // Overall, timbre and partial volumes in dB, and the equal-power centre.
        double db = 0.0;
        for (const char* name : {"OverallVolume", "TimbreVolume", "PartialVolume 1"}) {
            const int row = e->FindParameter(name);
            // The stored value is normalised, so it must be converted to decibels before the three
            // can be added.
            db += e->ValueToPlain(row, e->GetParameterValue(row));
        }
        // Decibels added are gains multiplied. At a total of 0 dB each channel should peak at
        // 0.707, at -6 dB near 0.354.
        const double level = std::pow(10.0, db / 20.0) * std::sqrt(0.5);
        float peakL = 0.0f, peakR = 0.0f;
        for (int i = 0; i < n; ++i) {
            peakL = std::max(peakL, std::fabs(left[static_cast<size_t>(i)]));
            peakR = std::max(peakR, std::fabs(right[static_cast<size_t>(i)]));
        }
        // The tolerance below scales with the level, so a level near 0 would let silence pass.
        EXPECT_GT(level, 0.05);
        EXPECT_NEAR(peakL, level, level * 0.01);
        EXPECT_NEAR(peakR, level, level * 0.01);
    }
}

// The library installs the factory bank shipped beside it into the data
// folder (the test's data root) once its worker runs.
TEST_F(EngineLibrary, TheFactoryBankBesideTheLibraryReachesTheDataFolder)
{
    const std::string root = Norvane::Platform::ProgramDataFolder();
    // Without a data root of its own the test would look in the machine's ordinary data folder,
    // where an existing copy could satisfy it.
    if (root.empty() || std::getenv("POLYVAULT_PROGRAMDATA") == nullptr)
        GTEST_SKIP() << "the test runs on a data root of its own (POLYVAULT_PROGRAMDATA)";
    const std::string library = TYNDAL_ENGINE_PATH;
    const std::string shipped = library.substr(0, library.find_last_of('/')) +
                                "/Timbres/Universe1/Domain1/Library1/Bank1/Entry8.txt";
    // Checking the source first separates a bank that was not built from one that was not
    // installed.
    ASSERT_EQ(access(shipped.c_str(), R_OK), 0) << "the build writes the bank beside the library";
    const std::string installed = root + "/Norvane/Tyndal/Timbres/Universe1/Domain1/Library1/Bank1/Entry8.txt";
    Engine e = Make();
    ASSERT_NE(e.e, nullptr);
    e->SetSampleRate(44100.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls every 5 ms for up to 3 s. The check after the loop decides, so a file that appears
    // right at the deadline still counts.
    while (access(installed.c_str(), R_OK) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(access(installed.c_str(), R_OK), 0);
}
