/*
 * Checks that names from an archive cannot place files outside a chosen folder. The tests go from
 * the pure text check, through resolving against real folders and symbolic links, to writing
 * entries of an archive that was serialized and read back. Each works in its own scratch folder,
 * where a sibling folder or a link target shows whether something got out. The last one covers the
 * rule for files that exist already.
 */
#include "ZipFile.h"
#include "ZipPaths.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

using namespace ZipTest;
using Norvane::zip::IsConfinedPath;
using Norvane::zip::ResolveInFolder;
using Norvane::zip::WriteFileInFolder;

TEST(ZipPaths, ConfinedPaths)
{
    // Near misses that must pass: "..." and "name..with.dots" are ordinary names, since only a
    // part that is exactly ".." climbs, and "ab:c" has two letters before the colon, so it is no
    // drive prefix.
    const std::string inside[] = {"a", "pack/preset", "Samples\\kick.wav", "a/./b", "name..with.dots", "...", "ab:c"};
    // "a/.." is refused although it climbs no higher than the folder itself. The NUL case needs
    // its length of 3; without it the string would end as "a", a confined path.
    const std::string outside[] = {"",     "..",    "../x", "a/../../x", "a/..",  "..\\x",
                                   "/abs", "\\abs", "C:x",  "c:/x",      "Z:\\x", std::string("a\0b", 3)};
    for (const std::string& path : inside)
        EXPECT_TRUE(IsConfinedPath(path)) << path;
    for (const std::string& path : outside)
        EXPECT_FALSE(IsConfinedPath(path)) << path;
}

TEST(ZipPaths, ResolveStaysInsideTheFolder)
{
    ScratchFolder scratch;
    const fs::path folder = scratch / "target";
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    // Lies inside the folder by name but leads to its sibling, so only a check that follows links
    // can refuse "link/x".
    fs::create_directory_symlink(elsewhere, folder / "link");

    // "sub" does not exist: a missing tail is accepted. Links in the folder are followed too, so
    // comparing with `folder` as written presumes a scratch path without links.
    EXPECT_EQ(ResolveInFolder(folder, "sub/file.wav"), folder / "sub" / "file.wav");
    EXPECT_EQ(ResolveInFolder(folder, "sub\\file.wav"), folder / "sub" / "file.wav");
    EXPECT_EQ(ResolveInFolder(folder, folder / "sub" / "x"), folder / "sub" / "x");

    // The absolute path with ".." starts with the folder's own text, which a plain prefix
    // comparison would accept. "." and the folder itself fail because the result must lie strictly
    // below the folder.
    const fs::path refused[] = {
        "../elsewhere/x",
        folder / ".." / "elsewhere" / "x",
        elsewhere / "x",
        "link/x",
        folder / "link" / "x",
        ".",
        folder,
        "/",
    };
    for (const fs::path& path : refused)
        EXPECT_TRUE(ResolveInFolder(folder, path).empty()) << path;
}

TEST(ZipPaths, EntriesWithTraversalNamesAreNotExtracted)
{
    ScratchFolder scratch;
    const fs::path folder = scratch / "target";
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, folder / "link");

    // Names as a hostile archive would carry them; the reader keeps them as bytes.
    Norvane::zip::ZipFile hostile;
    // One name per way out: parent folder, absolute path, drive prefix, backslash as separator and
    // a link; the last name is harmless and must still be written.
    const std::string names[] = {"../evil.txt",           (elsewhere / "absolute.txt").string(),
                                 "C:/drive.txt",          "..\\back.txt",
                                 "link/through-link.txt", "ok/file.txt"};
    for (const std::string& name : names)
        ASSERT_TRUE(Add(hostile, name, "payload of " + name));
    const Norvane::zip::ZipFile read = FromBytes(ToBytes(hostile));

    LogCapture log;
    std::vector<std::string> written;
    // A refused entry does not stop the loop, so one bad name does not keep the others from being
    // extracted.
    for (const auto& [name, bytes] : read.mData)
        if (WriteFileInFolder(folder, name, bytes))
            written.push_back(name);
    EXPECT_EQ(written, std::vector<std::string>{"ok/file.txt"});
    EXPECT_EQ(ReadFile(folder / "ok" / "file.txt"), "payload of ok/file.txt");
    EXPECT_TRUE(log.Contains("does not stay inside"));

    // Catches both the absolute name and the one through the link, as both would end up in this
    // folder.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(fs::exists(scratch / "evil.txt"));
    EXPECT_FALSE(fs::exists(scratch / "back.txt"));
}

TEST(ZipPaths, ExistingFilesAreNotOverwrittenSilently)
{
    ScratchFolder scratch;
    const fs::path folder = scratch.Path();
    ASSERT_TRUE(WriteFileInFolder(folder, "Samples/kick.wav", "first"));

    LogCapture log;
    // Without the fourth argument replaceExisting is false.
    EXPECT_FALSE(WriteFileInFolder(folder, "Samples/kick.wav", "second"));
    EXPECT_TRUE(log.Contains("exists already and is not overwritten"));
    EXPECT_EQ(ReadFile(folder / "Samples" / "kick.wav"), "first");

    // A dangling link is not followed either.
    fs::create_symlink(scratch / "nowhere", folder / "Samples" / "dangling.wav");
    // fs::exists follows links and reports a dangling one as missing, so an existence check of
    // that kind would let the write create "nowhere" through the link.
    EXPECT_FALSE(WriteFileInFolder(folder, "Samples/dangling.wav", "x"));
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));

    EXPECT_TRUE(WriteFileInFolder(folder, "Samples/kick.wav", "second", true));
    EXPECT_EQ(ReadFile(folder / "Samples" / "kick.wav"), "second");
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder / "Samples"))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    // Neither the refused writes nor the replacement left a temporary file beside the two expected
    // names.
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.wav", "kick.wav"}));
}
