#pragma once
// Helpers shared by the wrapperlib tests: a log view that keeps every line, and
// writing of generated fixture files into the test's own folder.
#include "CLog.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace PvTest {

class LogCapture : public CLog::Output {
  public:
    LogCapture() { CLog::GetInstance().SetOutput(this); }
    ~LogCapture() override { CLog::GetInstance().SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string all;
        for (const auto& line : mLines)
            all += line;
        return all;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

  private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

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
