// The local preset manager built from skins over temporary folders: the sorted
// lists with sub-folder entries, loading (validation, order, data cut or
// padded, nothing applied on a failure), saving (the exact file, refused
// names, refusing an existing file), deleting (factory presets kept, only the
// listed user file removed), the preset-name parameters, the two-way link
// with the handler, and the element's checks.
#include "SkinTestKit.h"

#include "actions/LocalPresetManager.h"

#include "PathTools.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

using Manager = LocalPresetManager;

// Block 0: the view Env (1, 2, 3), Release, Shape (16 data bytes) and Global
// (kept in the preferences file), named by Name (12 bytes). Block 1: Env2
// (11, 12, 13) and Release2, without a name.
constexpr int32_t kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4, kShape = 5, kName = 6, kGlobal = 7;
constexpr int32_t kRelease2 = 14;

const char* const kBlocks = R"(
  <controlled-block preset-name-param="Name"><controlled name="Env"/><controlled param="Release"/>
    <controlled param="Shape"/><controlled param="Global"/></controlled-block>
  <controlled-block><controlled name="Env2"/><controlled param="Release2"/></controlled-block>)";

class TestHandler : public SmartComponent, public Manager::GuiHandler {
  public:
    explicit TestHandler(const std::string& name) : SmartComponent(name) {}
    ~TestHandler() override { EndLife(); }
    void OnPresetNameChanged(size_t block, const std::string& name) override
    {
        mChanges.push_back(std::to_string(block) + ":" + name);
    }
    std::vector<std::string> mChanges;
};

// A view bound to the ids of its "ids" attribute ("1,2,3").
class ListView : public SmartComponent, public IViewControlled {
  public:
    ListView(const std::string& name, IParameterControllerGenerator* generator, const std::vector<uint32_t>& ids)
        : SmartComponent(name), IViewControlled(generator, ids, this)
    {
    }
    ~ListView() override { EndLife(); }
    void UpdateViewFromModel(int32_t paramId) override { mUpdates.push_back(paramId); }
    std::vector<int32_t> mUpdates;
};

std::vector<uint32_t> ParseIds(const std::string& text)
{
    std::vector<uint32_t> ids;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');)
        ids.push_back(static_cast<uint32_t>(std::stoul(part)));
    return ids;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string PresetText(const std::string& flag, int count, const std::vector<std::string>& values)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
    if (!flag.empty())
        text += "\t<protection flag=\"" + flag + "\"/>\n";
    text += "\t<size nb-params=\"" + std::to_string(count) + "\"/>\n";
    for (const std::string& value : values)
        text += "\t<param value=\"" + value + "\"/>\n";
    return text + "</rootnode>\n";
}

class LocalPresetTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mPath = "localpresets/" + test;
        mDataFolder = Norvane::Resources::GetInstance().GetProductDataFolder() + "localpresets/" + test;
        fs::remove_all(mDataFolder);
        mFactory = mResources.Root() + mPath + "/Factory/";
        mUser = mDataFolder + "/User/";
        fs::create_directories(mFactory);

        Prepare(mBuilder);
    }
    // The parameters and product components of the skins.
    static void Prepare(SkinTestBuilder& builder)
    {
        builder.AddContinuous(kAttack, "Attack", 0.1f);
        builder.AddContinuous(kDecay, "Decay", 0.2f);
        builder.AddContinuous(kSustain, "Sustain", 0.3f);
        builder.AddContinuous(kRelease, "Release", 0.4f);
        builder.AddData(kShape, "Shape", 16);
        builder.AddData(kName, "Name", 12);
        builder.AddContinuous(kGlobal, "Global", 0.7f).mPresetParam = false;
        for (int32_t id = 11; id <= 13; ++id)
            builder.AddContinuous(id, "E2_" + std::to_string(id - 10), 0.0f);
        builder.AddContinuous(kRelease2, "Release2", 0.0f);
        builder.mProductComponents["lp-handler"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
            return new TestHandler(title);
        };
        builder.mProductComponents["list-view"] = [&builder](XmlNode* node,
                                                             const std::string& title) -> SmartComponent* {
            return new ListView(title, &builder, ParseIds(node->first_attribute("ids")->value()));
        };
    }
    void TearDown() override { fs::remove_all(mDataFolder); }

    std::string Skin(const std::string& attributes, const std::string& blocks = kBlocks) const
    {
        return R"(<rootnode><constants><string name="IDXB" value="0"/></constants>
            <components x="0" y="0" w="300" h="100">
            <lp-handler title="Browser" x="0" y="0" w="100" h="20"/>
            <list-view title="Env" x="0" y="20" w="100" h="20" ids="1,2,3"/>
            <list-view title="Env2" x="0" y="40" w="100" h="20" ids="11,12,13"/>
            </components><actions>
            <localpresetmanager title="LP" extension="env" path=")" +
               mPath + "\" handler=\"Browser\" " + attributes + ">" + blocks +
               "</localpresetmanager></actions></rootnode>";
    }
    Manager& Build(const std::string& attributes = {}, const std::string& blocks = kBlocks)
    {
        EXPECT_TRUE(mBuilder.BuildUI(mSkins.Write("lp_gui.xml", Skin(attributes, blocks)), "", false))
            << mBuilder.GetErrorText();
        auto* manager = dynamic_cast<Manager*>(mBuilder.FindAction("LP"));
        if (!manager)
            throw std::runtime_error("no manager: " + mBuilder.GetErrorText());
        return *manager;
    }
    std::string BuildError(const std::string& attributes, const std::string& blocks = kBlocks)
    {
        return BuildErrorOf(Skin(attributes, blocks));
    }
    // Each build on a builder of its own: constants stay in a builder.
    std::string BuildErrorOf(const std::string& skin)
    {
        SkinTestBuilder builder;
        Prepare(builder);
        EXPECT_FALSE(builder.BuildUI(mSkins.Write("lp_gui.xml", skin), "", false));
        return builder.GetErrorText();
    }
    TestHandler& Handler() { return dynamic_cast<TestHandler&>(*mBuilder.FindComponent("Browser")); }

    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    std::vector<uint8_t>& Data(int32_t id) { return mBuilder.Find(id)->mData; }
    std::string NameText()
    {
        return std::string(reinterpret_cast<const char*>(Data(kName).data()), Data(kName).size());
    }
    std::vector<float> BlockValues() { return {Value(kAttack), Value(kDecay), Value(kSustain), Value(kRelease)}; }

    SkinFolder mSkins{"lp_skins"};
    PictureTree mResources{"lp_resources"};
    ScopedResourcesFolder mResourcesScope{mResources.Root()};
    SkinTestBuilder mBuilder;
    std::string mPath;
    std::string mDataFolder;
    std::string mFactory;
    std::string mUser;
    LogCapture mLog;
};

const std::string kShape10 = "MDEyMzQ1Njc4OQ=="; // "0123456789"

TEST_F(LocalPresetTest, ListsSortedPresetsOfBothFolders)
{
    WriteFile(mFactory + "b.env", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "a.env", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "c.txt", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "d.ENV", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "Bass/z.env", PresetText("Factory", 0, {}));
    WriteFile(mUser + "x.env", PresetText("User", 0, {}));
    Manager& manager = Build();
    EXPECT_EQ(manager.GetFactoryPresets(), (std::vector<std::string>{"a", "b"})) << "no sub-folders by default";
    EXPECT_EQ(manager.GetUserPresets(), std::vector<std::string>{"x"});
    EXPECT_EQ(manager.GetPresetNameFromIdx(2), "x");
    EXPECT_EQ(manager.GetPresetPathFromIdx(2), mUser + "x.env");
    EXPECT_EQ(manager.GetPresetNameFromIdx(3), "");
    EXPECT_EQ(manager.GetLastError(), Manager::kFileNotFound);
    EXPECT_TRUE(mLog.Contains(" Preset idx out of bounds."));

    // A file gone since the scan is no regular file any more.
    fs::remove(mFactory + "b.env");
    EXPECT_EQ(manager.GetPresetPathFromIdx(1), "");
    EXPECT_EQ(manager.GetLastError(), Manager::kCorrupted);
}

