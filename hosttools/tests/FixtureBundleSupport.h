#pragma once
// What the hosted tests of products the shipped content does not offer share:
// a copy of the built bundle in which a fixture product's content file runs on
// a copy of the poly synth's processor library, and an editor test whose suite
// makes that copy once and removes it after its last test.
#include "EditorTestSupport.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace pvtest::fixturebundle {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// The built bundle copied into the test folder's `folder`: the copy's resources
// folder, empty on a failure.
inline fs::path CopyBundle(const std::string& folder)
{
    const fs::path bundle = fs::path(TestFolder().getFullPathName().toStdString()) / folder / "Polyvault.vst3";
    std::error_code failed;
    fs::remove_all(bundle, failed);
    fs::create_directories(bundle.parent_path(), failed);
    fs::copy(PV_BUNDLE_PATH, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failed);
    return failed ? fs::path() : bundle / "Contents/Resources";
}

// The bundle folder of a resources folder CopyBundle made.
inline std::string BundleOf(const fs::path& modules)
{
    return modules.parent_path().parent_path().string();
}

// The poly synth's content file made a fixture product's: its processor
// entry names `instance` and the copy of the poly synth's processor library
// in the product's folder `label`, every parameter belongs to `instance`.
// Empty on a failure.
inline std::string PolySynthContentAs(const fs::path& modules, const std::string& label, const std::string& instance)
{
    std::string content = ReadFile(modules / "Tessaly Zorv3.xml");
    std::error_code failed;
    fs::create_directories(modules / label, failed);
    fs::copy_file(modules / "Tessaly Zorv3/tessalyProcessor.so", modules / label / "tessalyProcessor.so",
                  fs::copy_options::overwrite_existing, failed);
    if (failed || content.empty() ||
        !ReplaceOnce(content,
                     "processor instance=\"Tessaly\" libname=\"tessalyProcessor\" libpath=\"x86\" "
                     "libpath64=\"Tessaly Zorv3\"",
                     "processor instance=\"" + instance +
                         "\" libname=\"tessalyProcessor\" libpath=\"x86\" libpath64=\"" + label + "\""))
        return {};
    while (ReplaceOnce(content, "processor_instance=\"Tessaly\"", "processor_instance=\"" + instance + "\""))
        ;
    return content;
}

// An editor test over the bundle `Install` makes (empty on a failure), made
// once for the suite. Each test has a presets folder of its own.
template <std::string (*Install)()> class FixtureBundleTest : public EditorTest {
  protected:
    static void SetUpTestSuite() { Bundle() = Install(); }
    static void TearDownTestSuite()
    {
        std::error_code failed;
        if (!Bundle().empty())
            fs::remove_all(fs::path(Bundle()).parent_path(), failed);
        Bundle().clear();
    }
    static std::string& Bundle()
    {
        static std::string path;
        return path;
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mBundle = Bundle();
        ASSERT_FALSE(mBundle.empty()) << "the fixture bundle was not installed";
        mPresets = std::make_unique<PresetsFolderGuard>();
    }
    // Processor and controller both start with the instrument on slot 1 (the
    // featured initial preset); then the plug-in is loaded.
    void StartWithInstrument(int instrument)
    {
        ASSERT_TRUE(FeatureSoloOf(instrument, mBundle)) << "instrument " << instrument << " on slot 1";
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    std::string BundlePath() override { return mBundle; }

    std::string mBundle;
    std::unique_ptr<PresetsFolderGuard> mPresets;
};

} // namespace pvtest::fixturebundle
