#pragma once
// Helpers shared by the resource, path, font and platform tests.
#include "CLog.h"
#include "LogCapture.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <cstdlib>

namespace ResTest {

// Sets or clears an environment variable for the scope, then restores it.
class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard()
    {
        if (mOld)
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::string mName;
    std::optional<std::string> mOld;
};

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
  public:
    TempDir()
    {
        mPath = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-res-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(mPath);
    }
    ~TempDir()
    {
        boost::system::error_code ec;
        boost::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Str() const { return mPath.string(); }
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

  private:
    boost::filesystem::path mPath;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using LogCapture = Norvane::Test::LogCapture;

// Puts the given categories at "debug" through a configuration file. False
// when the logger in this build does not apply configuration files; callers
// then skip their checks of low-level records.
inline bool SetCategoriesToDebug(const std::vector<std::string>& categories)
{
    TempDir dir;
    std::string text;
    for (const std::string& category : categories)
        text += category + " debug\n";
    WriteFile(dir / "log.conf", text);
    CLog::GetInstance().LoadConfFile(dir / "log.conf", "");
    const auto thresholds = CLog::GetInstance().GetThresholds();
    for (const std::string& category : categories) {
        const auto it = thresholds.find(category);
        if (it == thresholds.end() || it->second != kLogDebug)
            return false;
    }
    return true;
}

// Back to the defaults (every category at "warning").
inline void ResetLogCategories()
{
    TempDir dir;
    WriteFile(dir / "log.conf", "");
    CLog::GetInstance().LoadConfFile(dir / "log.conf", "");
}

// Changes the current folder for the scope.
class CurrentDirGuard {
  public:
    explicit CurrentDirGuard(const std::string& folder) : mOld(boost::filesystem::current_path())
    {
        boost::filesystem::current_path(folder);
    }
    ~CurrentDirGuard()
    {
        boost::system::error_code ec;
        boost::filesystem::current_path(mOld, ec);
    }

  private:
    boost::filesystem::path mOld;
};

} // namespace ResTest
