// Writes the seed corpus of every fuzz target: files the product writes, made
// with its own writers from the tests' fixtures, and the shipped files that
// the readers read. Run by hand when a reader's format changes:
//   make_fuzz_seeds <fuzz/corpus folder>
// Each seed is named "seed-<what>"; inputs added by fuzzing keep other names.
#include "PluginFuzz.h"

#include "Midi/MidiConfigManager.h"
#include "Preset/PresetBundle.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PlaylistStore.h"
#include "PresetBrowser/ProductCatalog.h"
#include "SampleFixtures.h"
#include "Samples/AudioSample.h"
#include "Samples/FilePathIndexer.h"
#include "SoundFile.h"
#include "VST2/Vst2Chunk.h"
#include "VST3/InternalParamMessage.h"
#include "ZipFile.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = boost::filesystem;
using namespace Norvane;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::WrapperLib;

namespace {

// Set once in main before any seeding function runs. Seed builds each output path from it.
fs::path gCorpus;

// The bytes go out unformatted and in full length, so zero bytes inside a seed survive. An
// existing seed of the same name is replaced, which lets the tool run again over an old corpus
// folder.
void Seed(const std::string& target, const std::string& what, const std::string& bytes)
{
    const fs::path folder = gCorpus / target;
    fs::create_directories(folder);
    std::ofstream(folder / ("seed-" + what), std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does. SeedFile relies
// on this to catch both cases with one test.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Copies a file that a writer has just produced, or a shipped one, into the corpus. An empty or
// missing file ends the whole run with exit code 1, so a writer that failed cannot pass unnoticed;
// seeds written before that point stay on disk.
void SeedFile(const std::string& target, const std::string& what, const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    if (bytes.empty()) {
        std::cerr << "nothing written for " << target << "/" << what << " (" << path << ")\n";
        std::exit(1);
    }
    Seed(target, what, bytes);
}

// Only the parent folders are created, not the file itself. The name may hold subfolders:
// "Samples/Snare.wav" creates "seeds/Samples".
fs::path Scratch(const std::string& name)
{
    const fs::path path = fs::path(Fuzz::ScratchFolder()) / "seeds" / name;
    fs::create_directories(path.parent_path());
    return path;
}

// The messages one component sends the other, kept by target byte: bit 0 set
// for those the controller receives.
class Tap : public Steinberg::Vst::IConnectionPoint {
  public:
    // The peer is held as a plain pointer with no reference taken, so it must outlive the tap.
    Tap(Steinberg::Vst::IConnectionPoint* peer, uint8_t receiverBit) : mPeer(peer), mReceiverBit(receiverBit) {}
    Steinberg::tresult PLUGIN_API connect(IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(IConnectionPoint*) override { return Steinberg::kResultOk; }
    // Records a message and then passes it on, so the two components still talk to each other
    // while they are tapped.
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        if (Steinberg::Vst::IAttributeList* attributes = GetMessageAttributes(message)) {
            const void* data = nullptr;
            Steinberg::uint32 size = 0;
            // The attribute found first decides the bit: 0 for the internal-parameter attribute, 2
            // for the controller-to-processor one. A message with neither is forwarded but not
            // kept.
            if (attributes->getBinary(kSetInternalParamAttribute, data, size) == Steinberg::kResultOk)
                Keep(0, data, size);
            else if (attributes->getBinary(kContToProcAttribute, data, size) == Steinberg::kResultOk)
                Keep(2, data, size);
        }
        return mPeer ? mPeer->notify(message) : Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Reference counts are ignored because the taps are local variables of PluginSeeds; a real
    // count reaching zero must not delete them.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> mMessages;

  private:
    // Puts one byte in front of a copy of the payload. Bit 0 is the receiver and bit 1 the
    // attribute, so attribute bit 2 on the tap towards the controller gives 2 | 1 = 3, and on the
    // tap towards the processor 2.
    void Keep(uint8_t attributeBit, const void* data, Steinberg::uint32 size)
    {
        std::string bytes(1, static_cast<char>(attributeBit | mReceiverBit));
        bytes.append(static_cast<const char*>(data), size);
        mMessages.push_back(bytes);
    }
    Steinberg::Vst::IConnectionPoint* mPeer;
    uint8_t mReceiverBit;
};

std::string StateOf(Steinberg::Vst::IComponent& component)
{
    return Fuzz::Plugin::StateOf(component);
}

// Starts a real processor and controller joined through two taps, and saves their states and
// messages as seeds. It also fills statePreset from the controller's state, which PresetSeeds
// needs later.
void PluginSeeds(PresetData& statePreset)
{
    Fuzz::LinkBundle(PV_BUNDLE_BINARY_DIR);
    // Declared first so that it is destroyed last, after both components that were initialized
    // with it.
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto processor = Steinberg::owned(new BaseProcessor());
    auto controller = Steinberg::owned(new BaseController());
    if (processor->initialize(host.get()) != Steinberg::kResultOk ||
        controller->initialize(host.get()) != Steinberg::kResultOk) {
        std::cerr << "the plug-in did not start\n";
        std::exit(1);
    }
    // Each tap wraps the receiver: what the processor sends passes through toController, and what
    // the controller sends passes through toProcessor. They are connected before any engine is
    // loaded, so messages caused by the loads and restores below are caught too.
    Tap toController(controller, 1), toProcessor(processor, 0);
    processor->connect(&toController);
    controller->connect(&toProcessor);

    // Taken before an engine is loaded, and used again below as the component part of both VST2
    // chunks.
    const std::string fresh = StateOf(*processor);
    Seed("processor_state", "fresh", fresh);
    processor->LoadEngineOnSlot(27, 1);
    Seed("processor_state", "west-coast", StateOf(*processor));
    processor->LoadEngineOnSlot(26, 2);
    const std::string instruments = StateOf(*processor);
    Seed("processor_state", "two-instruments", instruments);
    // The stream works directly on the string's memory, so the string must live as long as the
    // stream. The const_cast is there because the constructor takes a non-const pointer; setState
    // only reads.
    Steinberg::MemoryStream restore(const_cast<char*>(instruments.data()), static_cast<Steinberg::TSize>(instruments.size()));
    processor->setState(&restore);

    const std::string controllerState = Fuzz::Plugin::StateOf(*controller);
    Seed("controller_state", "fresh", controllerState);
    Steinberg::MemoryStream again(const_cast<char*>(controllerState.data()),
                                  static_cast<Steinberg::TSize>(controllerState.size()));
    // The controller reads its own state back, so the next seed is what it saves after a restore
    // rather than after a fresh start.
    controller->setState(&again);
    Seed("controller_state", "restored", Fuzz::Plugin::StateOf(*controller));

    // The states are held as strings but Pack takes byte vectors, so both parts are converted on
    // the way in and the chunk on the way out.
    const auto pack = [](const std::string& a, const std::string& b) {
        const std::vector<uint8_t> chunk = Vst2Chunk::Pack(std::vector<uint8_t>(a.begin(), a.end()),
                                                           std::vector<uint8_t>(b.begin(), b.end()));
        return std::string(chunk.begin(), chunk.end());
    };
    Seed("vst2_chunk", "session", pack(fresh, controllerState));
    Seed("vst2_chunk", "empty-controller", pack(fresh, ""));

    std::istringstream text(controllerState);
    // The controller's state is itself in the format that the preset loader reads, which is why
    // the same bytes also seed preset_archive.
    LoadPresetDataFromStream(statePreset, text);
    Seed("preset_archive", "controller-state", controllerState);

    // A few of each kind of message, both ways.
    size_t kept = 0;
    // At most 12 messages per tap, so 24 in all. The counter runs on across both taps to keep the
    // names apart: if the first tap gives 5 messages (0 to 4), the second starts at 5.
    for (const Tap* tap : {&toController, &toProcessor})
        for (size_t i = 0; i < tap->mMessages.size() && i < 12; ++i)
            Seed("plugin_messages", std::to_string(kept++), tap->mMessages[i]);
    // The taps go out of scope at the end of this function, so both components must let go of them
    // first, and before they are terminated.
    processor->disconnect(&toController);
    controller->disconnect(&toProcessor);
    controller->terminate();
    processor->terminate();
}

void SampleRecordSeeds()
{
    FilePathIndexer empty(-1, FilePathIndexer::kDefaultMaxPaths);
    Seed("file_index", "empty", empty.Serialize());
    FilePathIndexer index(3, 8);
    int32_t root = -1, sub = -1;
    // The call hands back the new path's index in root, which the next call passes as the parent
    // of "Drums/Kits". The order of the two calls therefore matters.
    index.AddPath("/home/user/Samples", root, -1);
    index.AddPath("Drums/Kits", sub, root);
    index.SetParentId(1);
    Seed("file_index", "two-paths", index.Serialize());

    AudioSample none;
    Seed("audio_sample", "none", SerializeAudioSample(none));
    AudioSample relative;
    relative.SetPath(std::string("Kits/Snare 01.wav"));
    // The same id as the two-path index above, so this sample refers to a path by indexer and
    // position instead of by a full path.
    relative.mIndexerId = 3;
    relative.mPathIndex = 1;
    Seed("audio_sample", "relative", SerializeAudioSample(relative));
    AudioSample absolute;
    // The escapes are the UTF-8 bytes of an accented e, giving a path outside ASCII. A hex escape
    // runs on over following hex digits; here "t" and "." end it.
    absolute.SetPath(std::string("/home/user/Samples/Pad \xc3\xa9t\xc3\xa9.wav"));
    Seed("audio_sample", "absolute", SerializeAudioSample(absolute));
}

void PresetSeeds(const PresetData& statePreset)
{
    // Works on a copy that keeps the content loaded from the controller's state and changes only
    // the identity fields.
    PresetData preset = statePreset;
    preset.mId.mName = "Glass Pad";
    preset.mId.mPack = "Bank";
    preset.mId.mComment = "soft & \"wide\"";
    preset.mId.mCharacteristics = {"Warm", "Evolving"};
    std::ostringstream archive;
    SavePresetDataToStream(archive, preset);
    Seed("preset_archive", "preset", archive.str());

    SPlaylists playlists;
    // The entry numbers 0 and 5 leave a gap, and the second list has no entries at all, so both
    // cases are in the seed.
    playlists.mPlaylists.push_back({0, "Live set", {{0, "/Polyvault 3/User/Bank/Glass Pad"}, {5, "/x/y"}}});
    playlists.mPlaylists.push_back({3, "Empty", {}});
    std::ostringstream lists;
    SavePlaylistsToStream(lists, playlists);
    Seed("preset_archive", "playlists", lists.str());
    std::ostringstream favourite;
    SaveFactoryModifiedToStream(favourite, PresetDataFactoryModified{true});
    Seed("preset_archive", "favourite", favourite.str());
    std::ostringstream files;
    // The length is given because the text holds zero bytes: 4 + 4 + 4 = 12. Without it the string
    // would end after "RIFF".
    SaveFilesToImportToStream(files, {{"Samples/Snare.wav", std::string("RIFF\0\0\0\0WAVE", 12)}});
    Seed("preset_archive", "files", files.str());

    const fs::path file = Scratch("presets/Polyvault 3/User/Bank/Glass Pad");
    fs::create_directories(file.parent_path());
    PresetData::WritePresetFile(file.string(), preset);
    SeedFile("preset_file", "user-preset", file);
    PresetData single;
    single.mId = PresetDataId("Bank", "Single", "Keys", "Someone");
    single.mId.mInstrumentId = 27;
    single.GetFloatValue("Volume") = 0.7f;
    // Three bytes starting with a zero. Without the explicit length the value would be an empty
    // string.
    single.SetStringValue("Blob", std::string("\0\1\2", 3));
    // Writes over the file of the first preset, so that one must already have been copied by
    // SeedFile. The bundle path below is reused in the same way.
    PresetData::WritePresetFile(file.string(), single);
    SeedFile("preset_file", "single", file);

    // A bundle with both presets, the playlists and one additional file.
    const fs::path sample = Scratch("Samples/Snare.wav");
    std::ofstream(sample.string(), std::ios::binary) << "RIFF....WAVEfmt ";
    std::vector<PresetData> presets = {preset, single};
    // Adds the file on each call, with its path on disk first and its name inside the bundle
    // second. It holds sample by reference, so it must not be used after this function returns.
    const ExportCallback withFile = [&](PresetData&, std::vector<FileToExport>& list) {
        list.push_back({sample, "Samples/Snare.wav"});
    };
    const fs::path bundle = Scratch("export.pvbundle");
    Export(bundle, presets, playlists, withFile);
    SeedFile("preset_bundle", "two-presets", bundle);
    SeedFile("zip_reader", "bundle", bundle);
    std::vector<PresetData> one = {single};
    Export(bundle, one, SPlaylists{}, ExportCallback());
    SeedFile("preset_bundle", "one-preset", bundle);

    zip::ZipFile zip;
    // 300 is 0x12C, so the size of the second entry does not fit in one byte of its ZIP header
    // field. Its name also has a folder part, unlike the first.
    std::istringstream a("first entry"), b(std::string(300, 'x'));
    zip.AddFile("a.txt", a);
    zip.AddFile("folder/b.bin", b);
    std::ostringstream zipped;
    zip::Write(zipped, zip);
    Seed("zip_reader", "two-entries", zipped.str());
}

void PlaylistSeeds()
{
    const fs::path root = Scratch("library/presets");
    // Scratch creates only the parent of the name it gets, so a dummy "x" is added and taken off
    // again to have the User folder itself created.
    const fs::path user = Scratch("library/User/x").parent_path();
    fs::create_directories(root / "Polyvault 3" / "User" / "Bank");
    fs::create_directories(user);
    for (const char* name : {"Lead", "Pad"})
        std::ofstream((root / "Polyvault 3" / "User" / "Bank" / name).string()) << "preset";
    const fs::path file = user / PlaylistFile::kFileName;
    // PlaylistFile keeps these paths itself: SaveToFile below is given only the store. They are
    // cleared at the end so that the scratch paths do not stay in force.
    PlaylistFile::SetPlaylistPaths(file.string(), root.string());
    ProductTableCatalog catalog;
    Database database((root / "db.db3").string());
    // Must come before the inserts, which need the Preset_Id table.
    ApplySchema(database, {"Polyvault 3"}, &catalog, nullptr);
    // Name and path are bound, so they need no quoting in the SQL. The path has to be spelled
    // exactly as in the SetPlaylistEntry calls below, which name a preset by its path.
    for (const char* name : {"Lead", "Pad"})
        database.ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                              "time_last_save) VALUES (?, 1, 1, 1, 1, ?, '0')",
                              {std::string(name), (root / "Polyvault 3" / "User" / "Bank" / name).string()});
    PlaylistStore store(database, catalog.GetHostProductId());
    // The name holds all five characters that XML reserves: apostrophe, less-than, quote,
    // greater-than and ampersand.
    store.AddOrRenamePlaylist("Bob's <\"Live\"> & set", 0);
    store.AddOrRenamePlaylist("Empty", 5);
    // Both entries go to playlist 0, at 0 and 7, so the numbers are not contiguous. The playlist
    // stored under 5 gets none.
    store.SetPlaylistEntry((root / "Polyvault 3" / "User" / "Bank" / "Lead").string(), 0, 0);
    store.SetPlaylistEntry((root / "Polyvault 3" / "User" / "Bank" / "Pad").string(), 0, 7);
    PlaylistFile::SaveToFile(store);
    SeedFile("playlist_file", "two-playlists", file);
    SeedFile("xml_reader", "playlists", file);
    PlaylistFile::SetPlaylistPaths("", "");
}

void MidiSeeds()
{
    MidiConfigManager model;
    MidiAssignmentConfig config;
    config.SetName("Default");
    model.StoreMIDIConfig("Default", config);
    // Must precede the assignments, which carry no configuration name and are read back below
    // through the current configuration.
    model.SetCurrentMIDIConfig("Default");
    model.SetMIDICCAssigned(17, 1, 0);
    // The value does not fit a positive int: 0x80000003 becomes -2147483645, so the file holds a
    // negative number. The pair 129, 15 names this same assignment in the two calls that follow.
    model.SetMIDICCAssigned(static_cast<int>(0x80000003u), 129, 15);
    model.SetMIDICCRange(0.5f, 1.0f, 129, 15);
    model.SetMIDICCRelative(true, 129, 15);
    // This is a copy, so the takeover change has no effect on the model until it is stored again
    // under the same name.
    MidiAssignmentConfig withTakeover = model.GetCurrentMIDIConfig();
    withTakeover.assignments[1].takeover = kTakeoverHook;
    model.StoreMIDIConfig("Default", withTakeover);
    // The assignments were made in the model and not in this object, so "Live" is saved without
    // them.
    config.SetName("Live");
    model.StoreMIDIConfig("Live", config);
    const fs::path path = Scratch("plugin.prefmidi.xml");
    model.SaveMIDIConfigs(path.string(), "");
    SeedFile("midi_config", "user", path);
    SeedFile("xml_reader", "midi-configurations", path);
}

void ShippedSeeds()
{
    const fs::path shipped = Fuzz::ShippedResources();
    SeedFile("midi_config", "factory", shipped / "plugin.prefmidi.xml");
    SeedFile("midi_config", "controllers", shipped / "controllers" / "controllers.prefmidi.xml");
    // One shipped file feeds two targets here, because both the configuration reader and the
    // controller description reader take it.
    SeedFile("controller_description", "shipped", shipped / "controllers" / "controllers.prefmidi.xml");
    SeedFile("mapping_file", "shipped", shipped / "mapping.pref.xml");
    SeedFile("xml_reader", "mapping", shipped / "mapping.pref.xml");
    SeedFile("content_file", "product", shipped / "polyvault2_vst3.xml");
    SeedFile("content_file", "west-coast", shipped / "Ormond Dovetail Zorv.xml");
    SeedFile("content_file", "workstation", shipped / "Halvex Zorv.xml");
    const fs::path fixtures = fs::path(PV_SOURCE_DIR) / "wrapperlib" / "tests" / "fixtures";
    for (const char* name : {"product_basic.xml", "instrument_basic.xml"})
        SeedFile("content_file", name, fixtures / name);
}

void SoundSeeds()
{
    using namespace Norvane::PalmyreEngine;
    const fs::path computed = Scratch("computed.wav");
    SoundFile file;
    file.WriteComputedSample(computed.string(), halvextest::Sine(440.0f, 44100.0f, 512), 44100);
    SeedFile("sound_file", "computed", computed);
    const struct {
        const char* what;
        int format;
        int rate;
        // The rates cover three cases for the sound_file target, which asks for 22050: equal to
        // it, below it and above it.
        int channels;
    } kinds[] = {
        {"pcm16-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2},
        {"pcm24-mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 8000, 1},
        {"float-mono.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, 1},
    };
    for (const auto& kind : kinds) {
        const fs::path path = Scratch(kind.what);
        std::vector<float> frames;
        // Writes each sample once per channel, which gives interleaved frames: two channels turn
        // a, b into a, a, b, b. 300 samples become 600 values in stereo and 300 in mono.
        for (float x : halvextest::Sine(220.0f, static_cast<float>(kind.rate), 300))
            frames.insert(frames.end(), static_cast<size_t>(kind.channels), x);
        halvextest::WriteSound(path.string(), kind.format, kind.rate, kind.channels, frames);
        SeedFile("sound_file", kind.what, path);
    }

    const auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    halvextest::VoiceFileBuilder voice;
    // The name must stay "CTRL", because the voice_file target stores the rest of its input as
    // CTRL.CO beside the voice file.
    voice.Name("CTRL").Record(0, 0x30, 0xC0, 0, 0).Record(1, 0x50, 0, 0, 90).Record(2, 0xF4, 0, 0, 64);
    halvextest::ControlFileBuilder control;
    control.Record(0, 0, 0, 4).Record(13, 0xC0, 0, 0).Record(14, 0, 0, 10).Record(15, 0, 0, 50);
    // The voice file comes first, as the target cuts its input at VoiceFile::Image::kVoiceBytes.
    // The builder must produce exactly that many bytes, or the control records would start at the
    // wrong place.
    Seed("voice_file", "with-control", bytes(voice.bytes) + bytes(control.bytes));
    halvextest::VoiceFileBuilder alone;
    alone.Name("NONE");
    Seed("voice_file", "without-control", bytes(alone.bytes));
    // Keeps at most the first 6000 bytes, for the case of a voice file that ends early.
    Seed("voice_file", "short", bytes(alone.bytes).substr(0, 6000));
}

} // namespace

// Returns 2 for wrong usage; a failure while seeding exits with 1 from the function that met it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    // Made absolute at once, so a later change of the working directory cannot move the output.
    gCorpus = fs::absolute(argv[1]);
    Fuzz::Prepare();
    PresetData statePreset;
    // Has to run before PresetSeeds, which builds its first preset on the statePreset filled here.
    PluginSeeds(statePreset);
    SampleRecordSeeds();
    PresetSeeds(statePreset);
    PlaylistSeeds();
    MidiSeeds();
    ShippedSeeds();
    SoundSeeds();
    std::cout << "seeds written to " << gCorpus << "\n";
    return 0;
}
