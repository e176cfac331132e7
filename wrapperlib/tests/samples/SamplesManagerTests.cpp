/*
 * Runs SamplesManager on real files in a temporary folder of each test, with the map in
 * FakeSamplesHost as the host's parameter data. A test puts a serialized record, indexer or engine
 * path into that map, tells the manager through OnPresetChanged or OnParamChanged, and reads the
 * outcome from the map, from GetSample or from a listener. Records name a file by an indexer, an
 * entry in it and a path relative to that entry, and much of the checking is about turning such a
 * record into a full path and back. The export and import tests need no manager object: they pass
 * a preset's named values through static functions.
 */
#include "actions/SamplesManager.h"

#include "FakeSamplesHost.h"
#include "LogCapture.h"
#include "Resources.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace fs = boost::filesystem;
using namespace Norvane::WrapperLib;

namespace {

// Parameter ids, used as keys into the fake host's data. They are not the indexer ids kept in
// records: the indexer stored under 100 has id 0, the one under 101 has id 1.
constexpr uint32_t kIndexer0 = 100, kIndexer1 = 101, kSample = 200, kPath = 300;

using FakeHost = Norvane::Test::FakeSamplesHost;

void WriteFile(const fs::path& p, const std::string& content)
{
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the caller goes on.
    std::ofstream(p.string(), std::ios::binary) << content;
}

// A file that cannot be opened gives the same empty text as an empty file.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p.string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SamplesManagerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Links in the temporary directory's path are resolved first, so that paths the tests
        // build by joining strings agree with resolved ones. Only the existing parent can go
        // through canonical; the unique folder is not there yet.
        mRoot = fs::canonical(fs::temp_directory_path()) / fs::unique_path("pv-samples-%%%%%%%%");
        mUser = (mRoot / "user").string();
        mFactory = (mRoot / "factory").string();
        fs::create_directories(mUser);
        fs::create_directories(mFactory);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    // The manager keeps working on mHost, so data a test puts there before or after this call is
    // what it sees. Call it after SetUp has filled in mUser and mFactory.
    std::unique_ptr<SamplesManager> Make(std::vector<uint32_t> indexers = {kIndexer0})
    {
        return std::make_unique<SamplesManager>(&mHost, indexers, std::vector<uint32_t>{kSample},
                                                std::vector<uint32_t>{kPath}, mUser, mFactory);
    }
    // Writes the record straight into the host's data without telling the manager. For the
    // engine's path to follow, the test must call OnPresetChanged or OnParamChanged afterwards.
    void SetRecord(const std::string& path, int32_t indexer, int32_t index)
    {
        AudioSample sample;
        sample.SetPath(path);
        sample.mIndexerId = indexer;
        sample.mPathIndex = index;
        mHost.mData[kSample] = SerializeAudioSample(sample);
    }
    std::string ProcessorPath() const
    {
        const auto found = mHost.mData.find(kPath);
        // Going through c_str cuts the data at its first zero, so a terminated path and one padded
        // to a fixed size compare equal. A path that was never written reads as empty.
        return found == mHost.mData.end() ? std::string() : std::string(found->second.c_str());
    }
    // The static export and import functions find a preset's values by name instead of id; the
    // tests store the sample record under "smp".
    SampleParameterNames Names() const { return {{"idx"}, {"smp"}, {"proc"}, mUser, mFactory}; }

    FakeHost mHost;
    fs::path mRoot;
    std::string mUser, mFactory;
};

// Keeps the last notification only. mStatus starts at 99, so a callback that never came is not
// taken for status 0.
struct Recorder : SamplesManager::IListener {
    void OnSampleChanged(uint32_t id, uint32_t status, const std::string& path) override
    {
        mId = id;
        mStatus = status;
        mPath = path;
    }
    uint32_t mId = 0, mStatus = 99;
    std::string mPath;
};

} // namespace

