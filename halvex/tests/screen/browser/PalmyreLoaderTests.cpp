// The workstation's sample files around presets: the save step that copies
// referenced samples into the bank's sample folder and rewrites the
// references, the multi-loader saving a voice and filling the voices of its
// group, and the sample loader's duration limit and its errors, with the real
// sound-file library (and a missing one).
#include "BrowserScreenFixture.h"

#include "PresetBrowser/PresetLoaderComponent.h"
#include "PresetBrowser/PresetMultiLoaderComponent.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace HalvexScreenTest;
using Norvane::Palmyre::PalmyrePresetMultiLoader;
using Norvane::Palmyre::PalmyreSampleLoader;
using Norvane::Palmyre::SampleSaveOutcome;
using Norvane::Palmyre::StorePresetSamples;
using Norvane::Test::FakeSamplesHost;

// Gives only the path of a serialized sample record, so a check made through it says nothing about
// the record's other fields.
std::string PathOf(const std::string& serialized)
{
    return Norvane::WrapperLib::DeserializeAudioSample(serialized).GetPath();
}

// ---------------------------------------------------------------- the save step

class SaveStepTest : public ScreenFixture {
  protected:
    // Sets nothing but the identity. The pack is what names the bank's folder under the samples
    // folder, and the metadata starts without a "SampleDuration", so a value found there later was
    // written by the save step.
    PresetData Preset(const std::string& pack, int32_t variation = 0)
    {
        PresetData preset;
        preset.mId.mName = "Saved";
        preset.mId.mPack = pack;
        preset.mId.mInstrumentId = kSampler;
        preset.mId.mVariationIndex = variation;
        return preset;
    }

    // Stays in force for the whole test unless a second binding is made in the test body, as the
    // missing-library tests do. Declared ahead of soundFile, it is also destroyed after it.
    SoundFileBinding binding;
    Norvane::SoundFileHandle soundFile;
    // This initializer runs while the fixture is constructed, before SetUp, so it relies on the
    // base class having set mFolder by then.
    fs::path outside = mFolder / "outside";
};

