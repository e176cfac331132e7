// The engine holder: finding and loading the engine, the texts of a missing
// engine or entry, the fields of every message, and one library shared by
// the holders of a process.
#include "AudioEngineLibrary.h"
#include "CLog.h"
#include "LogCapture.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

using namespace Norvane;
namespace fs = std::filesystem;

namespace {

// Notice records of "process" reach the capture.
void AdmitProcessNotices()
{
    // The temporary stream closes at the end of its statement, so the line is on disk before
    // ParseConfFile reads it.
    const fs::path conf = fs::path(PV_TEST_BINARY_DIR) / "engine_holder_log.conf";
    std::ofstream(conf) << "process notice\n";
    CLog::GetInstance().ParseConfFile(conf.string());
}

// The resources object is shared by the process, so the folder is set again when the scope ends,
// even when a failed ASSERT returns early. The tests declare this before their holders, which are
// therefore destroyed first.
struct ResourcesFolder {
    explicit ResourcesFolder(const fs::path& folder) { Resources::GetInstance().SetResourcesFolder(folder.string()); }
    ~ResourcesFolder() { Resources::GetInstance().SetResourcesFolder(""); }
};

// Removes what an earlier run left behind, so that the folder really is empty.
fs::path EmptyFolder(const char* name)
{
    const fs::path folder = fs::path(PV_TEST_BINARY_DIR) / "engine_holder" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Opens the same file as the holder under test. The loader keeps one copy of a library per
// process, so these functions report the messages which that holder sent. The handle is not
// closed, which keeps both pointers valid.
struct Recorder {
    // Fills in the code, the instance and the block of the last message; a zero result means the
    // message had no block.
    int32_t (*mLast)(int32_t*, void**, VleMessageBlock*) = nullptr;
    int32_t (*mCount)() = nullptr;
    explicit Recorder(const std::string& path)
    {
        std::string error;
        void* handle = Platform::OpenLibrary(path, &error);
        mLast = reinterpret_cast<int32_t (*)(int32_t*, void**, VleMessageBlock*)>(
            Platform::FindSymbol(handle, "recorder_last", &error));
        mCount = reinterpret_cast<int32_t (*)()>(Platform::FindSymbol(handle, "recorder_count", &error));
    }
};

} // namespace

// Walks an instance through its whole life against the model engine: register, create, set the
// format, play, stop, destroy, release. The order matters, since ReleaseAll is accepted only once
// the instance is destroyed.
TEST(AudioEngineLibrary, LoadsTheEngineFromTheProductFoldersAndPlays)
{
    AdmitProcessNotices();
    Norvane::Test::LogCapture log;
    ResourcesFolder resources(PV_MODEL_ENGINE_DIR);
    AudioEngineLibrary library;
    ASSERT_TRUE(library.Load());
    EXPECT_TRUE(log.Contains("Loaded."));
    EXPECT_EQ(library.GetPath(), std::string(PV_MODEL_ENGINE_DIR) + "/x64/vw64.so");

    EXPECT_EQ(library.RegisterHost("Norvane", "Corvell V", "1.0.0", 4, 46, 60, nullptr), kVleAccepted);
    const char junk[16] = "not a pack";
    // A refused resource must not spoil the engine: all that follows uses the same holder.
    EXPECT_NE(library.LoadResource(junk, sizeof(junk)), kVleAccepted);
    AudioEngineInstance* instance = library.CreateInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetLibrary(), &library);
    EXPECT_EQ(instance->SetAudioFormat(48000, 2, 32), kVleAccepted);
    float rate = 0.0f;
    // Index 43 reads back the rate that SetAudioFormat has just set.
    EXPECT_EQ(instance->GetParameter(43, &rate), kVleAccepted);
    EXPECT_EQ(rate, 48000.0f);
    // Starts at a value other than 0, so the check below shows that a refused read still writes 0
    // to its output.
    float refused = 3.0f;
    EXPECT_NE(instance->GetParameter(64, &refused), kVleAccepted);
    EXPECT_EQ(refused, 0.0f);
    EXPECT_EQ(instance->SetParameter(10, 442.0f), kVleAccepted);
    EXPECT_EQ(instance->NoteOn(69, 1.0f), kVleAccepted);
    std::array<float, 32> left{}, right{};
    float* channels[2] = {left.data(), right.data()};
    float peak = 0.0f;
    // Eight blocks of 32 frames are 256 frames, about 5.3 ms at 48000. The peak is kept across all
    // of them, so the first blocks may be quiet.
    for (int block = 0; block < 8; ++block) {
        ASSERT_EQ(instance->Render(channels, 32, true), kVleAccepted);
        for (float v : left)
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 1e-3f);
    EXPECT_EQ(instance->NoteOff(69, 0.0f), kVleAccepted);
    std::array<uint8_t, kVleStatusRecordSize> status{};
    EXPECT_EQ(instance->GetStatus(status.data()), kVleAccepted);
    // No block is rendered between NoteOff and this read, and the byte is still 1.
    EXPECT_EQ(status[4], 1);
    EXPECT_EQ(instance->Control(), kVleAccepted);
    EXPECT_EQ(instance->Stop(), kVleAccepted);
    EXPECT_NE(library.ReleaseAll(), kVleAccepted); // the instance still lives
    // Destroy ends the engine's instance but not the C++ object, which stays callable with a null
    // handle until it is deleted.
    EXPECT_EQ(instance->Destroy(), kVleAccepted);
    EXPECT_EQ(instance->GetHandle(), nullptr);
    EXPECT_EQ(instance->Render(channels, 32, true), kVleNoEngine); // nothing is sent for a destroyed instance
    delete instance;
    EXPECT_EQ(library.ReleaseAll(), kVleAccepted);
}

