#include "PathTools.h"
#include "ResTestSupport.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include <unistd.h>

using namespace Norvane;
namespace fs = boost::filesystem;

namespace {

// The product data root is read once, when the singleton is made: make sure it
// never points at the real per-user folder, also when the binary runs outside CTest.
const bool kProgramDataSet = [] {
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    if (!root || !*root)
        ::setenv("POLYVAULT_PROGRAMDATA", PV_TEST_BINARY_DIR "/testdata/basictools_tests/programdata", 1);
    return true;
}();

std::string WithSlash(const fs::path& p)
{
    return p.string() + "/";
}

// Removes the files a test put into shared folders (build tree, data root).
struct FileCleaner {
    std::vector<std::string> files;
    ~FileCleaner()
    {
        boost::system::error_code ec;
        for (const std::string& f : files)
            fs::remove(f, ec);
    }
    void Put(const std::string& path)
    {
        ResTest::WriteFile(path, "probe");
        files.push_back(path);
    }
};

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(kProgramDataSet);
        Resources::GetInstance().SetResourcesFolder("");
    }
    void TearDown() override
    {
        Resources::GetInstance().SetResourcesFolder("");
        ResTest::ResetLogCategories();
    }
};

} // namespace

TEST_F(ResourcesTest, SearchFoldersFollowTheModuleAndTheDataRoot)
{
    Resources& resources = Resources::GetInstance();
    const fs::path module = fs::canonical("/proc/self/exe");
    EXPECT_EQ(GetDyLibFullPath(), module.string());
    EXPECT_EQ(resources.GetProductName(), "basictools_tests");

    std::string root = std::getenv("POLYVAULT_PROGRAMDATA");
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    EXPECT_EQ(resources.GetProgramDataFolder(), root);

    const fs::path m = module.parent_path();
    const fs::path p = m.parent_path();
    const fs::path g = p.parent_path();
    const std::string product = root + "/Norvane/basictools_tests/";
    const std::vector<std::string> expected = {
        WithSlash(m),
        WithSlash(m) + "resources/",
        WithSlash(p) + "resources/",
        WithSlash(p),
        "",
        WithSlash(g) + "data/resources/",
        product,
        product + "/resources/",
    };
    EXPECT_EQ(resources.GetSearchFolders(), expected);
    // Built once: asking again leaves the list as it is.
    EXPECT_TRUE(resources.BuildSearchFolders());
    EXPECT_EQ(resources.GetSearchFolders(), expected);
    EXPECT_EQ(resources.GetProductDataFolder(), product);
}

TEST_F(ResourcesTest, SetResourcesFolderEndsWithOneSeparator)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/data/res", "/data/res/"},
        {"/data/res/", "/data/res/"},
        {"\\data\\res\\", "/data/res/"}, // content data written with backslashes
        {"", ""},
    };
    Resources& resources = Resources::GetInstance();
    for (const auto& c : cases) {
        resources.SetResourcesFolder(c.in);
        EXPECT_EQ(resources.GetResourcesFolder(), c.out) << c.in;
    }
}

TEST_F(ResourcesTest, EmptyResourcesFolderIsReported)
{
    ResTest::LogCapture log;
    EXPECT_EQ(Resources::GetInstance().GetResourcesFolder(), "");
    EXPECT_EQ(log.Messages("Resources Folder"), std::vector<std::string>{"Resources Folder not yet defined"});
}

