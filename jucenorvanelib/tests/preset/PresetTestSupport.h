/*
 * Builds the byte strings preset tests need and moves them to and from disk. The archive builder
 * returns itself from its calls, so tokens appear in call order with a space between them; the
 * file helpers use binary mode, so bytes pass unchanged; the index helpers are inverses of each
 * other for four-byte strings.
 */
#pragma once
// Helpers shared by the preset tests: log capture, archive text fixtures and
// per-test folders.
#include "CLog.h"
#include "LogCapture.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace PresetTest {

using LogCapture = Norvane::Test::LogCapture;

// Builds archive text token by token: numbers, and texts as length, space, bytes.
class ArchiveText {
  public:
    explicit ArchiveText(bool header = true)
    {
        // With the header the text starts as "22 serialization::archive 10"; without it the first
        // token has no space before it.
        if (header)
            S("serialization::archive").N(10);
    }
    ArchiveText& N(long long value)
    {
        Delimit();
        mText += std::to_string(value);
        return *this;
    }
    ArchiveText& U(unsigned long long value)
    {
        Delimit();
        mText += std::to_string(value);
        return *this;
    }
    // Takes the number already spelled out, so the caller decides its exact digits.
    ArchiveText& F(const char* floatText)
    {
        Delimit();
        mText += floatText;
        return *this;
    }
    ArchiveText& S(const std::string& text)
    {
        // The length counts bytes, so the text may itself hold spaces. An empty text gives "0 ",
        // and the next token adds its own space after that.
        N(static_cast<long long>(text.size()));
        mText += ' ';
        mText += text;
        return *this;
    }
    std::string Str() const { return mText + "\n"; }

  private:
    void Delimit()
    {
        if (!mText.empty())
            mText += ' ';
    }
    std::string mText;
};

inline std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // An ofstream creates the file but not the folders above it.
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// An empty folder for the running test under the test binary folder.
inline std::string FreshTestFolder()
{
    // Null unless a test is running, so call this from a test or its fixture.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder =
        std::string(PV_TEST_BINARY_DIR) + "/testdata/preset/" + info->test_suite_name() + "_" + info->name();
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    return folder;
}

// Little-endian 4-byte form of a hardware-control index.
inline std::string HwIndexBytes(int32_t index)
{
    // Shifting the unsigned form keeps negative indices exact: -2 becomes FE FF FF FF.
    const auto raw = static_cast<uint32_t>(index);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
    return bytes;
}

inline int32_t HwIndexOf(const std::string& bytes)
{
    uint32_t raw = 0;
    // Missing high bytes count as zero and bytes past the fourth are ignored: 01 02 gives 513. The
    // unsigned char cast stops a byte such as FE from spreading its sign into the higher ones.
    for (int i = 0; i < 4 && i < static_cast<int>(bytes.size()); ++i)
        raw |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<int32_t>(raw);
}

} // namespace PresetTest