TEST_F(SamplesManagerTest, PresetSampleIsFoundInUserOrFactoryFolderAndMissingOneReported)
{
    WriteFile(fs::path(mUser) / "Kit/kick.wav", "user");
    WriteFile(fs::path(mFactory) / "Bass/sub.wav", "factory");
    auto manager = Make();
    Recorder recorder;
    // The set holds a plain pointer, and the recorder is destroyed before the manager because it
    // is declared later. It therefore has to be erased before the scope ends.
    manager->mListeners.insert(&recorder);

    // A preset from another machine: entry 0 of the root is replaced by the local folder.
    FilePathIndexer foreign(0, 16);
    int32_t index = -1;
    // The last argument is the entry of the parent indexer that the path lies below; the root has
    // no parent, hence -1.
    foreign.AddPath("/elsewhere/Samples", index, -1);
    const std::string foreignBytes = foreign.Serialize();
    mHost.mData[kIndexer0] = foreignBytes;

    SetRecord("Kit/kick.wav", 0, 0);
    // The record says indexer 0, entry 0, path Kit/kick.wav. With entry 0 now the local user
    // folder, this gives mUser/Kit/kick.wav and not a path under /elsewhere/Samples.
    manager->OnPresetChanged();
    EXPECT_EQ(recorder.mStatus, kSampleSuccess);
    EXPECT_EQ(recorder.mPath, mUser + "/Kit/kick.wav");
    EXPECT_EQ(ProcessorPath(), mUser + "/Kit/kick.wav");

    // A factory file loaded by the user is stored relative to the factory entry.
    EXPECT_EQ(manager->LoadSampleFile(mFactory + "/Bass/sub.wav", kSample, true), kSampleSuccess);
    const AudioSample stored = manager->GetSample(kSample);
    EXPECT_EQ(stored.GetPath(), "Bass/sub.wav");
    EXPECT_EQ(stored.mIndexerId, 0);
    // Entry 0 of the root indexer is the user folder and entry 1 the factory folder. The record
    // must also lead back to the same file, which the next call checks.
    EXPECT_EQ(stored.mPathIndex, 1);
    std::string path;
    EXPECT_EQ(manager->ResolveSample(stored, path), kSampleSuccess);
    EXPECT_EQ(path, mFactory + "/Bass/sub.wav");

    // This file was never written. The engine's path must become empty, or the engine would keep
    // the earlier sample while the listener is told that the file is missing.
    SetRecord("Kit/snare.wav", 0, 0);
    manager->OnParamChanged(kSample);
    EXPECT_EQ(recorder.mStatus, kSampleFileMissing);
    EXPECT_STREQ(GetSampleStatusText(recorder.mStatus), "File not found on filesystem");
    EXPECT_EQ(ProcessorPath(), "");
    manager->mListeners.erase(&recorder);
}

TEST_F(SamplesManagerTest, ResolveStatuses)
{
    WriteFile(fs::path(mUser) / "KICK.WAV", "x");
    WriteFile(mRoot / "loose.aif", "x");
    auto manager = Make();
    // KICK.WAV exists and is still refused for its name, while Kit does not exist and is reported
    // missing. An absolute path with entry -1 needs no indexer entry, so loose.aif resolves
    // outside both sample folders. Indexer 7 does not exist, and entry 9 is not in indexer 0.
    struct Case {
        std::string path;
        int32_t indexer, index;
        uint32_t status;
    } cases[] = {
        {"", 0, 0, kSampleEmpty},
        {"KICK.WAV", 0, 0, kSampleBadFileName},
        {(mRoot / "loose.aif").string(), 0, -1, kSampleSuccess},
        {"a.wav", 7, 0, kSampleIndexerNotFound},
        {"a.wav", 0, 9, kSamplePathNotInIndexer},
        {"Kit", 0, 0, kSampleFileMissing},
    };
    for (const Case& c : cases) {
        AudioSample sample;
        sample.SetPath(c.path);
        sample.mIndexerId = c.indexer;
        sample.mPathIndex = c.index;
        std::string out;
        EXPECT_EQ(manager->ResolveSample(sample, out), c.status) << c.path;
    }
}