TEST_F(SaveStepTest, AbsoluteReferencesAreCopiedUnderFreeNamesAndRewritten)
{
    // The second argument is a number of frames, and at 1 kHz one frame lasts one millisecond:
    // 1500 frames are expected back as a duration of "1500".
    WriteWave(outside / "kick.wav", 1500);
    WriteWave(outside / "snare.wav", 500);
    // Opening this text as audio would fail and abandon the save, so a successful save shows that
    // a .VC file is copied without being opened.
    WriteFile(outside / "voice.VC", "not a sound file at all");
    // Another kick.wav already lies in the bank's folder.
    WriteWave(samplesFolder / "User" / "Drums" / "kick.wav", 10);
    // A relative reference, resolved through the samples folder.
    WriteWave(samplesFolder / "User" / "Drums" / "hat.wav", 250);

    PresetData preset = Preset("Drums");
    preset.mStringValues["Voice1_AudioSampleObject"] = Reference((outside / "kick.wav").string());
    preset.mStringValues["Voice2_AudioSampleObject"] = Reference("User/Drums/hat.wav", 0, 0);
    preset.mStringValues["Voice3_AudioSampleObject"] = Reference((outside / "voice.VC").string());
    preset.mStringValues["Voice4_Name"] = "kept";
    // The flag chooses the root of the copies: false stores under User/, true under Factory/. The
    // preset is changed in place, which is why the checks read the same object afterwards.
    const SampleSaveOutcome outcome = StorePresetSamples(preset, *samples, false, soundFile);
    ASSERT_TRUE(outcome.saved) << outcome.failedPath;

    // The whole record is read here because a copied sample must also have its indexer and path
    // index at 0, not only a new path.
    const AudioSample kick =
        Norvane::WrapperLib::DeserializeAudioSample(preset.mStringValues["Voice1_AudioSampleObject"]);
    EXPECT_EQ(kick.GetPath(), "User/Drums/kick_1.wav");
    EXPECT_EQ(kick.mIndexerId, 0);
    EXPECT_EQ(kick.mPathIndex, 0);
    // Comparing bytes shows that kick_1.wav came from outside and is not a second copy of the
    // 10-frame kick.wav that was there first.
    EXPECT_EQ(ReadFile(samplesFolder / "User" / "Drums" / "kick_1.wav"), ReadFile(outside / "kick.wav"));
    std::string resolved;
    // The way back: the rewritten relative record has to lead the samples manager to a file that
    // exists.
    EXPECT_EQ(samples->ResolveSample(kick, resolved), Norvane::WrapperLib::kSampleSuccess) << resolved;
    EXPECT_EQ(PathOf(preset.mStringValues["Voice2_AudioSampleObject"]), "User/Drums/hat.wav") << "relative: kept";
    EXPECT_EQ(PathOf(preset.mStringValues["Voice3_AudioSampleObject"]), "User/Drums/voice.VC")
        << "copied, never measured";
    EXPECT_EQ(preset.mStringValues["Voice4_Name"], "kept");
    // The duration of the last measured sample: the hat, 250 frames at 1 kHz.
    EXPECT_EQ(preset.mId.mMetadata["SampleDuration"], "250");

    // Saved again, the copy is the reference's own file: nothing more is copied.
    const auto before = std::distance(fs::directory_iterator(samplesFolder / "User" / "Drums"), {});
    PresetData again = preset;
    again.mStringValues["Voice1_AudioSampleObject"] =
        Reference((samplesFolder / "User" / "Drums" / "kick_1.wav").string());
    ASSERT_TRUE(StorePresetSamples(again, *samples, false, soundFile).saved);
    EXPECT_EQ(std::distance(fs::directory_iterator(samplesFolder / "User" / "Drums"), {}), before);
    // A file that needs no copy keeps its reference as it was, here an absolute path. Only copied
    // samples get the relative form.
    EXPECT_EQ(PathOf(again.mStringValues["Voice1_AudioSampleObject"]),
              (samplesFolder / "User" / "Drums" / "kick_1.wav").string());
    // A third kick.wav, another file again, takes the next free number.
    WriteWave(outside / "other" / "kick.wav", 777);
    PresetData third = Preset("Drums");
    third.mStringValues["Voice1_AudioSampleObject"] = Reference((outside / "other" / "kick.wav").string());
    ASSERT_TRUE(StorePresetSamples(third, *samples, false, soundFile).saved);
    // kick.wav and kick_1.wav are both taken by now and neither is this 777-frame file, so the
    // search for a free name goes on to 2.
    EXPECT_EQ(PathOf(third.mStringValues["Voice1_AudioSampleObject"]), "User/Drums/kick_2.wav");

    // Sound-design mode stores into Factory/; a bank name cannot leave the folder.
    PresetData shipped = Preset("../../escape");
    shipped.mStringValues["Voice1_AudioSampleObject"] = Reference((outside / "snare.wav").string());
    ASSERT_TRUE(StorePresetSamples(shipped, *samples, true, soundFile).saved);
    const std::string stored = PathOf(shipped.mStringValues["Voice1_AudioSampleObject"]);
    // rfind with start position 0 can only match at the very beginning, which makes this a "starts
    // with" test.
    EXPECT_EQ(stored.rfind("Factory/", 0), 0u) << stored;
    const fs::path storedPath(stored);
    // The three parts are Factory, the bank's folder and the file. Had the pack been used as it
    // stands, Factory/../../escape/snare.wav would count five.
    EXPECT_EQ(std::distance(storedPath.begin(), storedPath.end()), 3) << "one folder for the bank: " << stored;
    EXPECT_TRUE(fs::exists(samplesFolder / stored));
    EXPECT_EQ(shipped.mId.mMetadata["SampleDuration"], "500");
}