// Puts the same file into ever earlier candidates and checks that each one wins
// over the ones tried after it.
TEST_F(ResourcesTest, FindFileFollowsTheSearchOrder)
{
    Resources& resources = Resources::GetInstance();
    const std::vector<std::string>& folders = resources.GetSearchFolders();
    ASSERT_EQ(folders.size(), 8u);
    const bool verbose = ResTest::SetCategoriesToDebug({"description"});

    ResTest::TempDir tmp;
    fs::create_directories(tmp / "cwd");
    fs::create_directories(tmp / "res");
    ResTest::CurrentDirGuard cwd(tmp / "cwd");
    resources.SetResourcesFolder(tmp / "res");
    const std::string resFolder = (tmp / "res") + "/";
    const std::string name = "pv-probe-" + std::to_string(::getpid()) + ".txt";

    ResTest::LogCapture log;
    std::string folder = "unchanged";
    EXPECT_FALSE(resources.FindFile(name, folder, true));
    EXPECT_EQ(folder, "unchanged");
    std::string tried;
    for (const std::string& f : folders)
        tried += f + name + "\n";
    // The resources-folder candidate is not in the list of tried paths.
    EXPECT_EQ(log.Messages("[CONF] File not found on "), std::vector<std::string>{"[CONF] File not found on " + tried});

    log.Clear();
    EXPECT_FALSE(resources.FindFile(name, folder, false));
    if (!verbose) {
        // Info level: under the default threshold.
        EXPECT_TRUE(log.Messages("[CONF] File not found on ").empty());
    }

    const struct {
        std::string folder; // where the file is put (and then expected)
        const char* what;
    } steps[] = {
        {folders[7], "data root resources"},
        {folders[6], "data root product folder"},
        {"", "current folder"},
        {folders[3], "module's parent"},
        {folders[0], "module folder"},
        {resFolder, "resources folder"},
    };
    FileCleaner files;
    for (const auto& step : steps) {
        files.Put((step.folder.empty() ? (tmp / "cwd") + "/" : step.folder) + name);
        log.Clear();
        folder = "unchanged";
        EXPECT_TRUE(resources.FindFile(name, folder, true)) << step.what;
        EXPECT_EQ(folder, step.folder) << step.what;
        if (verbose) {
            EXPECT_EQ(log.Messages("[CONF] File found on "),
                      std::vector<std::string>{"[CONF] File found on " + step.folder + name})
                << step.what;
        }
    }
}

// Code is searched only where the bundle lies: a library in the working
// folder or under the data folder the product writes is never found.
TEST_F(ResourcesTest, LibrariesAreFoundOnlyInTheBundleFolders)
{
    Resources& resources = Resources::GetInstance();
    const std::vector<std::string>& folders = resources.GetSearchFolders();
    ResTest::TempDir tmp;
    fs::create_directories(tmp / "cwd");
    ResTest::CurrentDirGuard cwd(tmp / "cwd");
    const std::string name = "pv-lib-probe-" + std::to_string(::getpid()) + ".so";
    FileCleaner files;
    files.Put((tmp / "cwd") + "/" + name);
    files.Put(folders[6] + name);
    files.Put(folders[7] + name);
    std::string folder = "unchanged";
    EXPECT_FALSE(resources.FindLibraryFile(name, folder));
    EXPECT_EQ(folder, "unchanged");
    std::string found;
    EXPECT_TRUE(resources.FindFile(name, found, false)) << "data files are still found there";
    EXPECT_TRUE(resources.IsInUserDataFolder(folders[6] + name));
    EXPECT_FALSE(resources.IsInUserDataFolder(tmp / "cwd"));

    fs::create_directories(tmp / "res");
    resources.SetResourcesFolder(tmp / "res");
    files.Put((tmp / "res") + "/" + name);
    EXPECT_TRUE(resources.FindLibraryFile(name, folder));
    EXPECT_EQ(folder, (tmp / "res") + "/");
    // A resources folder inside the data folder does not count as the bundle.
    resources.SetResourcesFolder(folders[6]);
    EXPECT_FALSE(resources.FindLibraryFile(name, folder));
}

TEST_F(ResourcesTest, CurrentFolderComesBeforeTheSearchFolders)
{
    Resources& resources = Resources::GetInstance();
    const std::vector<std::string>& folders = resources.GetSearchFolders();
    const bool verbose = ResTest::SetCategoriesToDebug({"description"});
    ResTest::TempDir tmp;
    ResTest::CurrentDirGuard cwd(tmp.Str());
    const std::string name = "pv-probe-cwd-" + std::to_string(::getpid()) + ".txt";
    FileCleaner files;
    files.Put(folders[0] + name);
    files.Put(tmp / name);

    ResTest::LogCapture log;
    std::string folder = "unchanged";
    EXPECT_TRUE(resources.FindFile(name, folder, true));
    EXPECT_EQ(folder, "");
    if (verbose) {
        EXPECT_EQ(log.Messages("[CONF] File found on "), std::vector<std::string>{"[CONF] File found on " + name});
    }
}

