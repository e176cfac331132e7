#include "DynamicLibrary.h"
#include "MappedBlock.h"
#include "PathTools.h"
#include "ResTestSupport.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace Norvane;

TEST(Platform, LibrarySuffixMapsContentNames)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"dovetailProcessor.dll", "dovetailProcessor.so"},
        {"halvexProcessor.DLL", "halvexProcessor.so"},
        {"already.so", "already.so"},
        {"nodll", "nodll"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::LibraryFileName(c.in), c.out) << c.in;
}

TEST(Platform, ProgramDataComesFromTheEnvironment)
{
    {
        ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", "/tmp/pv-root///");
        EXPECT_EQ(Platform::ProgramDataFolder(), "/tmp/pv-root");
    }
    ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", nullptr);
    {
        ResTest::EnvGuard xdg("XDG_DATA_HOME", "/tmp/xdg/");
        EXPECT_EQ(Platform::ProgramDataFolder(), "/tmp/xdg");
    }
    ResTest::EnvGuard xdg("XDG_DATA_HOME", nullptr);
    ResTest::EnvGuard home("HOME", "/home/pv");
    EXPECT_EQ(Platform::ProgramDataFolder(), "/home/pv/.local/share");
}

TEST(Platform, RelativeProgramDataResolvesAgainstTheFirstWorkingFolder)
{
    ResTest::TempDir tmp;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(tmp.Str() + "/elsewhere");
    std::filesystem::current_path(tmp.Str());
    {
        ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", "data/w1/");
        const std::string expected = (std::filesystem::current_path() / "data/w1").string();
        EXPECT_EQ(Platform::ProgramDataFolder(), expected);
        // A host that changes its working folder later keeps the root where it was.
        std::filesystem::current_path(tmp.Str() + "/elsewhere");
        EXPECT_EQ(Platform::ProgramDataFolder(), expected);
    }
    std::filesystem::current_path(before);
}

TEST(Platform, SystemFoldersByKind)
{
    ResTest::TempDir tmp;
    ResTest::EnvGuard home("HOME", tmp.Str().c_str());
    ResTest::EnvGuard config("XDG_CONFIG_HOME", nullptr);
    ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", "/tmp/pv-data");
    // Desktop renamed through the user-dirs file, an invalid (relative) downloads entry.
    ResTest::WriteFile(tmp / ".config/user-dirs.dirs",
                       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau/\"\nXDG_DOWNLOAD_DIR=\"relative\"\n");

    const struct {
        int kind;
        std::string folder;
    } cases[] = {
        {0, "/tmp/pv-data"},
        {99, "/tmp/pv-data"},
        {-1, "/tmp/pv-data"},
        {3, tmp / "Bureau"},
        {4, tmp / "Downloads"},
        {5, tmp.Str()},
        {6, "/"},
    };
    for (const auto& c : cases) {
        std::string folder = "unchanged";
        EXPECT_TRUE(GetSystemFolder(folder, c.kind)) << c.kind;
        EXPECT_EQ(folder, c.folder) << c.kind;
    }

    // Without a home the user's folders are unknown and the out path stays.
    ResTest::EnvGuard noHome("HOME", nullptr);
    for (const int kind : {3, 4, 5}) {
        std::string folder = "unchanged";
        EXPECT_FALSE(GetSystemFolder(folder, kind)) << kind;
        EXPECT_EQ(folder, "unchanged");
    }
}

TEST(Platform, LoadsALibraryAndResolvesASymbol)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(PV_TESTLIB_PATH)) << library.GetErrorText();
    using AnswerFn = int (*)();
    auto answer = reinterpret_cast<AnswerFn>(library.GetSymbol("PvTestSymbolAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.GetSymbol("NoSuchSymbol"), nullptr);
    EXPECT_NE(library.GetErrorText().find("NoSuchSymbol"), std::string::npos);
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
}

TEST(Platform, FailedLoadKeepsTheSystemText)
{
    ResTest::TempDir tmp;
    ResTest::WriteFile(tmp / "libcorrupt.so", "not an ELF file");
    const struct {
        std::string path;
        std::string inText;
    } cases[] = {
        {"/nonexistent/libnothing.so", "libnothing.so"},
        {tmp / "libcorrupt.so", "libcorrupt.so"},
        {"libpv-no-such-library.so", "libpv-no-such-library.so"},
    };
    for (const auto& c : cases) {
        DynamicLibrary library;
        EXPECT_FALSE(library.Load(c.path)) << c.path;
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_NE(library.GetErrorText().find(c.inText), std::string::npos) << library.GetErrorText();
        library.Unload();
        EXPECT_EQ(library.GetErrorText(), "");
    }

    // A failed load does not drop a library already held.
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(PV_TESTLIB_PATH));
    EXPECT_FALSE(library.Load("/nonexistent/libnothing.so"));
    EXPECT_NE(library.GetSymbol("PvTestSymbolAnswer"), nullptr);
    library.Unload();
    EXPECT_EQ(library.GetSymbol("PvTestSymbolAnswer"), nullptr);
}