// Two ways to a duration: a referenced file must open before anything is copied, while variation 1
// of the instrument gets its duration without any sample reference in the preset.
TEST_F(SaveStepTest, AnUnreadableSampleAbandonsTheSaveAndTheTimeSynthGetsItsDuration)
{
    WriteFile(outside / "broken.wav", "RIFF and then nothing that reads");
    PresetData preset = Preset("Bank");
    preset.mStringValues["Voice1_AudioSampleObject"] = Reference((outside / "broken.wav").string());
    const SampleSaveOutcome outcome = StorePresetSamples(preset, *samples, false, soundFile);
    EXPECT_FALSE(outcome.saved);
    // The caller gets the path as the preset gave it, which is what the loader's error message
    // shows to the user.
    EXPECT_EQ(outcome.failedPath, (outside / "broken.wav").string());
    // Not even the bank's folder may be left behind, so the file has to be tried before the folder
    // is created.
    EXPECT_FALSE(fs::exists(samplesFolder / "User")) << "nothing copied";

    const struct {
        const char* what;
        bool hasSegments;
        float segments;
        const char* duration;
    } cases[] = {{"no segment parameter", false, 0.0f, "1163"}, {"a tenth", true, 0.1f, "9545"}};
    for (const auto& c : cases) {
        PresetData timeSynth = Preset("Bank", 1);
        // Without the parameter the key is left out altogether rather than set to 0, so that the
        // save step has to use its own default.
        if (c.hasSegments)
            timeSynth.mFloatValues["Voice1_AddSynthNbSegments"] = c.segments;
        ASSERT_TRUE(StorePresetSamples(timeSynth, *samples, false, soundFile).saved);
        EXPECT_EQ(timeSynth.mId.mMetadata["SampleDuration"], c.duration) << c.what;
    }
}

