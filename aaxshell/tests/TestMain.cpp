// The shell's records the tests look at, admitted once for the whole run.
#include "CLog.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class ShellRecords : public ::testing::Environment {
  public:
    void SetUp() override
    {
        const boost::filesystem::path conf =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("aaxshell-%%%%-%%%%.conf");
        std::ofstream(conf.string()) << "fakehost info\nbundle info\nprocess notice\nwarning notice\nmidi warning\n";
        CLog::GetInstance().ParseConfFile(conf.string());
        boost::system::error_code ec;
        boost::filesystem::remove(conf, ec);
    }
};

const auto* gShellRecords = ::testing::AddGlobalTestEnvironment(new ShellRecords);

} // namespace