TEST_F(SamplesManagerTest, DeeperIndexerWinsAndPrefixMatchesWholeElements)
{
    WriteFile(fs::path(mUser) / "Kit/kick.wav", "x");
    // This folder's name begins with the user folder's whole name, so comparing paths by
    // characters alone would wrongly place its file inside the user folder.
    WriteFile(fs::path(mUser + "2") / "x.wav", "x");
    auto manager = Make({kIndexer0, kIndexer1});
    // With no data for indexer 1 yet, the root is the only match and the record keeps the Kit
    // folder in its path.
    EXPECT_EQ(manager->LoadSampleFile(mUser + "/Kit/kick.wav", kSample, false), kSampleSuccess);
    EXPECT_EQ(manager->GetSample(kSample).GetPath(), "Kit/kick.wav");

    // Indexer 1 below entry 0 of the root.
    FilePathIndexer child(1, 16);
    child.SetParentId(0);
    int32_t index = -1;
    child.AddPath("Kit", index, 0);
    mHost.mData[kIndexer1] = child.Serialize();
    // Makes the manager take in the new indexer. The same file now matches both the root and Kit
    // below it; the deeper one wins, which shortens the stored path from Kit/kick.wav to kick.wav.
    manager->OnPresetChanged();
    manager->LoadSampleFile(mUser + "/Kit/kick.wav", kSample, false);
    AudioSample sample = manager->GetSample(kSample);
    EXPECT_EQ(sample.GetPath(), "kick.wav");
    EXPECT_EQ(sample.mIndexerId, 1);
    EXPECT_EQ(sample.mPathIndex, 0);

    // <samples>2/x.wav is not inside <samples>.
    manager->LoadSampleFile(mUser + "2/x.wav", kSample, false);
    sample = manager->GetSample(kSample);
    EXPECT_EQ(sample.GetPath(), mUser + "2/x.wav");
    // A file under no indexed folder is stored with its absolute path and entry -1.
    EXPECT_EQ(sample.mPathIndex, -1);
    fs::remove_all(mUser + "2");
}

TEST_F(SamplesManagerTest, ParentCycleInStoredDataIsBounded)
{
    auto manager = Make({kIndexer0, kIndexer1, 102});
    // Indexers 1 and 2 name each other as parent.
    for (int32_t id : {1, 2}) {
        FilePathIndexer child(id, 16);
        // 3 - id gives 2 for indexer 1 and 1 for indexer 2, which closes the loop.
        child.SetParentId(3 - id);
        int32_t index = -1;
        child.AddPath("Kit", index, 0);
        mHost.mData[id == 1 ? kIndexer1 : 102] = child.Serialize();
    }
    manager->OnPresetChanged();
    ASSERT_EQ(manager->FindIndexer(1)->GetParentId(), 2);
    std::string folder;
    // Following parents from indexer 1 never reaches a root, so the walk has to stop by itself and
    // report a bad dependency. The search in IdentifySample and the applying of a record meet the
    // same loop below and must end too.
    EXPECT_EQ(manager->ReconstructPath(*manager->FindIndexer(1), 0, folder), kSampleBadDependency);
    AudioSample sample;
    EXPECT_FALSE(manager->IdentifySample(mRoot.string() + "/nowhere.wav", sample));
    SetRecord("kick.wav", 1, 0);
    std::string path;
    EXPECT_EQ(manager->ApplySample(manager->GetSample(kSample), kSample, true, path), kSampleBadDependency);
}

TEST_F(SamplesManagerTest, TooLongPathsAreRefusedNotCut)
{
    auto manager = Make();
    SetRecord("", 0, 0);
    // 9 + 260 + 4 = 273 characters, more than the 255 a record can hold.
    const std::string longPath = "/outside/" + std::string(260, 'a') + ".wav";
    EXPECT_EQ(manager->LoadSampleFile(longPath, kSample, true), kSamplePathTooLong);
    EXPECT_EQ(ProcessorPath(), "");
    EXPECT_EQ(manager->GetSample(kSample).GetPath(), ""); // no record cut to 255 characters
    const std::string fits = "/outside/kick.wav";
    // No such file was created: loading a path outside the sample folders succeeds without the
    // file being there.
    EXPECT_EQ(manager->LoadSampleFile(fits, kSample, true), kSampleSuccess);
    // The engine's path is stored with its closing zero: 17 characters take 18 bytes.
    ASSERT_EQ(mHost.mData[kPath].size(), fits.size() + 1);
    EXPECT_EQ(mHost.mData[kPath].back(), '\0');
}