TEST_F(ResourcesTest, FindsFolders)
{
    ResTest::TempDir tmp;
    fs::create_directories(tmp / "skins/main");
    Resources::GetInstance().SetResourcesFolder(tmp.Str());
    std::string folder;
    EXPECT_TRUE(Resources::GetInstance().FindFile("skins/main", folder, true));
    EXPECT_EQ(folder, tmp.Str() + "/");
}

// The first searches of a process may come from several threads at once; all
// of them must see the one complete list. Runs in a fresh process so that the
// list is really built here.
TEST(ResourcesDeathTest, ConcurrentFirstSearchesShareOneList)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kThreads = 8;
            ResTest::TempDir tmp;
            ResTest::WriteFile(tmp / "probe.txt", "x");
            Resources::GetInstance().SetResourcesFolder(tmp.Str());
            std::barrier start(kThreads);
            std::vector<std::string> found(kThreads, "none");
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    std::string missing;
                    Resources::GetInstance().FindFile("pv-nowhere.txt", missing, false);
                    Resources::GetInstance().FindFile("probe.txt", found[i], false);
                });
            for (std::thread& t : threads)
                t.join();
            bool ok = Resources::GetInstance().GetSearchFolders().size() == 8;
            for (const std::string& f : found)
                ok = ok && f == tmp.Str() + "/";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Folders added to the search list come after the built list, once each; the
// process runs apart so that the singleton's list stays as other tests expect.
TEST(ResourcesDeathTest, AddedFoldersAreSearchedAfterTheListOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Resources& resources = Resources::GetInstance();
            resources.SetResourcesFolder("");
            ResTest::TempDir tmp;
            const std::string name = "pv-added-" + std::to_string(::getpid()) + ".txt";
            ResTest::WriteFile(tmp / ("b/" + name), "x");
            const size_t built = resources.GetSearchFolders().size();
            std::string folder = "unchanged";
            bool ok = !resources.FindFile(name, folder, false);
            resources.AddNewResourcesPath(tmp / "a");
            resources.AddNewResourcesPath(tmp / "b/");
            resources.AddNewResourcesPath(tmp / "b");
            resources.AddNewResourcesPath(resources.GetSearchFolders()[0]);
            const std::vector<std::string> folders = resources.GetSearchFolders();
            ok = ok && folders.size() == built + 2 && folders[built] == (tmp / "a") + "/" &&
                 folders[built + 1] == (tmp / "b") + "/";
            ok = ok && resources.FindFile(name, folder, false) && folder == (tmp / "b") + "/";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A folder put in front is searched first, moves to the front again when it is
// added once more, and becomes the resources folder.
TEST(ResourcesDeathTest, FrontFoldersAreSearchedFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Resources& resources = Resources::GetInstance();
            resources.SetResourcesFolder("");
            ResTest::TempDir tmp;
            const std::string name = "pv-front-" + std::to_string(::getpid()) + ".txt";
            ResTest::WriteFile(tmp / ("a/" + name), "a");
            ResTest::WriteFile(tmp / ("b/" + name), "b");
            const size_t built = resources.GetSearchFolders().size();
            using P = Resources::PathPlacement;
            resources.AddNewResourcesPath(tmp / "b"); // appended first
            resources.AddNewResourcesPath(tmp / "a", P::kFront);
            resources.AddNewResourcesPath(tmp / "b", P::kFront);
            resources.AddNewResourcesPath(tmp / "a/", P::kFront);
            const std::vector<std::string> folders = resources.GetSearchFolders();
            const std::string a = (tmp / "a") + "/";
            const std::string b = (tmp / "b") + "/";
            bool ok = folders.size() == built + 2 && folders[0] == a && folders[1] == b;
            ok = ok && resources.GetResourcesFolder() == a;
            std::string folder;
            ok = ok && resources.FindFile(name, folder, false) && folder == a;
            // Appending a folder that is already in front changes nothing.
            resources.AddNewResourcesPath(tmp / "a");
            ok = ok && resources.GetSearchFolders().size() == built + 2;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
