#pragma once
// A log output view for tests: registers itself on the logger while it lives
// and keeps every line it is handed; safe to write from any thread.
#include "CLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace Norvane::Test {

class LogCapture : public CLog::Output {
public:
    LogCapture() { CLog::GetInstance().SetOutput(this); }
    ~LogCapture() override { CLog::GetInstance().SetOutput(nullptr); }

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    bool Contains(const std::string& text) const { return Count(text) > 0; }

    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<size_t>(std::count_if(mLines.begin(), mLines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string all;
        for (const std::string& line : mLines)
            all += line;
        return all;
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

    // Message parts (after the line header) of the lines that start with prefix.
    std::vector<std::string> Messages(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const std::string& line : mLines) {
            const size_t pos = line.find(" | " + prefix);
            if (pos == std::string::npos)
                continue;
            std::string message = line.substr(pos + 3);
            if (!message.empty() && message.back() == '\n')
                message.pop_back();
            found.push_back(message);
        }
        return found;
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

} // namespace Norvane::Test