TEST_F(SaveStepTest, AMissingLibraryEndsTheSaveWithItsText)
{
    WriteWave(outside / "kick.wav", 100);
    PresetData preset = Preset("Bank");
    preset.mStringValues["Voice1_AudioSampleObject"] = Reference((outside / "kick.wav").string());
    // Takes the place of the fixture's binding until the end of the test. The wave itself is good,
    // so only the library can make the save fail.
    SoundFileBinding missing((mFolder / "no-such-libsndfile.so").string());
    // The inner catch looks at the text and throws again. Without the second throw the exception
    // would end there and the outer check would see none.
    EXPECT_THROW(
        {
            try {
                StorePresetSamples(preset, *samples, false, soundFile);
            } catch (const std::runtime_error& e) {
                // Only the fixed part of the text is compared, since the library's path follows
                // it.
                EXPECT_NE(std::string(e.what()).find("ERROR : unable to fine libsndfile at "), std::string::npos);
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(fs::exists(samplesFolder / "User"));
}

// A preset stored before sample records names its voices' samples only by
// their engine paths ("Voice<n>_AudioSamplePath"): the fixture's voice 1 a
// sample shipped in the resources, voice 2 a whole path on a drive that is gone.
class OldFormSaveTest : public SaveStepTest {
  protected:
    // Voice n has its sample record in parameter 200 + n and its engine path in 300 + n. The names
    // given to the host here are the keys under which Apply looks up the preset's values.
    void SetUp() override
    {
        SaveStepTest::SetUp();
        for (uint32_t v = 1; v <= 3; ++v) {
            host.mNames[200 + v] = "Voice" + std::to_string(v) + "_AudioSampleObject";
            host.mNames[300 + v] = "Voice" + std::to_string(v) + "_AudioSamplePath";
        }
        // The lists of records and of engine paths run in the same voice order, so 201 belongs
        // with 301. Tests of this fixture pass this manager to the save step instead of the base
        // fixture's samples.
        manager =
            std::make_unique<SamplesManager>(&host, std::vector<uint32_t>{100}, std::vector<uint32_t>{201, 202, 203},
                                             std::vector<uint32_t>{301, 302, 303}, samplesFolder.string());
        // The preset names this sample relative to the resources, so the file has to exist below
        // the folder that the next line makes the resources folder.
        WriteWave(skin.Root() + "/Samples/Factory/Marimba C4.wav", 400);
        resources = std::make_unique<ScopedResourcesFolder>(skin.Root());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // half-read preset.
        ASSERT_TRUE(PresetData::ReadPresetFile(
            std::string(PV_SOURCE_DIR) + "/halvex/tests/screen/browser/data/Old Form Kit", oldForm, false, false));
    }
    // Engine paths are fixed fields of 260 bytes filled up with NULs. "Samples/Factory/Marimba
    // C4.wav" has 30 characters, so 230 NULs follow. Comparisons against host data must include
    // them; a longer text would be cut.
    static std::string EnginePath(const std::string& text)
    {
        std::string bytes = text;
        bytes.resize(260, '\0');
        return bytes;
    }
    // The preset's values reach the parameters the way a preset load sets
    // them, engine paths before records, then the manager hears the change.
    void Apply(const PresetData& preset)
    {
        // The order matters when a preset carries both forms: the record comes second, so the file
        // it leads to can replace an absolute path that belongs to another machine.
        for (const uint32_t id : {301u, 302u, 303u, 201u, 202u, 203u}) {
            const auto found = preset.mStringValues.find(host.mNames[id]);
            // A key the preset lacks is reset, to an empty record below id 300 and to 260 NULs
            // above it. Otherwise a value from an earlier Apply would remain and pass for one of
            // this preset.
            host.mData[id] = found != preset.mStringValues.end() ? found->second
                             : id < 300 ? Norvane::WrapperLib::SerializeAudioSample(AudioSample())
                                        : std::string(260, '\0');
            manager->OnParamChanged(id);
        }
        manager->OnPresetChanged();
    }

    // The manager keeps a pointer to this host, so the host is declared first and outlives it.
    FakeSamplesHost host;
    std::unique_ptr<SamplesManager> manager;
    PresetData oldForm;
};

// One preset goes through load, a refused save, a successful save, a reload, and a reload with
// another samples folder. Each stage builds on the files and values the one before it left.
TEST_F(OldFormSaveTest, LoadsAsItWasAndSavesWithItsSamplesThenLoadsTheSameAgain)
{
    ASSERT_EQ(oldForm.mStringValues.count("Voice1_AudioSampleObject"), 0u) << "a fixture of the old form";
    // Kept with its NUL padding, as the host's value is compared byte for byte.
    const std::string gone = oldForm.mStringValues.at("Voice2_AudioSamplePath");

    // Loaded, every engine path stays what the preset says.
    Apply(oldForm);
    EXPECT_EQ(host.mData[301], EnginePath("Samples/Factory/Marimba C4.wav"));
    EXPECT_EQ(host.mData[302], gone);
    std::string located;
    // Voice 1 has no record, so asking for parameter 201 has to fall back to the engine path in
    // 301.
    EXPECT_EQ(manager->ResolveSampleParam(201, located), Norvane::WrapperLib::kSampleSuccess);
    EXPECT_EQ(fs::path(located), fs::path(skin.Root()) / "Samples/Factory/Marimba C4.wav");

    // Saved as it is: the sample on the drive that is gone abandons the save.
    PresetData preset = oldForm;
    SampleSaveOutcome outcome = StorePresetSamples(preset, *manager, false, soundFile);
    EXPECT_FALSE(outcome.saved);
    // Tells a file that is not there from one that cannot be read; the loader words its message
    // differently for the two.
    EXPECT_TRUE(outcome.missing);
    // Going through c_str() cuts the value at its first NUL, because the reported path carries no
    // padding.
    EXPECT_EQ(outcome.failedPath, std::string(gone.c_str()));
    // Voice 1's sample can be found, yet its entry must stay untouched too: a refused save leaves
    // the whole map as it was.
    EXPECT_EQ(preset.mStringValues, oldForm.mStringValues) << "nothing rewritten";
    EXPECT_FALSE(fs::exists(samplesFolder / "User"));

    // With voice 2 on a file that is there, voice 3 on a sample of the samples folder.
    WriteWave(outside / "Takes/kick.wav", 300);
    WriteWave(samplesFolder / "User/Kits/snare.wav", 200);
    preset = oldForm;
    preset.mId.mPack = "Kits";
    preset.mStringValues["Voice2_AudioSamplePath"] = EnginePath((outside / "Takes/kick.wav").string());
    // An absolute path into User/Kits, the very folder the pack "Kits" stores into.
    preset.mStringValues["Voice3_AudioSamplePath"] = EnginePath((samplesFolder / "User/Kits/snare.wav").string());
    outcome = StorePresetSamples(preset, *manager, false, soundFile);
    ASSERT_TRUE(outcome.saved) << outcome.failedPath;
    const fs::path copy = samplesFolder / "User/Kits/kick.wav";
    EXPECT_EQ(ReadFile(copy), ReadFile(outside / "Takes/kick.wav"));
    EXPECT_EQ(PathOf(preset.mStringValues.at("Voice2_AudioSampleObject")), "User/Kits/kick.wav");
    // The copy is entered twice: relative in the new record and absolute, padded to 260 bytes, in
    // the engine path. Both must name the copy, or the two forms of one voice would disagree.
    EXPECT_EQ(preset.mStringValues.at("Voice2_AudioSamplePath"), EnginePath(copy.string()));
    // Already in the bank's folder: the same file, not copied again.
    EXPECT_EQ(PathOf(preset.mStringValues.at("Voice3_AudioSampleObject")),
              (samplesFolder / "User/Kits/snare.wav").string());
    EXPECT_FALSE(fs::exists(samplesFolder / "User/Kits/snare_1.wav"));
    // The shipped sample is left to the resources.
    EXPECT_EQ(preset.mStringValues.count("Voice1_AudioSampleObject"), 0u);
    // A path relative to the resources holds wherever they are installed, so this voice gets
    // neither a record nor a copy.
    EXPECT_EQ(preset.mStringValues.at("Voice1_AudioSamplePath"), EnginePath("Samples/Factory/Marimba C4.wav"));

    // Written and read again, the preset gives the engine the same files.
    const fs::path file = mFolder / "saved" / "Old Form Kit";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(file.string(), preset));
    PresetData reread;
    ASSERT_TRUE(PresetData::ReadPresetFile(file.string(), reread, false, false));
    Apply(reread);
    EXPECT_EQ(host.mData[301], EnginePath("Samples/Factory/Marimba C4.wav"));
    EXPECT_EQ(fs::path(host.Text(302)), copy);
    EXPECT_EQ(fs::path(host.Text(303)), samplesFolder / "User/Kits/snare.wav");
    // On another machine the copy is found in that machine's samples folder.
    const fs::path elsewhere = mFolder / "elsewhere" / "Samples";
    fs::create_directories(elsewhere / "User/Kits");
    // The first samples folder still holds its own kick.wav, and the preset's engine path still
    // names that one. Finding the file below "elsewhere" therefore shows that the relative record
    // was used.
    fs::copy_file(copy, elsewhere / "User/Kits/kick.wav");
    FakeSamplesHost otherHost;
    otherHost.mNames = host.mNames;
    // otherHost has no data yet, so the swap empties host. What is read from it afterwards was put
    // there by the new manager's load.
    std::swap(host.mData, otherHost.mData);
    manager = std::make_unique<SamplesManager>(&host, std::vector<uint32_t>{100}, std::vector<uint32_t>{201, 202, 203},
                                               std::vector<uint32_t>{301, 302, 303}, elsewhere.string());
    Apply(reread);
    EXPECT_EQ(fs::path(host.Text(302)), elsewhere / "User/Kits/kick.wav");
}

TEST_F(OldFormSaveTest, AMissingRecordedSampleAbandonsTheSave)
{
    // Creates User/Kits, so that it is the file alone and not its folder that is missing.
    WriteWave(samplesFolder / "User/Kits/hat.wav", 100);
    PresetData preset = oldForm;
    // The path on the lost drive would abandon the save by itself and hide the case meant here.
    preset.mStringValues.erase("Voice2_AudioSamplePath");
    preset.mStringValues["Voice3_AudioSampleObject"] = Reference("User/Kits/gone.wav", 0, 0);
    const PresetData before = preset;
    const SampleSaveOutcome outcome = StorePresetSamples(preset, *manager, false, soundFile);
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.missing);
    // The record is relative, but the failure names the full path at which the file was looked
    // for.
    EXPECT_EQ(fs::path(outcome.failedPath), samplesFolder / "User/Kits/gone.wav");
    EXPECT_EQ(preset.mStringValues, before.mStringValues);
}

// ---------------------------------------------------------------- the multi-loader

class MultiLoaderTest : public ScreenFixture {
  protected:
    // The kick kit is entered twice on purpose: rows 0 and 1 with the same identity form the group
    // that a saved voice has to fill.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        for (const char* name : {"Kick Kit", "Snare Kit", "Hat Kit"}) {
            Store(name, 0, {}, "Kits");
            // The identities are taken from the browser after storing, so the children carry just
            // what it knows the presets by.
            for (const PresetDataId& id : browser->SelectPresets(0, kSampler))
                if (id.mName == name)
                    ids[name] = id;
        }
        // The main preset: a multi preset of the workstation, two voices of the kick kit.
        PresetData& current = presets.GetPresetState().mPresetData;
        current.mId.mName = "Drum Multi";
        current.mId.mPack = "Kits";
        current.mId.mInstrumentId = kSampler;
        current.mId.mMode = 1;
        for (const char* name : {"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"})
            current.mChildrenIds.push_back(ids.at(name));
        // Kept as long as the list of children, with one entry for each of the four voices.
        current.mGrandChildrenIds.resize(4);
    }

    // Turns the shared multi-loader markup into the workstation's by renaming its element. Both
    // skin files must be written before Build, which loads them by name. False means that the
    // markup lacks the element, the build failed or the loader was not found.
    bool BuildLoader()
    {
        std::ifstream in(std::string(PV_SOURCE_DIR) + "/jucenorvanelib/tests/ui/data/multiloader_parts.xml");
        std::stringstream text;
        text << in.rdbuf();
        std::string parts = text.str();
        // The space after the opening tag keeps a longer element name from matching. The word
        // starts at offset 1 in the opening tag and at 2 in the closing one, so the insertion
        // gives "<palmyrepresetmultiloader " and "</palmyrepresetmultiloader>".
        for (const std::string tag : {"<presetmultiloader ", "</presetmultiloader>"}) {
            const size_t at = parts.find(tag);
            if (at == std::string::npos)
                return false;
            parts.insert(at + tag.find("presetmultiloader"), "palmyre");
        }
        skin.Write("multiloader_parts.xml", parts);
        std::ifstream popupIn(std::string(PV_SOURCE_DIR) + "/testsupport/data/gallery/gallery_save_popup.xml");
        std::stringstream popupText;
        popupText << popupIn.rdbuf();
        skin.Write("save_popup.xml", popupText.str());
        if (!Build("<xmlfile_component title=\"Parts\" filename=\"multiloader_parts.xml\"/>"
                   "<xmlfile_component title=\"Save\" filename=\"save_popup.xml\"/>",
                   452, 400))
            return false;
        multi = Find<PalmyrePresetMultiLoader>("MultiParts");
        if (!multi)
            return false;
        // The scoped connection cuts the signal when the fixture goes, so the lambda is not called
        // with a dead this.
        saved = WatchSignal<void()>(*multi, "NewPresetSaved", [this] { ++newPresets; });
        return true;
    }
    // Presses the save button of a row (the save popup opens for it).
    void PressSave(int row)
    {
        Button* save = multi->GetParts().at(size_t(row)).mSave;
        ASSERT_NE(save, nullptr);
        multi->onSmartComponentClicked(save, MakeMouseEvent(*save, {3, 3}));
        // PopupSaveOk is given no row, so the loader has to remember which one opened the popup.
        // Calling it without a press first would leave the voice undetermined.
        ASSERT_EQ(multi->GetSavingPart(), row);
    }
    // Stands for what the save popup hands back: a new name and pack on an identity that otherwise
    // comes from the stored kick kit.
    PresetDataId Identity(const std::string& name, const std::string& pack) const
    {
        PresetDataId id = ids.at("Kick Kit");
        id.mName = name;
        id.mPack = pack;
        id.mIsFactory = false;
        return id;
    }

    SoundFileBinding binding;
    std::map<std::string, PresetDataId> ids;
    PalmyrePresetMultiLoader* multi = nullptr;
    boost::signals2::scoped_connection saved;
    int newPresets = 0;
};

