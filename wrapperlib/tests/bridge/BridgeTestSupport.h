#pragma once
// GoogleTest side of the bridge tests: log capture and the allocation counter.
#include "BridgeHost.h"
#include "CLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace BridgeTests {

// Every line the logger emits while it lives, with the bridge's categories
// opened down to "debug" (except the per-packet notices, at "info").
class LogCapture : public CLog::Output {
public:
    LogCapture()
    {
        const std::string conf = std::string(PV_TEST_BINARY_DIR) + "/bridge_tests_log.conf";
        {
            std::ofstream file(conf);
            for (const char* category : {"process", "internal", "init", "state", "message", "param", "exit"})
                file << category << " debug\n";
            file << "midi info\nparameters info\n";
        }
        CLog::GetInstance().LoadConfFile(conf, "");
        CLog::GetInstance().SetOutput(this);
    }
    ~LogCapture() override { CLog::GetInstance().SetOutput(nullptr); }

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
    // A line with the category, the level and the text.
    bool Has(const std::string& category, const std::string& level, const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos && line.find(" " + category + " ") != std::string::npos &&
                line.find("| " + level + " ") != std::string::npos)
                return true;
        return false;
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

} // namespace BridgeTests
