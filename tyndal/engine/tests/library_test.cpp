// The timbre library: entry files under the data folder, the file objects,
// and the save and load jobs that the worker carries out.
#include "CTyndalWorker.h"
#include "TyndalFactoryBank.h"
#include "TyndalTimbreLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Tyndal;
namespace fs = std::filesystem;

namespace {

// Fixture that points POLYVAULT_PROGRAMDATA at a new temporary folder for each test, so entries
// are read and written under root. The variable belongs to the whole process, so saved and
// hadSaved keep its earlier state for TearDown to put back.
class Library : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array rather than a pointer to a literal.
        char pattern[] = "/tmp/tyndal-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        const char* old = std::getenv("POLYVAULT_PROGRAMDATA");
        // The value is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned. hadSaved tells a variable that was unset from one that was set to an
        // empty string.
        if (old != nullptr)
            saved = old, hadSaved = true;
        setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1);
        // Dropped after the variable changes, so that a folder object cached under an earlier root
        // is not handed out again.
        TimbreFile::DropFolderCache();
    }
    void TearDown() override
    {
        TimbreFile::DropFolderCache();
        if (hadSaved)
            setenv("POLYVAULT_PROGRAMDATA", saved.c_str(), 1);
        else
            unsetenv("POLYVAULT_PROGRAMDATA");
        // With an error_code, remove_all reports failure instead of throwing, so a failed cleanup
        // does not fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Path numbers count from one, while PostSave, PostLoad and EntryFile count from zero:
    // PostSave(0, 0, 0, 0, 6) writes Entry(1, 1, 1, 1, 7).
    std::string Entry(int u, int d, int l, int b, int e) const
    {
        return root + "/Norvane/Tyndal/Timbres/Universe" + std::to_string(u) + "/Domain" + std::to_string(d) +
               "/Library" + std::to_string(l) + "/Bank" + std::to_string(b) + "/Entry" + std::to_string(e) + ".txt";
    }
    std::string root, saved;
    bool hadSaved = false;
};