TEST_F(SamplesManagerTest, RelativeProcessorPathIsMadeAbsolute)
{
    WriteFile(fs::path(mUser) / "Kit/kick.wav", "x");
    auto manager = Make();
    mHost.mData[kPath] = std::string("Kit/kick.wav");
    // Here the change runs the other way, from the engine's path to the record. The manager finds
    // the relative path in the user folder, fills in the record and writes the absolute path back
    // with its closing zero.
    manager->OnParamChanged(kPath);
    EXPECT_EQ(manager->GetSample(kSample).GetPath(), "Kit/kick.wav");
    EXPECT_EQ(mHost.mData[kPath], mUser + "/Kit/kick.wav" + std::string(1, '\0'));
}

// Presets stored before sample records name a voice's sample only by the
// engine's path: an absolute one, or one the engine finds in the resource
// folders. Whatever reaches the manager (a preset, the engine's echo, the
// resend on connection), that path stays the engine's and is reported.
TEST_F(SamplesManagerTest, AVoiceWithoutARecordKeepsItsEnginePath)
{
    const fs::path resources = mRoot / "res";
    WriteFile(resources / "Samples/Factory/Marimba C4.wav", "marimba");
    WriteFile(mRoot / "loose/kick.wav", "kick");
    Norvane::Resources& search = Norvane::Resources::GetInstance();
    // Resources is one instance for the whole process. The folder is put back at the end, since
    // later tests would otherwise search one that TearDown has deleted.
    const std::string previousResources = search.GetResourcesFolder();
    search.SetResourcesFolder(resources.string());
    const std::string emptyRecord = SerializeAudioSample(AudioSample());

    // shown is the path the listener and ResolveSampleParam give. It differs from enginePath only
    // for a relative file found in the resource folder; the engine's own value stays relative even
    // then. A path that is not found is shown as it was stored.
    struct Case {
        std::string enginePath;
        uint32_t status;
        std::string shown;
    } cases[] = {
        {(mRoot / "loose/kick.wav").string(), kSampleSuccess, (mRoot / "loose/kick.wav").string()},
        {"Samples/Factory/Marimba C4.wav", kSampleSuccess, (resources / "Samples/Factory/Marimba C4.wav").string()},
        {"Samples/Factory/Gone.wav", kSampleFileMissing, "Samples/Factory/Gone.wav"},
        {(mRoot / "loose/gone.wav").string(), kSampleFileMissing, (mRoot / "loose/gone.wav").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enginePath);
        // Each case starts from an empty host, so no indexer or path left by the case before can
        // decide the result.
        mHost.mData.clear();
        mHost.mData[kSample] = emptyRecord;
        // Pads the path with zeros to 260 bytes. It must not be longer than that, or the unsigned
        // subtraction wraps around.
        mHost.mData[kPath] = c.enginePath + std::string(260 - c.enginePath.size(), '\0');
        auto manager = Make();
        Recorder recorder;
        manager->mListeners.insert(&recorder);
        manager->OnPresetChanged();
        EXPECT_EQ(ProcessorPath(), c.enginePath);
        EXPECT_EQ(recorder.mStatus, c.status);
        EXPECT_EQ(recorder.mPath, c.shown);
        std::string path;
        EXPECT_EQ(manager->ResolveSampleParam(kSample, path), c.status);
        EXPECT_EQ(path, c.shown);

        // An empty record arriving by itself must not be read as "no sample" and clear the path;
        // the same holds for the change notice that follows.
        manager->SetSampleFromData(kSample, emptyRecord.data(), static_cast<int32_t>(emptyRecord.size()), true);
        EXPECT_EQ(ProcessorPath(), c.enginePath);
        manager->OnParamChanged(kSample);
        EXPECT_EQ(ProcessorPath(), c.enginePath);
        // The engine reports the path it holds.
        manager->OnParamChanged(kPath);
        EXPECT_EQ(ProcessorPath(), c.enginePath);
        manager->RefreshAllSamples();
        EXPECT_EQ(recorder.mStatus, c.status);
        manager->mListeners.erase(&recorder);
    }

    // A record, once there, rules again: a sample loaded by the user replaces the path.
    WriteFile(fs::path(mUser) / "Kit/snare.wav", "snare");
    // Starts on the data of the last case, an empty record with a path to a file that is gone.
    auto manager = Make();
    EXPECT_EQ(manager->LoadSampleFile(mUser + "/Kit/snare.wav", kSample, true), kSampleSuccess);
    EXPECT_EQ(manager->GetSample(kSample).GetPath(), "Kit/snare.wav");
    EXPECT_EQ(ProcessorPath(), mUser + "/Kit/snare.wav");
    // A factory preset's path coming after it takes the record away, not the path.
    mHost.mData[kPath] = std::string("Samples/Factory/Marimba C4.wav");
    // The new path lies in no indexed folder, so no record can describe it. The old record has to
    // go, or it would bring snare.wav back at the next update.
    manager->OnParamChanged(kPath);
    EXPECT_EQ(manager->GetSample(kSample).GetPath(), "");
    EXPECT_EQ(ProcessorPath(), "Samples/Factory/Marimba C4.wav");
    search.SetResourcesFolder(previousResources);
}

