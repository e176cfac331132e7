// The shell's records the tests look at, admitted once for the whole run.
#include "CLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class ShellRecords : public ::testing::Environment {
  public:
    void SetUp() override
    {
        const std::filesystem::path conf = std::filesystem::path(PV_TEST_BINARY_DIR) / "aaxshell_log.conf";
        std::ofstream(conf) << "fakehost info\nbundle info\nprocess notice\nwarning notice\nmidi warning\n";
        CLog::GetInstance().ParseConfFile(conf.string());
    }
};

const auto* gShellRecords = ::testing::AddGlobalTestEnvironment(new ShellRecords);

} // namespace