TEST_F(MultiLoaderTest, ASavedVoiceTakesItsSampleAlongAndFillsTheVoicesOfItsGroup)
{
    ASSERT_TRUE(BuildLoader()) << builder->GetErrorText();
    ASSERT_EQ(multi->GetParts().size(), 4u);
    EXPECT_EQ(multi->samplesManager, samples.get());
    const fs::path kick = mFolder / "takes" / "kick.wav";
    WriteWave(kick, 2000);
    presets.voices->levels = {{0, 0.4f}, {1, 0.4f}, {2, 0.6f}, {3, 0.7f}};
    // An absolute path outside the samples folder, so saving row 0 has to copy the file and
    // rewrite its reference.
    presets.voices->samples[0] = Reference(kick.string());
    // Only loads caused by the save may be left for the comparison below.
    presets.loads.clear();

    PressSave(0);
    multi->PopupSaveOk(Identity("Kick Solo", "Mine"));
    EXPECT_EQ(newPresets, 1);
    // The voices of the kick kit's group both take the saved voice.
    EXPECT_EQ(presets.loads, (std::vector<ChildLoad>{{"Kick Solo", 0, 0}, {"Kick Solo", 0, 1}}));
    const auto& children = presets.GetPresetState().mPresetData.mChildrenIds;
    EXPECT_EQ(children[0].mName, "Kick Solo");
    EXPECT_EQ(children[1].mName, "Kick Solo");
    EXPECT_EQ(children[2].mName, "Snare Kit");

    PresetDataId stored = Identity("Kick Solo", "Mine");
    // One voice is stored as a preset of mode 0, although the main preset it comes from has mode
    // 1.
    stored.mMode = 0;
    const std::string path = browser->GetPresetFilePath(stored);
    ASSERT_FALSE(path.empty());
    PresetData file;
    // Read back from disk, since the rewritten reference has to be in the stored file and not only
    // in memory.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, file, false, false)) << path;
    EXPECT_EQ(PathOf(file.mStringValues["Voice1_AudioSampleObject"]), "User/Mine/kick.wav");
    EXPECT_EQ(file.mId.mMetadata["SampleDuration"], "2000");
    EXPECT_TRUE(fs::exists(samplesFolder / "User" / "Mine" / "kick.wav"));

    // An unreadable sample: nothing saved, nothing emitted, an error record with the path.
    const fs::path broken = mFolder / "takes" / "broken.wav";
    WriteFile(broken, "RIFF?");
    presets.voices->samples[2] = Reference(broken.string());
    presets.loads.clear();
    // Starts after the successful save, so the record looked for at the end can only come from the
    // refused ones.
    LogRecorder log;
    PressSave(2);
    multi->PopupSaveOk(Identity("Snare Solo", "Mine"));
    // Still the count from the first save.
    EXPECT_EQ(newPresets, 1);
    EXPECT_TRUE(presets.loads.empty());
    PresetDataId notStored = Identity("Snare Solo", "Mine");
    notStored.mMode = 0;
    EXPECT_TRUE(browser->GetPresetFilePath(notStored).empty());
    auto* popup = Find<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetTitle()->GetText(), "Error");
    EXPECT_EQ(popup->GetMessage()->GetText(), "Failed to read sample " + broken.string());
    // Closed so that the next refusal starts without a message showing; the same popup then
    // carries the new text.
    popup->Close({});
    // A sample that is gone says so.
    presets.voices->samples[2] = Reference((mFolder / "takes" / "gone.wav").string());
    PressSave(2);
    multi->PopupSaveOk(Identity("Snare Solo", "Mine"));
    EXPECT_EQ(newPresets, 1);
    EXPECT_EQ(popup->GetMessage()->GetText(), "Failed to locate sample " + (mFolder / "takes" / "gone.wav").string());
    popup->Close({});
    EXPECT_TRUE(browser->GetPresetFilePath(notStored).empty());
    bool recorded = false;
    // All three parts must stand in one line. Searching the whole log for each would also accept
    // parts of unrelated records.
    for (const std::string& line : log.Lines())
        recorded =
            recorded || (line.find("| preset ") != std::string::npos && line.find("| error ") != std::string::npos &&
                         line.find(broken.string()) != std::string::npos);
    EXPECT_TRUE(recorded) << "an error record in category preset with the path\n" << log.All();
}

