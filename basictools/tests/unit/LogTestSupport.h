#pragma once
// Helpers shared by the logger tests: standard-output capture, a recording
// view and per-test temporary folders.
#include "CLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace LogTestSupport {

// Swaps std::cout's buffer for a string buffer for the object's lifetime.
class CoutCapture {
  public:
    CoutCapture() : mSaved(std::cout.rdbuf(mStream.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(mSaved); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return mStream.str(); }
    std::streambuf* Buffer() { return mStream.rdbuf(); }

  private:
    std::ostringstream mStream;
    std::streambuf* mSaved;
};

class RecordingView : public CLog::Output {
  public:
    void Write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A fresh, empty folder named after the running test.
inline std::filesystem::path TestFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path folder = std::filesystem::path(PV_TEST_BINARY_DIR) / "logtests" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path.string();
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace LogTestSupport
