// Archives exchanged with the standard zip and unzip tools.
#include "CException.h"
#include "ZipFile.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using namespace ZipTest;
using Norvane::zip::ZipFile;

namespace {

// status is the exit code of the command, or -1 when it could not be started or did not exit
// normally.
struct Result {
    int status = -1;
    std::string output;
};

// Runs the command through the shell and waits for it. The appended redirection puts error
// messages into the output, so a failed check can print them; in a chain with && or | it applies
// to the last command only.
Result RunCommand(const std::string& command)
{
    Result result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t n = 0;
    // Reading up to the end before pclose keeps the command from blocking on a full pipe or being
    // stopped by a closed one.
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code; a command ended by a signal has no exit
    // code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes keep spaces and $ literal in the shell. The path itself must not contain a single
// quote.
std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// googletest builds a new fixture for each test, so every test has its own scratch folder. A fatal
// failure in SetUp skips the test body, so a missing tool is reported once by name and not as a
// series of odd command errors.
class ZipInterop : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (const char* tool : {"zip", "unzip"})
            if (RunCommand(std::string("command -v ") + tool).status != 0)
                FAIL() << tool << " is missing: scripts/install-deps.sh installs it";
    }
    ScratchFolder mScratch;
};

// getline drops the line ends, and a final newline adds no empty line, so the result compares
// directly with a list of names.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(ZipInterop, WrittenArchiveListsAndExtractsWithUnzip)
{
    // The names are not in alphabetical order, so the listing below can show that the order of the
    // calls is kept. A folder part, a space and an empty entry are included as well.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"zeta.txt", "written first\n"},
        {"Bank/Lead pad", "a preset in a pack"},
        {"alpha.bin", AllByteValues(16)},
        {"empty", ""},
    };
    ZipFile zip;
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(Add(zip, name, bytes));
    const fs::path archive = mScratch / "written.zip";
    ASSERT_TRUE(Norvane::zip::WriteToFile(archive, zip));

    // -Z1 prints bare names, one per line, in the order of the central directory.
    const Result names = RunCommand("unzip -Z1 " + Quoted(archive));
    ASSERT_EQ(names.status, 0) << names.output;
    EXPECT_EQ(Lines(names.output), (std::vector<std::string>{"zeta.txt", "Bank/Lead pad", "alpha.bin", "empty"}));

    const Result listing = RunCommand("unzip -l " + Quoted(archive));
    ASSERT_EQ(listing.status, 0) << listing.output;
    EXPECT_NE(listing.output.find("4 files"), std::string::npos) << listing.output;

    // -t reads every entry and checks its CRC without extracting; the exit code is 0 only when all
    // of them match.
    const Result check = RunCommand("unzip -tq " + Quoted(archive));
    EXPECT_EQ(check.status, 0) << check.output;

    const fs::path out = mScratch / "out";
    const Result extract = RunCommand("unzip -q " + Quoted(archive) + " -d " + Quoted(out));
    ASSERT_EQ(extract.status, 0) << extract.output;
    // The archive has no record for the folder "Bank" itself; unzip creates it from the entry
    // name.
    for (const auto& [name, bytes] : entries)
        EXPECT_EQ(ReadFile(out / name), bytes) << name;
}

TEST_F(ZipInterop, StoredArchiveOfZipIsReadAndWrittenBackSound)
{
    const fs::path source = mScratch / "source";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", "line one\r\nline two\n"},
        {"sub/b.bin", AllByteValues(40)},
        {"empty.dat", ""},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(source / name, bytes);
    const fs::path archive = mScratch / "stored.zip";
    // The cd makes the entry names relative to the source folder, and -0 stores without
    // compression, the one method Read accepts. The files are named in the order that the
    // directory is expected to have.
    const Result made =
        RunCommand("cd " + Quoted(source) + " && zip -0 -q " + Quoted(archive) + " a.txt sub/b.bin empty.dat");
    ASSERT_EQ(made.status, 0) << made.output;

    // zip writes extra fields into its local headers, so the bytes start past them.
    std::ifstream in(archive.string(), std::ios_base::binary);
    ZipFile zip;
    ASSERT_NO_THROW(zip.Read(in));
    ASSERT_EQ(zip.mDirectory.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(zip.mDirectory[i].mFileName, files[i].first);
        EXPECT_EQ(zip.mData.at(files[i].first), files[i].second);
    }

    // Written again (without local extra fields) it still tests sound.
    const fs::path again = mScratch / "again.zip";
    ASSERT_TRUE(Norvane::zip::WriteToFile(again, zip));
    const Result check = RunCommand("unzip -tq " + Quoted(again));
    EXPECT_EQ(check.status, 0) << check.output;
    std::ifstream reread(again.string(), std::ios_base::binary);
    // The temporary ZipFile lives until the end of the full expression, long enough for the
    // comparison.
    EXPECT_EQ(ZipFile().Read(reread).mData, zip.mData);
}

TEST_F(ZipInterop, CompressedArchiveIsRefused)
{
    const fs::path source = mScratch / "source";
    std::string text;
    // zip falls back to storing when deflating saves nothing. 200 repeats of 31 characters, 6,200
    // bytes, shrink well and so bring out method 8.
    for (int i = 0; i < 200; ++i)
        text += "the same words again and again ";
    WriteFile(source / "words.txt", text);
    const fs::path archive = mScratch / "deflated.zip";
    const Result made = RunCommand("cd " + Quoted(source) + " && zip -q " + Quoted(archive) + " words.txt");
    ASSERT_EQ(made.status, 0) << made.output;

    std::ifstream in(archive.string(), std::ios_base::binary);
    ZipFile zip;
    try {
        zip.Read(in);
        ADD_FAILURE() << "no exception";
    } catch (const Norvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("compressed with method 8"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(zip.mData.empty());
}

TEST_F(ZipInterop, Zip64ArchiveOfAPipeIsRefusedAsSuchAndAStoredOneWrittenToAPipeIsRead)
{
    const fs::path source = mScratch / "source";
    WriteFile(source / "f.txt", "abc");
    const fs::path piped = mScratch / "piped.zip";
    // Input of unknown size: zip writes ZIP64 records.
    Result made = RunCommand("printf 'from a pipe' | zip -0 -q " + Quoted(piped) + " -");
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream in(piped.string(), std::ios_base::binary);
    ZipFile zip;
    try {
        // Storing with -0 rules out the compression method as the reason for the refusal.
        zip.Read(in);
        ADD_FAILURE() << "no exception";
    } catch (const Norvane::CException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ZIP64 archives are not supported", 0), 0u) << e.what();
    }
    EXPECT_TRUE(zip.mData.empty());

    const fs::path written = mScratch / "stdout.zip";
    // The "-" in place of an archive name sends the archive to standard output, which the shell
    // directs into the file.
    made = RunCommand("cd " + Quoted(source) + " && zip -0 -q - f.txt > " + Quoted(written));
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream again(written.string(), std::ios_base::binary);
    // The same ZipFile is used again after the refused Read. The exact comparison below would fail
    // if that attempt had left an entry behind.
    ASSERT_NO_THROW(zip.Read(again));
    EXPECT_EQ(zip.mData, (std::map<std::string, std::string>{{"f.txt", "abc"}}));
}