// The save step lets the missing library throw. PopupSaveOk has to catch that itself, log the text
// and emit no signal, because it is called from the interface.
TEST_F(MultiLoaderTest, AMissingLibraryEndsTheSaveInsideTheCallback)
{
    ASSERT_TRUE(BuildLoader()) << builder->GetErrorText();
    const fs::path kick = mFolder / "takes" / "kick.wav";
    WriteWave(kick, 100);
    presets.voices->samples[0] = Reference(kick.string());
    SoundFileBinding missing((mFolder / "no-such-libsndfile.so").string());
    LogRecorder log;
    PressSave(0);
    EXPECT_NO_THROW(multi->PopupSaveOk(Identity("Kick Solo", "Mine")));
    EXPECT_EQ(newPresets, 0);
    EXPECT_TRUE(log.Contains("unable to fine libsndfile")) << log.All();
    EXPECT_FALSE(fs::exists(samplesFolder / "User"));
}

// ---------------------------------------------------------------- the sample loader

class SampleLoaderTest : public ScreenFixture {
  protected:
    // Fails when the markup is refused as well as when the loader or the message popup cannot be
    // found, so tests also use it to expect a refusal.
    bool BuildLoader(const std::string& attributes)
    {
        if (!Build("<palmyresampleloader title=\"Loader\" x=\"10\" y=\"10\" w=\"120\" h=\"26\" param=\"Sample\" "
                   "text=\"No sample\" fontsize=\"13\" " +
                       attributes + "/>",
                   400, 200))
            return false;
        samples->SetExtensions({".wav", ".VC"});
        loader = Find<PalmyreSampleLoader>("Loader");
        popup = Find<MessagePopup>("MessagePopup");
        return loader && popup;
    }
    // Reads the message and closes the popup, so every call reports only what came since the last
    // one; an empty string means nothing was shown.
    std::string Shown()
    {
        if (!popup->isVisible())
            return "";
        const std::string text = popup->GetTitle()->GetText() + ": " + popup->GetMessage()->GetText();
        popup->Close({});
        return text;
    }