TEST(AudioEngineLibrary, AMissingLibraryIsLoggedAndNothingIsSent)
{
    AdmitProcessNotices();
    Norvane::Test::LogCapture log;
    ResourcesFolder resources(EmptyFolder("missing"));
    AudioEngineLibrary library;
    // The failure must show up in the log alone, so captured standard output has to be empty.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(library.Load());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.Contains("Library not found - Path = "));
    EXPECT_FALSE(log.Contains("Loaded."));
    EXPECT_FALSE(library.HasEntry());
    EXPECT_EQ(library.RegisterHost("Norvane", "Corvell V", "1.0.0", 4, 46, 60, nullptr), kVleNoEngine);
    EXPECT_EQ(library.LoadResource("x", 1), kVleNoEngine);
    EXPECT_EQ(library.ReleaseAll(), kVleNoEngine);
    EXPECT_EQ(library.CreateInstance(), nullptr);
    // Any address will do as a handle. Because it is not null, the kVleNoEngine results below come
    // from the holder's missing entry and not from a missing handle.
    int handle = 0;
    AudioEngineInstance instance(&library, &handle);
    // As with a refusal by the engine, the output must end up 0 when nothing could be sent.
    float value = 5.0f;
    EXPECT_EQ(instance.GetParameter(0, &value), kVleNoEngine);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(instance.NoteOn(60, 1.0f), kVleNoEngine);
    EXPECT_EQ(instance.Destroy(), kVleNoEngine);

    // The clavichord's holder also reports the failed load, in the log.
    AudioEngineLibrary clavichord;
    // Capturing starts afresh here, because reading the captured text ended the first capture.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(clavichord.Load(kClavichordEngineLibraryName, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.Contains("| error  | FAILED TO LOAD AUDIO ENGINE DLL\n"));
}

// Covers the half-way state: the file opens, so IsLoaded is true, but the entry is not found, so
// Load fails. IsLoaded alone therefore does not mean that messages can be sent.
TEST(AudioEngineLibrary, AMissingEntryIsLoggedAndNothingIsCalled)
{
    ResourcesFolder resources(fs::path(PV_FAKE_ENGINES_DIR) / "noentry");
    AudioEngineLibrary library;
    Norvane::Test::LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(library.Load());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.Contains("| error  | FAILED TO LOAD AUDIO ENGINE DLL_ENTRY_POINT_NAME\n"));
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_FALSE(library.HasEntry());
    EXPECT_EQ(library.RegisterHost("Norvane", "Corvell V", "1.0.0", 4, 46, 60, nullptr), kVleNoEngine);
    EXPECT_EQ(library.CreateInstance(), nullptr);
}

