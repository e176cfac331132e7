// The screen's sound-file handle over the run-time binding: opening,
// reopening, the missing library and its retry, a library without an error
// text.
#include "SoundFileHandle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using Norvane::GetSoundFileErrorText;
using Norvane::GetSoundFileLibrary;
using Norvane::SoundFileHandle;
using Norvane::PalmyreEngine::SoundFileLibrary;

namespace {

// Chooses the library the binding loads, and forgets the binding on both
// sides so each test searches afresh.
class BindingScope {
  public:
    explicit BindingScope(const std::string& path)
    {
        setenv("POLYVAULT_SNDFILE_LIBRARY", path.c_str(), 1);
        SoundFileLibrary::ResetBinding();
    }
    ~BindingScope()
    {
        unsetenv("POLYVAULT_SNDFILE_LIBRARY");
        SoundFileLibrary::ResetBinding();
    }
};

// The descriptors of this process open on the test's own sound files. Other
// threads open and close descriptors of their own at any time (the
// sanitizers' runtime probes memory through short-lived pipes), so only
// these are counted.
size_t OpenTestFiles()
{
    size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        if (!linkError && target.filename().string().rfind("screen-", 0) == 0)
            ++n;
    }
    return n;
}

// A 1000-frame mono WAV at 44.1 kHz written with the real library.
std::string WriteWave(const std::string& name, int frames)
{
    const std::string path = (fs::path(testing::TempDir()) / name).string();
    auto library = SoundFileLibrary::Acquire();
    EXPECT_TRUE(library);
    if (!library)
        return path;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = library->open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr);
    std::vector<float> samples(static_cast<size_t>(frames), 0.25f);
    library->writeFloat(file, samples.data(), frames);
    library->close(file);
    return path;
}

} // namespace

TEST(SoundFileHandle, OpensMeasuresReopensAndCloses)
{
    BindingScope scope("libsndfile.so.1");
    const std::string first = WriteWave("screen-first.wav", 1000);
    const std::string second = WriteWave("screen-second-é.wav", 300);  // a UTF-8 name
    SoundFileHandle handle;
    const size_t before = OpenTestFiles();

    struct Case {
        const char* what;
        std::string path;
        bool result;
        bool open;
        int64_t frames;
    };
    const Case cases[] = {
        {"first file", first, true, true, 1000},
        {"second file closes the first", second, true, true, 300},
        {"empty path closes and succeeds", "", true, false, 0},
        {"missing file fails", (fs::path(testing::TempDir()) / "none.wav").string(), false, false, 0},
        {"first again", first, true, true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handle.Open(c.path), c.result);
        EXPECT_EQ(handle.IsOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(handle.info.frames, c.frames);
            EXPECT_EQ(handle.info.samplerate, 44100);
            // One file open at a time.
            EXPECT_EQ(OpenTestFiles(), before + 1);
        } else {
            EXPECT_EQ(OpenTestFiles(), before);
        }
    }
    handle.Close();
    EXPECT_EQ(OpenTestFiles(), before);
    EXPECT_FALSE(GetSoundFileErrorText().empty());
}

TEST(SoundFileHandle, MissingLibraryFailsWithItsPathAndIsRetried)
{
    const std::string missing = (fs::path(testing::TempDir()) / "no-such-libsndfile.so").string();
    {
        BindingScope scope(missing);
        SoundFileHandle handle;
        try {
            handle.Open("/any/file.wav");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), ("ERROR : unable to fine libsndfile at " + missing).c_str());
        }
        EXPECT_FALSE(handle.IsOpen());
        EXPECT_THROW(GetSoundFileErrorText(), std::runtime_error);
        // Once the library is there, the next use loads it.
        setenv("POLYVAULT_SNDFILE_LIBRARY", "libsndfile.so.1", 1);
        EXPECT_TRUE(GetSoundFileLibrary());
        EXPECT_TRUE(handle.Open(""));
    }
}

TEST(SoundFileHandle, LibraryWithoutErrorTextStillOpensFiles)
{
    BindingScope scope(PV_FAKE_SNDFILE);
    SoundFileHandle handle;
    EXPECT_TRUE(handle.Open(PV_FAKE_SNDFILE));
    EXPECT_EQ(handle.info.samplerate, 48000);
    EXPECT_FALSE(handle.Open("/no/such/file.wav"));
    EXPECT_THROW(GetSoundFileErrorText(), std::bad_function_call);
}
