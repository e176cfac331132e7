// The test program's JUCE GUI set-up: a message manager and the rest of the
// toolkit exist for every test, and the interface's log categories record
// everything so that tests can read their messages.
#include "UITestKit.h"
#include "WindowManagerAtoms.h"

#include "CLog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Norvane::Test {

namespace {

constexpr const char* kLogThresholds = "gui debug\ngui_event debug\ndescription debug\ninternal debug\n"
                                       "parameters debug\ntiming debug\n";

void LoadThresholds(const std::string& text)
{
    // Tests run with the data root in a folder of their own.
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    const std::filesystem::path folder = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::filesystem::path conf = folder / "gui_tests_log.conf";
    std::ofstream(conf) << text;
    CLog::GetInstance().LoadConfFile(conf.string(), "");
}

class GuiTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        mAtoms = std::make_unique<ScopedWindowManagerAtoms>();
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        LoadThresholds(kLogThresholds);
    }

    void TearDown() override
    {
        mJuce.reset();
        mAtoms.reset();
    }

  private:
    std::unique_ptr<ScopedWindowManagerAtoms> mAtoms;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

} // namespace

ScopedLogThresholds::ScopedLogThresholds(const std::string& thresholds)
{
    // The first line of a category counts.
    LoadThresholds(thresholds + kLogThresholds);
}

ScopedLogThresholds::~ScopedLogThresholds()
{
    LoadThresholds(kLogThresholds);
}

} // namespace Norvane::Test