    SoundFileBinding binding;
    PalmyreSampleLoader* loader = nullptr;
    MessagePopup* popup = nullptr;
};

TEST_F(SampleLoaderTest, TheDurationLimitAndTheOpeningErrors)
{
    ASSERT_TRUE(BuildLoader("max-duration=\"30000\" show-message-popup=\"0\"")) << builder->GetErrorText();
    EXPECT_EQ(loader->maxDurationMs, 30000);
    // The error messages expected below appear with this switch off, so it does not govern them.
    EXPECT_FALSE(loader->showMessagePopup);
    const fs::path folder = mFolder / "takes";
    WriteWave(folder / "long.wav", 31000);
    // The limit itself is allowed: 30000 ms loads, 31000 ms is refused.
    WriteWave(folder / "exact.wav", 30000);
    // A valid file of length 0 is well below the limit, but counts as an opening error.
    WriteWave(folder / "empty.wav", 0);
    WriteFile(folder / "voice.VC", "not measured");
    const struct {
        const char* what;
        fs::path file;
        bool loads;
        std::string shown;
    } cases[] = {
        {"31 s", folder / "long.wav", false, "Error: Sample is longer than 30 seconds "},
        {"30 s", folder / "exact.wav", true, ""},
        {"no frames", folder / "empty.wav", false, "Error: An error happened while opening the sample. "},
        {".VC", folder / "voice.VC", true, ""},
        {"missing", folder / "gone.wav", false, ""},
    };
    for (const auto& c : cases) {
        // Parameter 200 holds the loaded sample. Without the erase, a load from an earlier case
        // would count for this one.
        samplesHost.mData.erase(200);
        loader->LoadFile(c.file.string());
        const std::string shown = Shown();
        if (c.shown.empty())
            EXPECT_EQ(shown, "") << c.what;
        else
            EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << c.what << ": " << shown;
        EXPECT_EQ(samplesHost.mData.count(200) == 1, c.loads) << c.what;
    }

    // Without the library: its own text, and nothing loaded.
    SoundFileBinding missing((mFolder / "no-such-libsndfile.so").string());
    samplesHost.mData.erase(200);
    // The file that loaded above, so the library is the only difference. The exception has to
    // become a message inside LoadFile.
    EXPECT_NO_THROW(loader->LoadFile((folder / "exact.wav").string()));
    const std::string shown = Shown();
    EXPECT_EQ(shown.rfind("Error: ERROR : unable to fine libsndfile at ", 0), 0u) << shown;
    EXPECT_EQ(samplesHost.mData.count(200), 0u);
}

TEST_F(SampleLoaderTest, AnUnlimitedLoaderTakesAnyLengthAndABadLimitIsRefused)
{
    ASSERT_TRUE(BuildLoader("")) << builder->GetErrorText();
    // -1 stands for no limit and is what a loader without the attribute gets; the 31 s file
    // refused above then loads.
    EXPECT_EQ(loader->maxDurationMs, -1);
    EXPECT_TRUE(loader->showMessagePopup);
    WriteWave(mFolder / "takes" / "long.wav", 31000);
    loader->LoadFile((mFolder / "takes" / "long.wav").string());
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(samplesHost.mData.count(200), 1u);
    // A limit that is not a number fails the build instead of passing as unlimited, and the error
    // names the attribute.
    EXPECT_FALSE(BuildLoader("max-duration=\"thirty\""));
    EXPECT_NE(builder->GetErrorText().find("max-duration"), std::string::npos) << builder->GetErrorText();
}

} // namespace