// A library planted where the product writes is never loaded as the engine.
TEST(AudioEngineLibrary, ALibraryInTheUserDataFolderIsNotLoaded)
{
    Resources& resources = Resources::GetInstance();
    // Run first because the program data folder is read right after it. The assertion keeps the
    // planted path from turning into one relative to the working directory.
    resources.BuildSearchFolders();
    ASSERT_FALSE(resources.GetProgramDataFolder().empty());
    const fs::path planted =
        fs::path(resources.GetProgramDataFolder()) / "Norvane" / resources.GetProductName() / "x64";
    fs::create_directories(planted);
    // Plants a working engine, so a failed Load shows that the folder was not used, not that the
    // file was unusable. Overwriting copes with a copy left by an interrupted run.
    fs::copy_file(std::string(PV_MODEL_ENGINE_DIR) + "/x64/vw64.so", planted / "vw64.so",
                  fs::copy_options::overwrite_existing);
    // The resources folder holds no engine, which leaves the planted copy as the one Load might
    // wrongly pick up.
    ResourcesFolder folder(EmptyFolder("planted"));
    AudioEngineLibrary library;
    EXPECT_FALSE(library.Load());
    EXPECT_FALSE(library.HasEntry());
    // Removed so that later tests do not find the planted copy.
    fs::remove_all(planted);
}

