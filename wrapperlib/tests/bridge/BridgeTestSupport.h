#pragma once
// GoogleTest side of the bridge tests: the log capture with the bridge's
// categories opened.
#include "BridgeHost.h"
#include "CLog.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace BridgeTests {

// Every line the logger emits while it lives, with the bridge's categories
// opened down to "debug" (the per-packet notices of "midi" and "parameters"
// at "info").
class LogCapture : public Norvane::Test::LogCapture {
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
    }

    bool Has(const std::string& text) const { return Contains(text); }
    // A line with the category, the level and the text.
    bool Has(const std::string& category, const std::string& level, const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos && line.find(" " + category + " ") != std::string::npos &&
                line.find("| " + level + " ") != std::string::npos)
                return true;
        return false;
    }
};

} // namespace BridgeTests
