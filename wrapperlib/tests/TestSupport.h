#pragma once
// Helpers shared by the wrapperlib tests: a log view that keeps every line, and
// writing of generated fixture files into the test's own folder.
#include "CLog.h"
#include "LogCapture.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace PvTest {

using LogCapture = Norvane::Test::LogCapture;

inline std::string FixturePath(const std::string& name)
{
    return std::string(PV_WRAPPERLIB_FIXTURES) + "/" + name;
}

// A folder of its own under the build tree for files a test writes.
inline std::string ScratchFolder()
{
    const std::string folder = std::string(PV_TEST_BINARY_DIR) + "/scratch";
    boost::filesystem::create_directories(folder);
    return folder;
}

inline std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = ScratchFolder() + "/" + name;
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

} // namespace PvTest