// A relative path with a folder names a file of the working folder: never loaded.
TEST(Platform, ARelativeLibraryPathIsNotLoaded)
{
    ResTest::TempDir tmp;
    std::filesystem::create_directories(tmp / "x64");
    std::filesystem::copy_file(PV_TESTLIB_PATH, tmp / "x64/libtest.so");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Str());
    for (const char* path : {"./x64/libtest.so", "x64/libtest.so", "x64\\libtest.so"}) {
        DynamicLibrary library;
        EXPECT_FALSE(library.Load(path)) << path;
        EXPECT_NE(library.GetErrorText().find("relative library path"), std::string::npos) << path;
    }
    std::filesystem::current_path(previous);
    DynamicLibrary library;
    EXPECT_TRUE(library.Load(tmp / "x64/libtest.so"));
    library.Unload();
}

TEST(Platform, DenormalFlushIsScoped)
{
    volatile float tiny = FLT_MIN;
    {
        Platform::ScopedDenormalFlush flush;
        volatile float half = tiny / 4.0f;
        EXPECT_EQ(half, 0.0f);
        // A flush inside a flush leaves it on when it ends.
        {
            Platform::ScopedDenormalFlush inner;
            volatile float quarter = tiny / 4.0f;
            EXPECT_EQ(quarter, 0.0f);
        }
        volatile float after = tiny / 4.0f;
        EXPECT_EQ(after, 0.0f);
    }
    volatile float half = tiny / 4.0f;
    EXPECT_NE(half, 0.0f);
}

// A thread's processor time grows while it computes, not while it sleeps, and
// another thread's time is read through its handle.
TEST(Platform, ThreadProcessorTime)
{
    using namespace Norvane::Platform;
    auto spin = [](int64_t ns) {
        const int64_t end = ThreadCpuNanoseconds() + ns;
        volatile double x = 1.0;
        while (ThreadCpuNanoseconds() < end)
            x = x * 1.0000001;
    };
    const int64_t before = ThreadCpuNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LT(ThreadCpuNanoseconds() - before, 20000000);
    spin(20000000);
    EXPECT_GE(ThreadCpuNanoseconds() - before, 20000000);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        spin(20000000);
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    int64_t used = 0;
    for (int i = 0; i < 2000 && used < 20000000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        used = ThreadCpuNanoseconds(worker);
    }
    EXPECT_GE(used, 20000000);
    done = true;
    worker.join();
    EXPECT_EQ(ThreadCpuNanoseconds(worker), -1);
}

// A mapped block's pages stay out of the resident set until they are
// written, also once a large free has raised malloc's threshold and the heap
// would hand out a block of that size resident and dirty.
TEST(Platform, AMappedBlockHoldsOnlyTheWrittenPagesWhateverTheHeapDid)
{
    // Freeing a mapped block of 24 MB raises the threshold; an 8 MB block then
    // comes from the heap, and once written and freed its pages stay there.
    for (const size_t bytes : {size_t(24) << 20, size_t(8) << 20}) {
        void* block = std::malloc(bytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, bytes);
        asm volatile("" : : "r"(block) : "memory"); // the writes are not dropped before the free
        std::free(block);
    }

    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPages = 1024;
    MappedBlock<float> block(kPages * page / sizeof(float));
    ASSERT_TRUE(block);
    auto resident = [&] {
        std::vector<unsigned char> pages(kPages);
        EXPECT_EQ(mincore(block.get(), kPages * page, pages.data()), 0);
        return std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
    };
    EXPECT_EQ(resident(), 0);
    EXPECT_EQ(block[block.size() - 1], 0.0f);
    block[0] = 1.0f;
    block[block.size() / 2] = 1.0f;
    EXPECT_LE(resident(), 3); // the two written, and the zero page read

    MappedBlock<float> moved = std::move(block);
    EXPECT_FALSE(block);
    EXPECT_EQ(moved[0], 1.0f);
}

// A ring zeroes what was written since its last clear and nothing else: a
// clear of a ring nobody wrote (an effect that never ran) makes no page
// resident, and a partial clear below the written extent leaves the rest
// to the next clear.
TEST(Platform, AMappedRingClearsOnlyWhatWasWritten)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPages = 256;
    const size_t count = kPages * page / sizeof(float);
    MappedRing<float> ring;
    ring.Allocate(count);
    auto resident = [&] {
        std::vector<unsigned char> pages(kPages);
        EXPECT_EQ(mincore(ring.data(), kPages * page, pages.data()), 0);
        return std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
    };
    ring.Clear();
    ring.Clear(count / 2);
    EXPECT_EQ(resident(), 0);
    EXPECT_FALSE(ring.Written());

    const size_t end = count / 4;
    ring.MarkWritten(end);
    std::fill(ring.data(), ring.data() + end, 1.0f);
    ring.Clear(end / 2);
    EXPECT_EQ(ring[end / 2 - 1], 0.0f);
    EXPECT_EQ(ring[end / 2], 1.0f);
    EXPECT_TRUE(ring.Written()); // the upper half still holds ones
    ring.Clear(end);
    EXPECT_EQ(ring[end - 1], 0.0f);
    EXPECT_FALSE(ring.Written());
    EXPECT_LE(resident(), static_cast<long>(kPages / 4 + 1)); // only the written quarter

    ring.MarkWritten(count * 2); // beyond the end: the whole ring
    ring[count - 1] = 1.0f;
    ring.Clear();
    EXPECT_EQ(ring[count - 1], 0.0f);
}