// The worker is built on the raw pointer of block, so block has to be declared first. Members are
// destroyed in reverse order, which ends the worker while its block still exists.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());

    // Row 0 means that the name was not found. The assertion returns from Set only, so the calling
    // test is marked as failed but runs on.
    void Set(const char* name, float v)
    {
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, v);
    }
    // Asks for the size with a null buffer first, then fills a string of that size.
    std::string State()
    {
        int size = 0;
        e->GetState(0, nullptr, &size);
        std::string s(static_cast<size_t>(size), '\0');
        e->GetState(0, s.data(), &size);
        return s;
    }
    // Waits for the worker to finish the posted jobs (the render makes a
    // loaded timbre the sounding one at a block start, and the processor's
    // change collection completes a load's outcome).
    int expected = 0;
    // Finished jobs are counted over the engine's life, so each call asks for one more than the
    // last: the second needs finished to reach 2, and the first job's result cannot satisfy it.
    // Call it once per job that will finish; a failed load counts, a cancelled one does not. It
    // gives up after three seconds.
    bool Wait()
    {
        ++expected;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        std::vector<float> l(64), r(64);
        while (std::chrono::steady_clock::now() < end) {
            e->Render(l.data(), r.data(), 64);
            int* ids = nullptr;
            float* values = nullptr;
            e->GetChangedParameters(&ids, &values);
            if (!e->JobsPending() && e->jobOutcome().finished.load() >= expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(Library, SavingIntoAnEmptyDataFolderMakesTheFoldersAndACrLfEntry)
{
    Engine a;
    a.e->SetSampleRate(44100.0f);
    // A value other than the default makes the final comparison meaningful: without it, the second
    // engine would match even if its load did nothing.
    a.Set("PartialMute 2", 1.0f);
    a.e->PostSave(0, 0, 0, 0, 0);
    ASSERT_TRUE(a.Wait());
    // Status 2 is the success value for saves and loads alike in these tests; a failed load
    // reports 11.
    EXPECT_EQ(a.e->jobOutcome().status.load(), 2) << a.e->jobError();
    EXPECT_EQ(a.e->jobOutcome().showOutcome.load(), 1);
    EXPECT_GT(a.e->jobOutcome().completedAt.load(), 0);
    const std::string bytes = ReadFile(Entry(1, 1, 1, 1, 1));
    std::string expected;
    // Builds the expected file from the state text by putting a carriage return before each line
    // feed, so "a\nb\n" becomes "a\r\nb\r\n".
    for (char c : a.State()) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(bytes, expected);

    // Another engine loads it back and sounds the same timbre.
    Engine b;
    b.e->SetSampleRate(44100.0f);
    b.e->PostLoad(0, 0, 0, 0, 0, kAllPartials);
    ASSERT_TRUE(b.Wait());
    EXPECT_EQ(b.e->jobOutcome().status.load(), 2) << b.e->jobError();
    EXPECT_EQ(b.State(), a.State());
}

TEST_F(Library, LoadingAMissingDamagedOrOversizedEntryFailsAndChangesNothing)
{
    Engine a;
    a.e->SetSampleRate(44100.0f);
    // Moves the state off its defaults, so a load that reset the timbre before failing would show
    // up in the comparison with before.
    a.Set("PartialSolo 3", 1.0f);
    const std::string before = a.State();
    fs::create_directories(fs::path(Entry(1, 1, 1, 1, 2)).parent_path());
    {
        // The temporary stream closes at the end of the statement and big at the end of the block,
        // so both files are fully written before a load is posted.
        std::ofstream(Entry(1, 1, 1, 1, 2), std::ios::binary) << "Name\r\n\r\nTyndalVirtualInstrumentTimbreVersion000 4 12 24 63 50 21\r\nTyndalPTPIMute 1 0 0 1";
        std::ofstream big(Entry(1, 1, 1, 1, 3), std::ios::binary);
        big << "Name\r\n\r\nTyndalVirtualInstrumentTimbreVersion000 4 12 24 63 50 21\r\n";
        // One MiB of spaces, written 17 times after a valid first part, so the entry passes 17
        // MiB.
        const std::string line(1 << 20, ' ');
        for (int i = 0; i < 17; ++i)
            big << line;
    }
    struct Case {
        const char* what;
        int u, e;
    };
    // u and e count from zero: e 1 is the cut-short Entry2 and e 2 the oversized Entry3. All cases
    // share one engine, so each also shows that the failure before it did not stop the worker.
    const Case cases[] = {{"never saved", 0, 0}, {"cut short", 0, 1}, {"too large", 0, 2}, {"outside the range", 8, 0}};
    for (const Case& c : cases) {
        a.e->PostLoad(c.u, 0, 0, 0, c.e, kAllPartials);
        ASSERT_TRUE(a.Wait()) << c.what;
        EXPECT_EQ(a.e->jobOutcome().status.load(), 11) << c.what;
        EXPECT_FALSE(a.e->jobError().empty()) << c.what;
        EXPECT_EQ(a.State(), before) << c.what;
    }
}

TEST_F(Library, ASavePostedWhileALoadIsPendingCancelsTheLoad)
{
    Engine a;
    a.Set("PartialMute 4", 1.0f);
    // The worker runs no job before the engine has a sample rate.
    a.e->PostLoad(0, 0, 0, 0, 5, kAllPartials);
    a.e->PostSave(0, 0, 0, 0, 6);
    a.e->SetSampleRate(44100.0f);
    ASSERT_TRUE(a.Wait());
    EXPECT_EQ(a.e->jobOutcome().status.load(), 2) << "a load of the missing entry 6 would have failed";
    // Gives a load that was not cancelled time to run, which would raise finished to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(a.e->jobOutcome().finished.load(), 1) << "only the save ran";
    EXPECT_TRUE(fs::exists(Entry(1, 1, 1, 1, 7)));
}

TEST_F(Library, APartialLoadChangesOnlyThatPartial)
{
    Engine a;
    a.e->SetSampleRate(44100.0f);
    a.Set("PartialMute 2", 1.0f);
    a.Set("PartialMute 3", 1.0f);
    a.Set("TimbreVolume", 0.2f);
    a.e->PostSave(0, 0, 0, 0, 0);
    ASSERT_TRUE(a.Wait());
    Engine b;
    b.e->SetSampleRate(44100.0f);
    // Bit k of the mask selects partials[k], so 1u << 2 picks the one that parameter names call 3.
    // The saved entry mutes partials 2 and 3, so the mask alone decides which mute arrives.
    b.e->PostLoad(0, 0, 0, 0, 0, 1u << 2);
    ASSERT_TRUE(b.Wait());
    EXPECT_EQ(b.e->jobOutcome().status.load(), 2) << b.e->jobError();
    EXPECT_EQ(b.e->timbre().partials[2].values[2], 1.0f);
    EXPECT_EQ(b.e->timbre().partials[1].values[2], 0.0f);
    // values[0] holds TimbreVolume. It belongs to the whole timbre, so a load of one partial
    // leaves it alone.
    EXPECT_NE(b.e->timbre().values[0], 0.2f);
}

TEST_F(Library, ALoadedTimbreSoundsFromABlockStartOnly)
{
    Engine a;
    a.e->SetSampleRate(44100.0f);
    a.Set("TimbreVolume", 0.2f);
    a.e->PostSave(0, 0, 0, 0, 0);
    ASSERT_TRUE(a.Wait());
    Engine b;
    b.e->SetSampleRate(44100.0f);
    const std::string before = b.State();
    b.e->PostLoad(0, 0, 0, 0, 0, kAllPartials);
    // The worker reads the entry, but without a block the sounding timbre,
    // its mirrors and the report flags stay as they were.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(b.e->JobsPending());
    EXPECT_EQ(b.State(), before);
    EXPECT_FALSE(b.e->paramsChanged);
    ASSERT_TRUE(b.Wait());
    EXPECT_EQ(b.e->jobOutcome().status.load(), 2) << b.e->jobError();
    EXPECT_EQ(b.State(), a.State());
}

TEST_F(Library, FileObjectsCountOpensAndReferences)
{
    TimbreFile* data = TimbreFile::DataFolder();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Exists());
    EXPECT_EQ(data->path(), root + "/Norvane/Tyndal");
    // Each DataFolder call hands out a counted reference to the same object, so the two calls are
    // matched by two Release calls.
    TimbreFile* same = TimbreFile::DataFolder();
    EXPECT_EQ(same, data);
    same->Release();
    TimbreFile::DropFolderCache(); // our reference keeps it alive
    EXPECT_EQ(data->path(), root + "/Norvane/Tyndal");
    data->Release();

    TimbreFile* entry = EntryFile(0, 0, 0, 0, 0, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path(), Entry(1, 1, 1, 1, 1));
    EXPECT_EQ(entry->Child("x"), ""); // a file has no children
    // Mode 2 opens the entry for writing. Write itself expands each line feed to CR LF, so callers
    // pass plain line feeds.
    ASSERT_EQ(entry->Open(2), 0);
    EXPECT_EQ(entry->Write("a\nb\n"), 0);
    entry->Close();
    EXPECT_EQ(ReadFile(Entry(1, 1, 1, 1, 1)), "a\r\nb\r\n");
    ASSERT_EQ(entry->Open(1), 0);
    // A second Open of an open file only raises the count. The mode falls back to 0 when the last
    // Close brings the count to zero.
    ASSERT_EQ(entry->Open(1), 0);
    EXPECT_EQ(entry->openCount(), 2);
    entry->Close();
    EXPECT_EQ(entry->openMode(), 1) << "the first Close keeps the file open";
    entry->Close();
    EXPECT_EQ(entry->openMode(), 0);
    EXPECT_EQ(entry->Open(3), -1);
    entry->Release();

    // A rejected index yields null and leaves no folder behind. Since path numbers are the index
    // plus one, -1 would have named Library0.
    for (int bad : {-1, 8, 1000})
        EXPECT_EQ(EntryFile(0, 0, bad, 0, 0, true), nullptr) << bad;
    EXPECT_FALSE(fs::exists(root + "/Norvane/Tyndal/Timbres/Universe1/Domain1/Library0"));
}

TEST_F(Library, EachFactoryEntryLoadsAndSounds)
{
    for (int n = 1; n <= kFactoryEntries; ++n) {
        SCOPED_TRACE(n);
        const std::string text = FactoryEntryText(n);
        ASSERT_FALSE(text.empty());
        Engine a;
        // With the noise off, the measured peak has to come from the played note.
        a.Set("OverallNoise", 0.0f);
        a.e->SetSampleRate(48000.0f);
        ASSERT_TRUE(a.e->SetState(0, text.data(), static_cast<int>(text.size()))) << a.e->stateError();
        EXPECT_NE(std::string(a.e->timbre().name), "*Unnamed Timbre*");
        std::vector<float> l(256), r(256);
        float peak = 0.0f;
        // 40 blocks of 256 samples are 10240 samples, about 213 ms at 48 kHz. The note-on goes
        // into the first block only, after BeginBlock.
        for (int b = 0; b < 40; ++b) {
            a.e->BeginBlock(true);
            if (b == 0) {
                const uint8_t on[3] = {0x90, 60, 100};
                a.e->MidiEvent(3, on);
            }
            a.e->Render(l.data(), r.data(), 256);
            for (float x : l)
                peak = std::max(peak, std::fabs(x));
        }
        EXPECT_GT(peak, 0.01f);
        a.e->Detach();
    }
}

TEST_F(Library, TheFactoryBankIsInstalledWhereNoEntryExistsAndNothingIsWrittenBesideTheLibrary)
{
    // The shipped folder, as the build writes it beside the engine library.
    const std::string shipped = root + "/shipped";
    for (int n = 1; n <= kFactoryEntries; ++n) {
        const fs::path path = fs::path(shipped) / FactoryEntryPath(n);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << FactoryEntryText(n);
    }
    // Lists each path with its size, 0 for folders. Iteration order is unspecified, so the names
    // are sorted before two listings are compared.
    auto listing = [&]() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(shipped))
            names.push_back(e.path().string() + " " + std::to_string(e.is_regular_file() ? fs::file_size(e.path()) : 0));
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    // The user saved an Entry1 of their own.
    fs::create_directories(fs::path(Entry(1, 1, 1, 1, 1)).parent_path());
    // The text is no valid entry, which shows that the mere existence of a file protects it from
    // being replaced.
    std::ofstream(Entry(1, 1, 1, 1, 1), std::ios::binary) << "the user's own";
    std::string log;
    // The return value counts the entries copied, here all but the user's Entry1.
    EXPECT_EQ(InstallFactoryBank(shipped, &log), kFactoryEntries - 1) << log;
    EXPECT_TRUE(log.empty()) << log;
    EXPECT_EQ(ReadFile(Entry(1, 1, 1, 1, 1)), "the user's own");
    for (int n = 2; n <= kFactoryEntries; ++n)
        EXPECT_EQ(ReadFile(Entry(1, 1, 1, 1, n)), FactoryEntryText(n)) << n;
    EXPECT_EQ(listing(), before) << "the shipped folder is read, never written";
    // Once there, nothing is copied again; a missing shipped folder installs nothing.
    EXPECT_EQ(InstallFactoryBank(shipped, &log), 0);
    EXPECT_EQ(InstallFactoryBank(root + "/nowhere", &log), 0);
    // An installed entry loads through the library.
    Engine a;
    a.e->SetSampleRate(44100.0f);
    // Index 3 is Entry4, one of the files the installation has just copied.
    a.e->PostLoad(0, 0, 0, 0, 3, kAllPartials);
    ASSERT_TRUE(a.Wait());
    EXPECT_EQ(a.e->jobOutcome().status.load(), 2) << a.e->jobError();
    EXPECT_STREQ(a.e->timbre().name, "FM Piano");
}