TEST_F(SamplesManagerTest, ExportThenImportRestoresTheSample)
{
    WriteFile(fs::path(mUser) / "Kit/kick.wav", "KICKDATA");
    AudioSample sample;
    sample.SetPath(std::string("Kit/kick.wav"));
    sample.mIndexerId = 0;
    sample.mPathIndex = 0;
    std::map<std::string, std::string> values{{"smp", SerializeAudioSample(sample)}};
    // The view points at the map, so the import below rewrites the record inside values, where the
    // test reads it back.
    SamplePresetView preset{&values, false, "MyBank"};
    std::vector<SampleFileToExport> exported;
    SamplesManager::CollectSamplesForExport(preset, exported, Names(), "");
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].mBundlePath, "Kit/kick.wav");

    // Another machine: empty samples folder.
    fs::remove_all(mUser);
    fs::create_directories(mUser);
    std::vector<SampleFileToImport> files{{exported[0].mBundlePath, "KICKDATA"}};
    // Only chooses the target paths and updates the record; nothing is on disk until
    // WriteImportedSamples runs. The bank's name goes in before the file name: Kit/kick.wav
    // becomes Kit/MyBank/kick.wav.
    SamplesManager::ImportArchiveSamples(preset, files, Names(), "");
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(SamplesManager::WriteImportedSamples(files, Names()));
    const AudioSample imported = DeserializeAudioSample(values["smp"]);
    EXPECT_EQ(imported.GetPath(), "Kit/MyBank/kick.wav");
    EXPECT_EQ(ReadFile(fs::path(mUser) / imported.GetPath()), "KICKDATA");

    // Importing again: same content is reused, different content gets a suffix.
    std::map<std::string, std::string> again{{"smp", SerializeAudioSample(imported)}};
    SamplePresetView preset2{&again, false, "MyBank"};
    // The path already holds the bank's folder, which is not added a second time. The data equals
    // the file written above, so the entry is dropped from the list and nothing is left to write.
    std::vector<SampleFileToImport> same{{imported.GetPath(), "KICKDATA"}};
    SamplesManager::ImportArchiveSamples(preset2, same, Names(), "");
    EXPECT_TRUE(same.empty());
    std::vector<SampleFileToImport> other{{imported.GetPath(), "OTHER"}};
    SamplesManager::ImportArchiveSamples(preset2, other, Names(), "");
    ASSERT_EQ(other.size(), 1u);
    // kick.wav is taken by other content, so the next free name is used for both the file and the
    // record. After the import mPath is an absolute target, while the record stays relative to the
    // user folder.
    EXPECT_EQ(other[0].mPath, mUser + "/Kit/MyBank/kick_1.wav");
    EXPECT_EQ(DeserializeAudioSample(again["smp"]).GetPath(), "Kit/MyBank/kick_1.wav");
}