// Sends each kind of message once or twice through a recording engine and compares what arrived
// with a block built by hand.
TEST(AudioEngineLibrary, EverySendWritesExactlyItsFields)
{
    const fs::path folder = fs::path(PV_FAKE_ENGINES_DIR) / "recorder";
    ResourcesFolder resources(folder);
    AudioEngineLibrary library;
    ASSERT_TRUE(library.Load());
    Recorder recorder((folder / "x64/vw64.so").string());
    ASSERT_NE(recorder.mLast, nullptr);

    AudioEngineInstance* instance = library.CreateInstance();
    ASSERT_NE(instance, nullptr);
    // Saved now because the last case destroys the instance, after which GetHandle returns null.
    void* handle = instance->GetHandle();
    // Cases compare the address and the stated size, not the contents, so the sizes need not match
    // this array.
    static const char kBlob[8] = {};
    float left[32], right[32];
    float* channels[2] = {left, right};
    std::array<uint8_t, 48> status{};
    // The unary plus turns the lambda into a plain function pointer, which can be passed on and
    // also compared in mTrace.
    auto trace = +[](int32_t, const char*, const char*) {};

    // mInstance is null for messages to the whole library. mFields sets just the fields that
    // differ from a default block, and is null itself when no block is sent.
    struct Case {
        const char* mLabel;
        std::function<int32_t()> mSend;
        int32_t mCode;
        void* mInstance;
        bool mHasBlock;
        std::function<void(VleMessageBlock&)> mFields;
    };
    // The cases run in order on one instance, so DestroyInstance has to be last. The paired cases
    // pin the optional fields: three format arguments leave mInt38 and mInt3c at their defaults
    // while five set them to 1 and 32, and Render sets mInt34 only for real time.
    const Case cases[] = {
        {"RegisterHost", [&] { return library.RegisterHost("Norvane", "Brisant V", "1.0.0", 1, 36, 60, trace); },
         kVleRegisterHost, nullptr, true,
         [&](VleMessageBlock& b) {
             b.mPointer0 = const_cast<char*>("Norvane");
             b.mPointer8 = const_cast<char*>("Brisant V");
             b.mPointer10 = const_cast<char*>("1.0.0");
             b.mInt30 = 1, b.mInt34 = 36, b.mInt38 = 60, b.mTrace = trace;
         }},
        {"ReleaseAll", [&] { return library.ReleaseAll(); }, kVleReleaseAll, nullptr, false, nullptr},
        {"LoadResource", [&] { return library.LoadResource(kBlob, 465736); }, kVleLoadResource, nullptr, true,
         [&](VleMessageBlock& b) { b.mPointer0 = const_cast<char*>(kBlob), b.mInt30 = 465736; }},
        {"SetAudioFormat", [&] { return instance->SetAudioFormat(48000, 2, 32); }, kVleSetAudioFormat, handle, true,
         [&](VleMessageBlock& b) { b.mInt30 = 48000, b.mInt34 = 2, b.mInt40 = 32; }},
        {"SetAudioFormat of the reed", [&] { return instance->SetAudioFormat(44100, 2, 32, 1, 32); },
         kVleSetAudioFormat, handle, true,
         [&](VleMessageBlock& b) { b.mInt30 = 44100, b.mInt34 = 2, b.mInt38 = 1, b.mInt3c = 32, b.mInt40 = 32; }},
        {"Stop", [&] { return instance->Stop(); }, kVleStop, handle, false, nullptr},
        {"GetParameter",
         [&] {
             // The value read is of no interest here. The expected block carries index 43 alone,
             // so the output pointer must not appear in it.
             float v;
             return instance->GetParameter(43, &v);
         },
         kVleGetParameter, handle, true, [&](VleMessageBlock& b) { b.mInt30 = 43; }},
        {"SetParameter", [&] { return instance->SetParameter(10, 466.16f); }, kVleSetParameter, handle, true,
         [&](VleMessageBlock& b) { b.mInt30 = 10, b.mValue = 466.16f; }},
        {"LoadPreset", [&] { return instance->LoadPreset(kBlob, 2059, 1); }, kVleLoadPreset, handle, true,
         [&](VleMessageBlock& b) { b.mPointer0 = const_cast<char*>(kBlob), b.mInt30 = 2059, b.mInt34 = 1; }},
        {"GetStatus", [&] { return instance->GetStatus(status.data()); }, kVleGetStatus, handle, true,
         [&](VleMessageBlock& b) { b.mPointer0 = status.data(); }},
        {"Control", [&] { return instance->Control(); }, kVleControl, handle, true, [](VleMessageBlock&) {}},
        {"NoteOn", [&] { return instance->NoteOn(69, 0.75f); }, kVleNoteOn, handle, true,
         [&](VleMessageBlock& b) { b.mInt30 = 69, b.mValue = 0.75f; }},
        {"NoteOff", [&] { return instance->NoteOff(69, 0.0f); }, kVleNoteOff, handle, true,
         [&](VleMessageBlock& b) { b.mInt30 = 69; }},
        {"Render", [&] { return instance->Render(channels, 32, false); }, kVleRender, handle, true,
         [&](VleMessageBlock& b) { b.mPointer0 = channels, b.mInt30 = 32; }},
        {"Render in real time", [&] { return instance->Render(channels, 32, true); }, kVleRender, handle, true,
         [&](VleMessageBlock& b) { b.mPointer0 = channels, b.mInt30 = 32, b.mInt34 = 1; }},
        {"DestroyInstance", [&] { return instance->Destroy(); }, kVleDestroyInstance, handle, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        // Taken before the send, so that the difference of 1 shows that a call produces exactly
        // one message.
        const int32_t before = recorder.mCount();
        EXPECT_EQ(c.mSend(), kVleAccepted);
        EXPECT_EQ(recorder.mCount(), before + 1);
        int32_t code = 0;
        void* to = nullptr;
        VleMessageBlock seen;
        const bool hadBlock = recorder.mLast(&code, &to, &seen) != 0;
        EXPECT_EQ(code, c.mCode);
        EXPECT_EQ(to, c.mInstance);
        ASSERT_EQ(hadBlock, c.mHasBlock);
        if (!hadBlock)
            continue;
        VleMessageBlock expected;
        c.mFields(expected);
        // Compares every byte, so a sender that fills a field beyond its own fails too. This needs
        // a default VleMessageBlock to give all its bytes, padding included, a fixed value.
        EXPECT_EQ(std::memcmp(&seen, &expected, sizeof(expected)), 0);
    }
    delete instance;
}

// Every holder of the process holds the same library; it goes with the last one.
TEST(AudioEngineLibrary, HoldersShareOneLibrary)
{
    ResourcesFolder resources(PV_MODEL_ENGINE_DIR);
    auto first = std::make_unique<AudioEngineLibrary>();
    AudioEngineLibrary second;
    ASSERT_TRUE(first->Load());
    ASSERT_TRUE(second.Load());
    // Equal entry points show that both holders use the same loaded copy.
    EXPECT_EQ(first->GetEntry(), second.GetEntry());
    // Registered as "Brisant V", the engine gives its rate under index 33 below; the first test
    // registers "Corvell V" and reads index 43.
    second.RegisterHost("Norvane", "Brisant V", "1.0.0", 1, 36, 60, nullptr);
    // Declared after second, so the instance is deleted before the holder it came from.
    std::unique_ptr<AudioEngineInstance> instance(second.CreateInstance());
    ASSERT_NE(instance, nullptr);
    // Dropping one holder must not unload the library, and the calls below would fail if it did.
    first.reset();
    EXPECT_EQ(instance->SetAudioFormat(44100, 2, 32, 1, 32), kVleAccepted);
    float rate = 0.0f;
    EXPECT_EQ(instance->GetParameter(33, &rate), kVleAccepted); // the reed's rate index
    EXPECT_EQ(rate, 44100.0f);
    EXPECT_EQ(instance->Destroy(), kVleAccepted);
}