TEST_F(LocalPresetTest, SubFolderEntriesFollowTheFolderOwnPresets)
{
    WriteFile(mFactory + "z.env", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "Bass/b.env", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "Bass/a.env", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "Bass/Deep/c.env", PresetText("Factory", 0, {}));
    WriteFile(mFactory + "Arp/k.env", PresetText("Factory", 0, {}));
    Manager& manager = Build("show-subfolders=\"1\"");
    manager.ScanPresetFolders();
    EXPECT_EQ(manager.GetFactoryPresets(), (std::vector<std::string>{"z", "Arp/k", "Bass/a", "Bass/b"}));
    EXPECT_EQ(manager.GetPresetNameFromIdx(2), "a");
    EXPECT_EQ(manager.GetPresetPathFromIdx(2), mFactory + "Bass/a.env");
}

TEST_F(LocalPresetTest, LoadsValuesInBlockOrderWithoutNotification)
{
    WriteFile(mFactory + "Soft.env", PresetText("Factory", 5, {"0.5", "0.25", " 0.125", "1.000000", kShape10}));
    Manager& manager = Build();
    Handler().mChanges.clear();
    mBuilder.mEdits.clear();
    ASSERT_TRUE(manager.LoadPreset(0, 0)) << manager.GetLastErrorText();
    EXPECT_EQ(manager.GetLastErrorText(), "No error.");
    EXPECT_EQ(BlockValues(), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    EXPECT_FLOAT_EQ(Value(kGlobal), 0.7f) << "a preferences parameter is no part of the block";
    std::vector<uint8_t> shape{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    shape.resize(16, 0);
    EXPECT_EQ(Data(kShape), shape) << "10 bytes into 16: padded with zeros";
    EXPECT_EQ(NameText(), std::string("Soft") + std::string(8, '\0'));
    EXPECT_EQ(manager.GetParamValueText(0), "Soft");
    for (const FakeEdit& edit : mBuilder.mEdits)
        EXPECT_FALSE(edit.mFlag) << "edit of " << edit.mParamId << " notified";
    EXPECT_TRUE(Handler().mChanges.empty()) << "the manager's own write is not reported back";
    auto& view = dynamic_cast<ListView&>(*mBuilder.FindComponent("Env"));
    EXPECT_NE(std::find(view.mUpdates.begin(), view.mUpdates.end(), kDecay), view.mUpdates.end())
        << "the bound view sees the loaded value";
}

TEST_F(LocalPresetTest, FewerValuesLeaveTheRestAndDataIsCut)
{
    WriteFile(mUser + "three.env", PresetText("User", 3, {"0.9", "0.8", "0.7"}));
    // 20 bytes, then a bad group: the bytes before it are kept and cut to 16.
    WriteFile(mUser + "long.env", PresetText("User", 5, {"0", "0", "0", "0", "MDEyMzQ1Njc4OWFiY2RlZmdoaWo!AAA"}));
    Manager& manager = Build();
    ASSERT_TRUE(manager.LoadPreset(1, 0));
    EXPECT_EQ(BlockValues(), (std::vector<float>{0.9f, 0.8f, 0.7f, 0.4f}));
    ASSERT_TRUE(manager.LoadPreset(0, 0));
    const std::string expected = "0123456789abcdef";
    EXPECT_EQ(Data(kShape), std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_TRUE(mLog.Contains(" Error while reading preset (bad data for param index 4 - name Shape)"));
}

TEST_F(LocalPresetTest, ReadFailuresApplyNothing)
{
    struct Case {
        const char* mFile;
        std::string mText;
        int32_t mError;
        const char* mLogged;
    };
    const std::vector<Case> cases = {
        {"a_count", PresetText("User", 3, {"0.9", "0.9"}), Manager::kCorrupted,
         " Invalid preset : inconsistent nb of param between size node and param nodes."},
        {"b_nosize", "<rootnode><param value=\"0.9\"/></rootnode>", Manager::kCorrupted,
         " Invalid preset : no size node found."},
        {"c_sizeattr", "<rootnode><size/><param value=\"0.9\"/></rootnode>", Manager::kCorrupted,
         " Invalid preset : invalid size node format."},
        {"d_toomany", PresetText("User", 6, {"0.9", "0.9", "0.9", "0.9", kShape10, "0.9"}), Manager::kCannotRead,
         " Error while reading preset (idx = 5)"},
        {"e_novalue", "<rootnode><size nb-params=\"2\"/><param value=\"0.9\"/><param/></rootnode>",
         Manager::kCannotRead, " Error while reading preset (no value for param index 1)"},
        {"f_broken", "<rootnode><size nb-params=\"1\"/><param value=\"0.9\"</rootnode>", Manager::kCannotOpen,
         " Error on opening XML file ("},
        {"g_noroot", "<preset><size nb-params=\"0\"/></preset>", Manager::kCannotOpen, " Error on opening XML file ("},
        {"h_empty", "", Manager::kCannotOpen, " Error on opening XML file ("},
    };
    for (const Case& item : cases)
        WriteFile(mUser + item.mFile + ".env", item.mText);
    Manager& manager = Build();
    ASSERT_EQ(manager.GetUserPresets().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].mFile);
        EXPECT_FALSE(manager.LoadPreset(i, 0));
        EXPECT_EQ(manager.GetLastError(), cases[i].mError) << manager.GetLastErrorText();
        EXPECT_TRUE(mLog.Contains(cases[i].mLogged));
        EXPECT_EQ(BlockValues(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_EQ(manager.GetParamValueText(0), "");
    }
    EXPECT_FALSE(manager.LoadPreset(cases.size(), 0));
    EXPECT_EQ(manager.GetLastErrorText(), "File not found.");
    EXPECT_FALSE(manager.LoadPreset(0, 2));
    EXPECT_EQ(manager.GetLastErrorText(), "Could not load/save parameters.");
    EXPECT_TRUE(mLog.Contains(" Trying to set param ids from an out of bounds target"));
    // Four parameters in block 1: a file of five is refused there.
    EXPECT_FALSE(manager.LoadPreset(3, 1));
    EXPECT_EQ(manager.GetLastError(), Manager::kCannotRead);
}

TEST_F(LocalPresetTest, SavesTheExactDocument)
{
    Manager& manager = Build();
    mBuilder.Find(kAttack)->mValue = 0.5f;
    const std::string shape = "0123456789";
    Data(kShape).assign(shape.begin(), shape.end());
    Data(kShape).resize(16, 0);
    ASSERT_TRUE(manager.SavePreset("Mine", 0, true)) << manager.GetLastErrorText();
    EXPECT_EQ(ReadFile(mUser + "Mine.env"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                            "<rootnode>\n"
                                            "\t<protection flag=\"User\"/>\n"
                                            "\t<size nb-params=\"5\"/>\n"
                                            "\t<param value=\"0.500000\"/>\n"
                                            "\t<param value=\"0.200000\"/>\n"
                                            "\t<param value=\"0.300000\"/>\n"
                                            "\t<param value=\"0.400000\"/>\n"
                                            "\t<param value=\"MDEyMzQ1Njc4OQAAAAAAAA==\"/>\n"
                                            "</rootnode>\n\n");
    EXPECT_EQ(manager.GetUserPresets(), std::vector<std::string>{"Mine"}) << "scanned after the save";
    EXPECT_EQ(manager.GetParamValueText(0), "Mine");

    // What was saved loads back.
    mBuilder.Find(kAttack)->mValue = 0.9f;
    Data(kShape).assign(16, 0xFF);
    ASSERT_TRUE(manager.LoadPreset(0, 0));
    EXPECT_FLOAT_EQ(Value(kAttack), 0.5f);
    EXPECT_EQ(Data(kShape)[0], '0');
    EXPECT_EQ(Data(kShape)[15], 0);
}

TEST_F(LocalPresetTest, ExistingNamesAreRefusedOnlyWhenAsked)
{
    Manager& manager = Build();
    ASSERT_TRUE(manager.SavePreset("Twice", 0, true));
    mBuilder.Find(kAttack)->mValue = 0.75f;
    EXPECT_FALSE(manager.SavePreset("Twice", 0, true));
    EXPECT_EQ(manager.GetLastErrorText(), "Preset already existing. Please choose another name.");
    EXPECT_EQ(ReadFile(mUser + "Twice.env").find("0.750000"), std::string::npos) << "the first file stays";
    ASSERT_TRUE(manager.SavePreset("Twice", 0, false));
    EXPECT_NE(ReadFile(mUser + "Twice.env").find("0.750000"), std::string::npos);
    EXPECT_FALSE(manager.SavePreset("Twice", 5, false));
    EXPECT_EQ(manager.GetLastError(), Manager::kBadBlock);
}

TEST_F(LocalPresetTest, NamesThatAreNoPlainFileNameAreRefused)
{
    Manager& manager = Build();
    const std::vector<std::string> names = {
        "", "../escape", "..", "a/b", "a\\b", "tab\there", std::string("nul\0x", 5), "del\x7f"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager.SavePreset(name, 0, false));
        EXPECT_EQ(manager.GetLastError(), Manager::kCannotCreate);
    }
    EXPECT_TRUE(manager.GetUserPresets().empty());
    EXPECT_FALSE(fs::exists(mDataFolder + "/escape.env"));
    EXPECT_EQ(std::distance(fs::directory_iterator(mUser), fs::directory_iterator()), 0);
    EXPECT_TRUE(manager.SavePreset("Pad. 2 (soft)", 0, true)) << "dots and spaces are fine";
}

TEST_F(LocalPresetTest, DeletesOnlyUserPresetFiles)
{
    WriteFile(mFactory + "f.env", PresetText("Factory", 0, {}));
    WriteFile(mUser + "claims_factory.env", PresetText("Factory", 0, {}));
    WriteFile(mUser + "odd_flag.env", PresetText("Shared", 0, {}));
    WriteFile(mUser + "plain.env", PresetText("User", 0, {}));
    WriteFile(mUser + "torn.env", "<rootnode><protection flag=");
    WriteFile(mUser + "keep.txt", "not a preset");
    Manager& manager = Build();
    ASSERT_EQ(manager.GetUserPresets(), (std::vector<std::string>{"claims_factory", "odd_flag", "plain", "torn"}));

    EXPECT_FALSE(manager.DeletePreset(0));
    EXPECT_EQ(manager.GetLastErrorText(), "Removing factory presets is not allowed.");
    EXPECT_TRUE(fs::exists(mFactory + "f.env"));
    EXPECT_FALSE(manager.DeletePreset(1));
    EXPECT_EQ(manager.GetLastError(), Manager::kFactoryProtected);
    EXPECT_TRUE(fs::exists(mUser + "claims_factory.env"));

    EXPECT_TRUE(manager.DeletePreset(2)) << manager.GetLastErrorText();
    EXPECT_TRUE(mLog.Contains(" Unkonwn protection flag. Set to User by default"));
    EXPECT_FALSE(fs::exists(mUser + "odd_flag.env"));
    EXPECT_EQ(manager.GetUserPresets(), (std::vector<std::string>{"claims_factory", "plain", "torn"}));
    EXPECT_TRUE(manager.DeletePreset(3)) << "an unreadable file counts as a user preset";
    EXPECT_TRUE(manager.DeletePreset(2));
    EXPECT_EQ(manager.GetUserPresets(), std::vector<std::string>{"claims_factory"});
    EXPECT_TRUE(fs::exists(mUser + "keep.txt"));
    EXPECT_FALSE(manager.DeletePreset(7));
    EXPECT_EQ(manager.GetLastError(), Manager::kFileNotFound);
}

TEST_F(LocalPresetTest, PrioritaryBindingLoadsFirst)
{
    Manager& manager = Build("prioritary-param=\"2\"");
    EXPECT_EQ(manager.GetPrioritaryBinding(), 2);
    EXPECT_EQ(manager.GetParamOrder(0), (std::vector<int32_t>{kSustain, kAttack, kDecay, kRelease, kShape}));
    ASSERT_TRUE(manager.SavePreset("Order", 0, true));
    const std::string text = ReadFile(mUser + "Order.env");
    EXPECT_LT(text.find("0.300000"), text.find("0.100000"));
    EXPECT_LT(text.find("0.100000"), text.find("0.200000"));
}

TEST_F(LocalPresetTest, AViewTargetMovedToOtherParametersIsFollowed)
{
    WriteFile(mUser + "moved.env", PresetText("User", 5, {"0.9", "0.8", "0.7", "0.6", kShape10}));
    Manager& manager = Build();
    // A block selector points the envelope view at the second envelope.
    dynamic_cast<ListView&>(*mBuilder.FindComponent("Env")).SetParamIds({11, 12, 13});
    EXPECT_EQ(manager.GetParamOrder(0), (std::vector<int32_t>{11, 12, 13, kRelease, kShape}));
    ASSERT_TRUE(manager.LoadPreset(0, 0)) << manager.GetLastErrorText();
    EXPECT_EQ((std::vector<float>{Value(11), Value(12), Value(13)}), (std::vector<float>{0.9f, 0.8f, 0.7f}));
    EXPECT_EQ(BlockValues(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.6f})) << "the first envelope stays";
}

TEST_F(LocalPresetTest, ValuesIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous ? previous : "C";
    bool switched = false;
    for (const char* locale : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, locale)) {
            switched = true;
            break;
        }
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    WriteFile(mUser + "dot.env", PresetText("User", 1, {"0.25"}));
    Manager& manager = Build();
    mBuilder.Find(kAttack)->mValue = 0.5f;
    const bool saved = manager.SavePreset("Comma", 0, true);
    const bool loaded = manager.LoadPreset(0, 0);
    std::setlocale(LC_NUMERIC, restore.c_str());
    ASSERT_TRUE(saved);
    ASSERT_TRUE(loaded);
    EXPECT_NE(ReadFile(mUser + "Comma.env").find("\"0.500000\""), std::string::npos);
    EXPECT_FLOAT_EQ(Value(kAttack), 0.25f);
}

TEST_F(LocalPresetTest, PresetNameParameterIsCutAndReported)
{
    Manager& manager = Build();
    manager.SetParamFromText(0, "A name longer than twelve");
    EXPECT_EQ(NameText(), "A name longe");
    EXPECT_EQ(manager.GetParamValueText(0), "A name longe");
    manager.SetParamFromText(1, "no name parameter");
    manager.SetParamFromText(9, "out of range");
    EXPECT_EQ(manager.GetParamValueText(1), "");
    EXPECT_EQ(manager.GetParamValueText(9), "");

    // Another writer (a host, a preset) changes the name: the handler hears of it.
    Handler().mChanges.clear();
    RecordingView writer(&mBuilder, std::vector<uint32_t>{static_cast<uint32_t>(kName)}, nullptr);
    const std::string name = "Lead";
    writer.SetAllParamData({name.data(), static_cast<int32_t>(name.size())}, false);
    EXPECT_EQ(Handler().mChanges, std::vector<std::string>{"0:Lead"});
    EXPECT_EQ(manager.GetParamValueText(0), "Lead");
}

TEST_F(LocalPresetTest, EitherSideMayGoFirst)
{
    Manager& manager = Build();
    TestHandler& handler = Handler();
    EXPECT_EQ(handler.GetLocalPresetManager(), &manager);
    EXPECT_EQ(manager.GetHandler(), &handler);
    auto* parent = dynamic_cast<SmartComponent*>(handler.getParentComponent());
    ASSERT_NE(parent, nullptr);
    delete parent->ReleaseChildComponent("Browser");
    EXPECT_EQ(manager.GetHandler(), nullptr);
    RecordingView writer(&mBuilder, std::vector<uint32_t>{static_cast<uint32_t>(kName)}, nullptr);
    const std::string name = "After";
    writer.SetAllParamData({name.data(), static_cast<int32_t>(name.size())}, false);

    TestHandler orphan("Orphan");
    {
        FakeControllerGenerator generator(mBuilder);
        Manager local("Local", &generator, {static_cast<uint32_t>(kAttack)}, {}, {});
        local.SetExtension("env");
        local.SetPresetFolder(mPath);
        local.SetHandler(&orphan);
        EXPECT_EQ(orphan.GetLocalPresetManager(), &local);
    }
    EXPECT_EQ(orphan.GetLocalPresetManager(), nullptr);
}

TEST_F(LocalPresetTest, AnUncreatableUserFolderListsNothing)
{
    WriteFile(mFactory + "f.env", PresetText("Factory", 0, {}));
    // A file where the User folder's parent should be.
    WriteFile(mDataFolder, "in the way");
    Manager& manager = Build();
    EXPECT_TRUE(manager.GetUserPresets().empty());
    EXPECT_TRUE(mLog.Contains(" Cannot create the preset folder "));
    EXPECT_EQ(manager.GetFactoryPresets(), std::vector<std::string>{"f"}) << "the shipped presets stay";
    EXPECT_FALSE(manager.SavePreset("Nowhere", 0, false));
    EXPECT_EQ(manager.GetLastError(), Manager::kCannotCreate);
    fs::remove(mDataFolder);
}

TEST_F(LocalPresetTest, ElementChecks)
{

    EXPECT_NE(BuildError("", R"(<controlled-block><controlled name="Env" param="Release"/></controlled-block>)")
                  .find("LP: controlled can't have both 'name' and 'param' attribute."),
              std::string::npos);
    EXPECT_NE(BuildError("", R"(<controlled-block><controlled/></controlled-block>)")
                  .find("LP: controlled requires either 'name' or 'param' attribute."),
              std::string::npos);
    EXPECT_NE(BuildError("", R"(<controlled-block><controlled param="Missing"/></controlled-block>)").find("Missing"),
              std::string::npos);
    EXPECT_NE(BuildErrorOf(ReplaceAll(Skin(""), "handler=\"Browser\"", "handler=\"Env\""))
                  .find("Local Preset Manager : handler Env not found."),
              std::string::npos)
        << "a component that is no handler";
    EXPECT_NE(BuildErrorOf(ReplaceAll(Skin(""), "path=\"" + mPath + "\"", "path=\"\""))
                  .find("Local Preset Manager : The preset path is empty."),
              std::string::npos);
    EXPECT_NE(BuildErrorOf(ReplaceAll(Skin(""), "extension=\"env\"", "")).find("extension"), std::string::npos);
}

TEST_F(LocalPresetTest, ArrayItemsAreBlocksInOrder)
{
    const std::string blocks = R"(<array><replace src="IDXB" from="1" to="2"/>
        <controlled-block><controlled param="E2_IDXB"/></controlled-block></array>)";
    Manager& manager = Build("", blocks);
    ASSERT_EQ(manager.GetBlocks().size(), 2u);
    EXPECT_EQ(manager.GetParamOrder(0), std::vector<int32_t>{11});
    EXPECT_EQ(manager.GetParamOrder(1), std::vector<int32_t>{12});
    EXPECT_EQ(manager.GetPresetNameParams(), (std::vector<int32_t>{-1, -1}));
}

} // namespace
