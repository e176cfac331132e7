// Every XML reader of the plug-in refuses a document nested far too deep with
// the reading helper's error, instead of running out of stack.
#include "ContentFixtures.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputMidiManager.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamMappingMgr.h"
#include "Params/Preferences.h"
#include "Params/XmlDocument.h"
#include "Resources.h"
#include "VST3/FeaturedPresets.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Norvane::WrapperLib;

namespace {

// Offers no output names and opens no port, so an OutputMidiManager can be built without MIDI
// hardware.
class NoMidiPorts : public IMidiOutputPorts {
  public:
    std::vector<std::string> GetOutputNames() override { return {}; }
    std::unique_ptr<IMidiOutputPort> OpenOutput(int) override { return nullptr; }
};

// Preferences asks this virtual method for its file, so the override points Load at the generated
// document and away from real settings.
class PreferencesAt : public Preferences {
  public:
    explicit PreferencesAt(std::string path) : mPath(std::move(path)) {}
    std::string GetFilePath() const override { return mPath; }

  private:
    std::string mPath;
};

// A "rootnode" document whose first child opens `depth` levels; the deepest
// ones are left open (a well-formed million levels would pass every size limit).
std::string DeepDocument(size_t depth, bool closed)
{
    std::string text = "<?xml version=\"1.0\"?>\n<rootnode version=\"1.0.0\">";
    // A closed level takes 3 characters to open and 4 to close, 7 in all; the 16 leave room for
    // the closing rootnode tag.
    text.reserve(text.size() + depth * 7 + 16);
    for (size_t i = 0; i < depth; ++i)
        text += "<b>";
    for (size_t i = 0; closed && i < depth; ++i)
        text += "</b>";
    return text + (closed ? "</rootnode>\n" : "");
}

struct Reader {
    const char* mName;
    const char* mFileName; // where the reader looks, inside the case's folder
    // True when the reader reported a failure (by its result, or by an exception it let through).
    std::function<bool(const std::string& folder, const std::string& path)> mRefuses;
};

} // namespace

TEST(DeepXml, EveryReaderRefusesTheDocumentWithTheDepthError)
{
    // The mapping case below changes this process-wide folder, so it is kept here and put back at
    // the end of the test.
    const std::string resources = Norvane::Resources::GetInstance().GetResourcesFolder();
    // Answers every name lookup with the same value. The lambdas below hold it by reference, so it
    // has to outlive the table of readers.
    const auto noNames = [](const std::string&) -> uint32_t { return ~0u; };
    const Reader readers[] = {
        {"content", "content.xml",
         [](const std::string&, const std::string& path) {
             ContentLoader loader(9, {});
             return loader.Load(path, "") == Norvane::MultiThreadLoader::kLoadFailed;
         }},
        {"skin", "skin_gui.xml",
         [](const std::string&, const std::string& path) { return !Norvane::XMLReader(path).mOk; }},
        {"featured list", "presets.featured.xml",
         [](const std::string& folder, const std::string&) {
             return FindInitPresetPath("Polyvault 3", folder, "presets.featured.xml").empty();
         }},
        {"mapping", "mapping.pref.xml",
         [](const std::string& folder, const std::string&) {
             // LoadConfig takes no path, so the file can be reached just by moving the resources
             // folder to the case's own folder.
             Norvane::Resources::GetInstance().SetResourcesFolder(folder + "/");
             InstrumentParamDescProxy proxy;
             ParamMappingMgr mapping(nullptr, &proxy);
             return !mapping.LoadConfig();
         }},
        {"MIDI assignments", "plugin.prefmidi.xml",
         [&noNames](const std::string&, const std::string& path) {
             Norvane::JuceNorvaneLib::MidiConfigManager configs;
             return !configs.LoadMIDIConfigs(path, false, noNames);
         }},
        {"MIDI controller description", "controllers.prefmidi.xml",
         [&noNames](const std::string&, const std::string& path) {
             // Covers two readers of the same file: the first has to return false, the second has
             // to throw.
             OutputMidiManager output(nullptr, std::make_shared<NoMidiPorts>());
             if (output.LoadMIDIControllers(path, noNames))
                 return false;
             try {
                 OutputMidiManager::ParseControllerNames(path);
             } catch (const std::exception& e) {
                 // ParseControllerNames reports by exception, so its text is written to the log
                 // here, where the common check looks for it.
                 NV_LOG("midi", kLogError, e.what());
                 return true;
             }
             return false;
         }},
        {"preferences", "plugin.pref.xml",
         [](const std::string&, const std::string& path) { return !PreferencesAt(path).Load(); }},
    };
    for (const Reader& reader : readers) {
        // The smaller document is well formed, so nothing but its depth can be refused. The larger
        // one stays open and takes about 3 MB.
        for (const size_t depth : {size_t(10000), size_t(1000000)}) {
            SCOPED_TRACE(std::string(reader.mName) + " at " + std::to_string(depth));
            // Has to name the same place as the path written next, because some readers get the
            // folder and others the file. The depth is part of it, so both rounds use new paths.
            const std::string folder = PvTest::ScratchFolder() + "/deep/" + reader.mName + "/" + std::to_string(depth);
            const std::string path = PvTest::WriteFile("deep/" + std::string(reader.mName) + "/" +
                                                           std::to_string(depth) + "/" + reader.mFileName,
                                                       DeepDocument(depth, depth < 100000));
            PvTest::LogCapture log;
            EXPECT_TRUE(reader.mRefuses(folder, path));
            // A refusal alone is not enough: a reader that looked in the wrong place would fail
            // too, but with another text.
            EXPECT_TRUE(log.Contains(Norvane::XmlTools::TooDeepText())) << log.All();
        }
    }
    Norvane::Resources::GetInstance().SetResourcesFolder(resources);
}

