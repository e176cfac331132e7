#pragma once
// Helpers shared by the ziptool tests: log capture, scratch folders, raw bytes.
#include "CLog.h"
#include "LogCapture.h"
#include "ZipFile.h"

#include <boost/filesystem.hpp>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace ZipTest {

namespace fs = boost::filesystem;

using LogCapture = Norvane::Test::LogCapture;

// A fresh folder under the build tree, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder()
    {
        mPath = fs::path(PV_TEST_BINARY_DIR) / "ziptool_scratch" / fs::unique_path("%%%%-%%%%-%%%%");
        fs::create_directories(mPath);
        mPath = fs::canonical(mPath);
    }
    ~ScratchFolder()
    {
        boost::system::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const fs::path& Path() const { return mPath; }
    fs::path operator/(const std::string& name) const { return mPath / name; }

  private:
    fs::path mPath;
};

inline uint16_t Get16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

inline uint32_t Get32(const std::string& s, size_t at)
{
    return static_cast<uint32_t>(Get16(s, at)) | (static_cast<uint32_t>(Get16(s, at + 2)) << 16);
}

inline void Set16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

inline void Set32(std::string& s, size_t at, uint32_t v)
{
    Set16(s, at, static_cast<uint16_t>(v & 0xFFFF));
    Set16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

inline bool Add(Norvane::zip::ZipFile& zip, const std::string& name, const std::string& bytes)
{
    std::stringstream stream(bytes);
    return zip.AddFile(name, stream);
}

inline std::string ToBytes(const Norvane::zip::ZipFile& zip)
{
    std::ostringstream out;
    Norvane::zip::Write(out, zip);
    return out.str();
}

inline Norvane::zip::ZipFile FromBytes(const std::string& bytes)
{
    std::istringstream in(bytes);
    Norvane::zip::ZipFile zip;
    zip.Read(in);
    return zip;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios_base::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path.string(), std::ios_base::binary | std::ios_base::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every byte value, so that no newline or NUL translation goes unnoticed.
inline std::string AllByteValues(int repeat)
{
    std::string bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<char>(b));
    return bytes;
}

} // namespace ZipTest