TEST_F(SamplesManagerTest, BundlePathsAreConfined)
{
    // Lies one level above the user folder, exactly where the climbing paths below lead. Because
    // the file exists, leaving it out of the export cannot be due to a missing file.
    WriteFile(mRoot / "secret.wav", "S");
    struct Case {
        std::string path;
    } refused[] = {{"/etc/passwd"}, {"../secret.wav"}, {"Kit/../../secret.wav"}, {"..\\secret.wav"}};
    // Each path is tried in both directions. Kit/../../secret.wav goes down one folder and up two,
    // and a backslash counts as a separator as well.
    for (const Case& c : refused) {
        AudioSample sample;
        sample.SetPath(c.path);
        std::map<std::string, std::string> values{{"smp", SerializeAudioSample(sample)}};
        SamplePresetView preset{&values, false, "Bank"};
        std::vector<SampleFileToExport> exported;
        SamplesManager::CollectSamplesForExport(preset, exported, Names(), "");
        EXPECT_TRUE(exported.empty()) << c.path;

        std::vector<SampleFileToImport> files{{c.path, "EVIL"}};
        SamplesManager::ImportArchiveSamples(preset, files, Names(), "");
        EXPECT_TRUE(files.empty()) << c.path;
    }
    EXPECT_EQ(ReadFile(mRoot / "secret.wav"), "S");
    // A file inside the factory folder named absolutely is exported under "Factory".
    WriteFile(fs::path(mFactory) / "f.wav", "F");
    AudioSample sample;
    sample.SetPath(mFactory + "/f.wav");
    std::map<std::string, std::string> values{{"smp", SerializeAudioSample(sample)}};
    SamplePresetView preset{&values, true, "Bank"};
    std::vector<SampleFileToExport> exported;
    SamplesManager::CollectSamplesForExport(preset, exported, Names(), "");
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].mBundlePath, "Factory/f.wav");
}

TEST(SamplesManagerHelpers, DigestsAndSuffixes)
{
    std::istringstream abc("abc");
    EXPECT_EQ(SamplesManager::StreamMd5(abc), "900150983cd24fb0d6963f7d28e17f72");
    // Two separate streams with equal content must give equal digests, here for a longer input.
    std::istringstream big(std::string(20000, 'z'));
    std::istringstream big2(std::string(20000, 'z'));
    EXPECT_EQ(SamplesManager::StreamMd5(big), SamplesManager::StreamMd5(big2));
    // The number goes before the extension, or at the end when there is none.
    EXPECT_EQ(SamplesManager::AddNumberSuffix("a/kick.wav", 2), "a/kick_2.wav");
    EXPECT_EQ(SamplesManager::AddNumberSuffix("a/kick", 3), "a/kick_3");
}

TEST_F(SamplesManagerTest, DigestOfAFileThatCannotBeReadIsAFailure)
{
    const std::string missing = (mRoot / "missing.wav").string();
    WriteFile(mRoot / "empty.wav", "");
    // This is the MD5 digest of no data at all. A file that cannot be read gives an empty string
    // instead, which keeps it apart from an empty file.
    EXPECT_EQ(SamplesManager::FileMd5((mRoot / "empty.wav").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(SamplesManager::FileMd5(missing), "");
    // On Linux a folder can be opened like a file and only reading it fails, so a check of the
    // opening alone would miss this case.
    EXPECT_EQ(SamplesManager::FileMd5(mUser), "") << "a folder reads no byte";

    // Neither matches the empty data whose digest an unread file used to give.
    Norvane::Test::LogCapture log;
    EXPECT_FALSE(SamplesManager::FileMatchesData(missing, ""));
    EXPECT_FALSE(SamplesManager::FileMatchesData(mUser, ""));
    EXPECT_TRUE(log.Contains("Cannot read " + missing)) << log.All();
    EXPECT_TRUE(log.Contains("Cannot read " + mUser)) << log.All();
    EXPECT_TRUE(SamplesManager::FileMatchesData((mRoot / "empty.wav").string(), ""));
    // Comparing two files reports an unreadable one by throwing, whereas FileMatchesData logs it
    // and returns false.
    EXPECT_THROW(SamplesManager::SameFileContent(missing, (mRoot / "empty.wav").string()), fs::filesystem_error);
}
