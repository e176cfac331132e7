// The note-curve editor over the fake parameter layer: the curve block read,
// written, saved in a preset file and read back as a preset load does, a corrupted block, the note
// table of a bent segment, the note activity and the picture.
#include "ElementFixture.h"
#include "LogCapture.h"
#include "ImageProbes.h"

#include "widgets/EditorFunctions.h"
#include "widgets/NoteCurveEditor.h"
#include "Preset/PresetData.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int32_t kNote = 2000;
constexpr int32_t kGui = 2200;
constexpr int32_t kTable = 2201;

class NoteCurveTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        for (int note = 0; note < 128; ++note)
            mBuilder.AddContinuous(kNote + note, "Nc_Note" + std::to_string(note));
        mBuilder.AddData(kGui, "Nc_Curve", NoteCurveEditor::kBlockSize);
        mBuilder.AddData(kTable, "Nc_Table", NoteCurveEditor::kTableSize);
        mBuilder.GetContext().mConstants["PARAM_IDX"] = "0";
    }
    void Store(const NoteCurveEditor::CurveBlock& block)
    {
        mBuilder.Find(kGui)->mData = NoteCurveEditor::SerialiseBlock(block);
    }
    NoteCurveEditor& MakeEditor(const std::string& attributes = "")
    {
        return Make<NoteCurveEditor>(
            NoteCurveEditor::Create,
            "<notecurveeditor x=\"0\" y=\"0\" w=\"508\" h=\"264\" segment-color=\"ff3fc1c9\" max-points=\"32\" "
            "text-color=\"ff9fb0c2\" fontsize=\"12\" multi-param=\"Nc_NotePARAM_IDX\" param-idx-min=\"0\" "
            "param-idx-max=\"127\" " +
                attributes +
                "><multiple_params param=\"Nc_Curve\"/><multiple_params param=\"Nc_Table\"/></notecurveeditor>");
    }
    std::vector<float> Table()
    {
        const std::vector<uint8_t>& bytes = mBuilder.Find(kTable)->mData;
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
};

TEST_F(NoteCurveTest, TheBlockSurvivesASaveAndReload)
{
    NoteCurveEditor::CurveBlock block;
    block.mCount = 3;
    block.mX = {0.0f, 0.4f, 1.0f};
    block.mY = {0.2f, 0.7f, 0.1f};
    block.mTension = {2.0f, -1.0f};
    Store(block);
    NoteCurveEditor& editor = MakeEditor();
    ASSERT_EQ(editor.GetPointCount(), 3);
    // An edit writes the block back; the saved bytes, loaded again, give the same curve.
    editor.SendPointsToParamsFrom(0);
    const std::vector<uint8_t> saved = mBuilder.Find(kGui)->mData;
    ASSERT_EQ(saved.size(), static_cast<size_t>(NoteCurveEditor::kBlockSize));
    bool corrupted = true;
    const NoteCurveEditor::CurveBlock written = NoteCurveEditor::ParseBlock(saved.data(), 384, corrupted);
    EXPECT_FALSE(corrupted);
    EXPECT_EQ(written.mCount, 3);
    EXPECT_NEAR(written.mX[1], 0.4f, 0.01f);
    EXPECT_NEAR(written.mY[1], 0.7f, 0.01f);
    EXPECT_NEAR(written.mTension[0], 2.0f, 0.01f);
    EXPECT_NEAR(written.mTension[1], -1.0f, 0.01f);
    EXPECT_FLOAT_EQ(written.mX[5], 0.0f) << "entries past the count are 0";

    // The block saved in a preset file, as the controller keeps a data
    // parameter (its raw bytes under the parameter's name); another preset;
    // then the file read back and loaded.
    PresetData preset;
    preset.mId = PresetDataId("Curves", "Bent keys", "Keys", "Test");
    preset.mStringValues["Nc_Curve"] = std::string(saved.begin(), saved.end());
    const std::string folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                   .getChildFile("pv_note_curve_" + juce::String(juce::Time::currentTimeMillis()))
                                   .getFullPathName()
                                   .toStdString();
    const std::string path = preset.mId.BuildFilePath(folder);
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    NoteCurveEditor::CurveBlock other;
    other.mX[1] = 1.0f;
    mBuilder.SetData(0, kGui, NoteCurveEditor::SerialiseBlock(other).data(), NoteCurveEditor::kBlockSize);
    EXPECT_EQ(editor.GetPointCount(), 2);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, false, false));
    boost::filesystem::remove_all(folder);
    const std::string& bytes = read.mStringValues["Nc_Curve"];
    ASSERT_EQ(bytes, preset.mStringValues["Nc_Curve"]);
    mBuilder.SetData(0, kGui, bytes.data(), bytes.size());
    ASSERT_EQ(editor.GetPointCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(editor.GetBlock().mX[size_t(i)], written.mX[size_t(i)]) << i;
        EXPECT_FLOAT_EQ(editor.GetBlock().mY[size_t(i)], written.mY[size_t(i)]) << i;
    }
    EXPECT_FLOAT_EQ(editor.GetBlock().mTension[0], written.mTension[0]);
    EXPECT_FLOAT_EQ(editor.GetBlock().mTension[1], written.mTension[1]);
}