TEST(DeepXml, ContentNestedAsDeepAsRealFilesStillLoads)
{
    // Blocks inside blocks, each level one repetition, well within the limit.
    std::string vst = PvTest::Param("Top");
    const size_t levels = 40;
    for (size_t i = 0; i < levels; ++i)
        vst += "<block name=\"L\" nbblock=\"1\">";
    vst += PvTest::Param("Leaf");
    for (size_t i = 0; i < levels; ++i)
        vst += "</block>";
    PvTest::ContentParts parts;
    parts.mVst = vst;
    // The leaf parameters refer to Mixer, so the shared list is replaced for this load and its old
    // content kept.
    const std::vector<ProcessorDescriptor> saved = ProcessorDescriptors::GetInstance().GetDescriptors();
    ProcessorDescriptors::GetInstance().Reset({{"x64/mixer.so", "Mixer", 0, true}});
    PvTest::LogCapture log;
    ContentLoader loader(8, {});
    const int32_t result = loader.Load(PvTest::WriteContent("nested_blocks", parts), "");
    // Comes before the assertion, which leaves the function on failure and would otherwise skip
    // the restore.
    ProcessorDescriptors::GetInstance().Reset(saved);
    ASSERT_EQ(result, 0) << log.All();
    std::vector<std::string> leaves;
    for (const ParamDescriptor& descriptor : InstrumentParamDescArray::GetInstance().GetTable(8)->GetVstDescriptors())
        if (descriptor.mName.size() > 4 && descriptor.mName.compare(descriptor.mName.size() - 4, 4, "Leaf") == 0)
            leaves.push_back(descriptor.mName);
    // With one repetition per level the count does not multiply: 1 to the power of 40 is a single
    // leaf.
    ASSERT_EQ(leaves.size(), 1u);
    // Each of the 40 levels puts one capital L into the name and Leaf adds its own, 41 in total,
    // so a dropped level would show.
    EXPECT_EQ(size_t(std::count(leaves[0].begin(), leaves[0].end(), 'L')), levels + 1) << leaves[0];
}