TEST_F(NoteCurveTest, CorruptedBlocksLoadTwoPoints)
{
    NoteCurveEditor::CurveBlock block;
    block.mCount = 0;
    Store(block);
    {
        LogCapture log;
        NoteCurveEditor& editor = MakeEditor();
        EXPECT_EQ(editor.GetPointCount(), 2);
        EXPECT_EQ(log.Count("| preset          | error  | NoteCurveEditor.cpp:"), 1u) << log.All();
        EXPECT_EQ(log.Count("Note curve editor : corrupted preset data"), 1u);
    }
    struct Case {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
        int mCount;
        bool mCorrupted;
    } cases[] = {
        {"short of 384 bytes", std::vector<uint8_t>(100, 0), 2, true},
        {"a count of 1000 is clamped", {}, 32, false},
    };
    NoteCurveEditor::CurveBlock many;
    many.mCount = 1000;
    cases[1].mBytes = NoteCurveEditor::SerialiseBlock(many);
    for (const Case& c : cases) {
        bool corrupted = false;
        const auto parsed =
            NoteCurveEditor::ParseBlock(c.mBytes.data(), static_cast<int32_t>(c.mBytes.size()), corrupted);
        EXPECT_EQ(parsed.mCount, c.mCount) << c.mWhat;
        EXPECT_EQ(corrupted, c.mCorrupted) << c.mWhat;
    }
    EXPECT_EQ(ThrownMessage([&] {
                  NewGround();
                  Make<NoteCurveEditor>(NoteCurveEditor::Create,
                                        "<notecurveeditor w=\"10\" h=\"10\" segment-color=\"ff3fc1c9\" "
                                        "max-points=\"32\"><multiple_params param=\"Nc_Curve\"/></notecurveeditor>");
              }),
              "Note curve editor - Wrong number of parameters");
}

TEST_F(NoteCurveTest, ATensionOfTwoFollowsTheExponential)
{
    NoteCurveEditor::CurveBlock block;
    block.mCount = 2;
    block.mX = {0.0f, 1.0f};
    block.mY = {0.0f, 1.0f};
    block.mTension = {2.0f};
    Store(block);
    NoteCurveEditor& editor = MakeEditor();
    editor.SendCurveToProcessor();
    const std::vector<float> table = Table();
    ASSERT_EQ(table.size(), 128u);
    const juce::Point<int> a = editor.GetPointCentre(0);
    const juce::Point<int> b = editor.GetPointCentre(1);
    for (const int note : {0, 32, 64, 100, 127}) {
        const float px = std::floor(508.0f * static_cast<float>(note) / 127.0f);
        const float t = (px - static_cast<float>(a.x)) / static_cast<float>(b.x - a.x);
        const float y = static_cast<float>(a.y) +
                        static_cast<float>(b.y - a.y) * static_cast<float>(std::expm1(2.0 * t) / std::expm1(2.0));
        EXPECT_NEAR(table[static_cast<size_t>(note)], 1.0f - y / 264.0f, 1e-4f) << note;
    }
    // Not the straight line.
    const float straight = 1.0f - (static_cast<float>(a.y) + static_cast<float>(b.y - a.y) * 0.5f) / 264.0f;
    EXPECT_GT(std::abs(table[64] - straight), 0.05f);
    EXPECT_NEAR(table[0], 1.0f - 32.0f / 264.0f, 0.01f);
}

TEST_F(NoteCurveTest, NotesGlowAndFade)
{
    NoteCurveEditor& editor = MakeEditor();
    mBuilder.SetValue(0, kNote + 60, 0.5f);
    EXPECT_EQ(editor.GetActivity(60), NoteCurveEditor::kFullActivity);
    EXPECT_EQ(editor.GetActivityLevel(60), 0) << "no solid bar";
    mBuilder.SetValue(0, kNote + 72, 1.0f);
    EXPECT_EQ(editor.GetActivityLevel(72), 264);
    const juce::Image image = mGround->createComponentSnapshot(editor.getBounds(), true, 1.0f);
    WriteSnapshot(image, "note_curve_editor");
    const int x72 = static_cast<int>(72.0f * 508.0f / 127.0f);
    EXPECT_TRUE(Near(image.getPixelAt(x72, 30), juce::Colour(0xff3fc1c9), 30)) << "the full bar";
    for (int tick = 0; tick < 20; ++tick)
        editor.timerCallback();
    EXPECT_EQ(editor.GetActivity(72), 0);
    EXPECT_FALSE(editor.isTimerRunning());
}

} // namespace
