// The keyboard ruler (glows, highlight, velocity labels, collision markers,
// the edit slots) and the key-range selector (ValueFromX, the corner
// coupling, the edit signals and "no change, no signal"), built from skins.
#include "TyndalSkinFixture.h"

#include "KeyboardRangeSelector.h"
#include "KeyboardRuler.h"

namespace {

using namespace Norvane::Test;
using Norvane::Tyndal::KeyboardRangeSelector;
using Norvane::Tyndal::KeyboardRuler;

constexpr int32_t kKeyBase = 1;     // ids 1..128: the keys
constexpr int32_t kRangeBase = 1000; // ids 1000..1047: range bounds, 48 of them

class RulerTest : public TyndalSkin {
  protected:
    void SetUp() override
    {
        TyndalSkin::SetUp();
        AddParams();
    }
    void Fresh()
    {
        Reset();
        AddParams();
    }
    void AddParams()
    {
        for (int k = 0; k < 128; ++k)
            mBuilder->AddContinuous(kKeyBase + k, "Key" + std::to_string(k));
        for (int r = 0; r < 48; ++r)
            AddSteps(kRangeBase + r, "Bound" + std::to_string(r), 128);
    }
    std::string Ruler(const std::string& extra, int ranges = 48, int keys = 128)
    {
        std::vector<std::string> names;
        for (int k = 0; k < keys; ++k)
            names.push_back("Key" + std::to_string(k));
        for (int r = 0; r < ranges; ++r)
            names.push_back("Bound" + std::to_string(r));
        return "<kbdruler title=\"Ruler\" x=\"0\" y=\"0\" w=\"1280\" h=\"100\" bg-color=\"ff101018\" "
               "fg-color=\"ff40e0ff\" " +
               extra + ">" + Params(names) + "</kbdruler>";
    }
    void SetKey(int32_t bound, int key) { Set(kRangeBase + bound, static_cast<float>(key) * (1.0f / 127.0f)); }
};

TEST_F(RulerTest, StylesAndHeightFromTheSkin)
{
    ASSERT_TRUE(Build(Ruler("keyboard_height=\"0.25 * 2\""))) << mBuilder->GetErrorText();
    auto* ruler = Component<KeyboardRuler>("Ruler");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->GetStyle(), KeyboardRuler::kKeyboard);
    EXPECT_FLOAT_EQ(ruler->GetKeyboardHeight(), 0.5f);
    Fresh();
    ASSERT_TRUE(Build(Ruler("style=\"velocity\" keyboard_height=\"0.5\""))) << mBuilder->GetErrorText();
    ruler = Component<KeyboardRuler>("Ruler");
    EXPECT_EQ(ruler->GetStyle(), KeyboardRuler::kVelocity);
    // The velocity strip keeps its own height.
    EXPECT_FLOAT_EQ(ruler->GetKeyboardHeight(), 0.1f);
}

TEST_F(RulerTest, FewerThan128ParametersAreRefusedByName)
{
    EXPECT_FALSE(Build(Ruler("", 0, 127)));
    EXPECT_NE(mBuilder->GetErrorText().find("KeyboardRuler"), std::string::npos) << mBuilder->GetErrorText();
}

TEST_F(RulerTest, GlowColumnsInEachStyle)
{
    // kw = 10: a glow spans the columns strictly inside the key, strongest at its centre.
    std::vector<std::pair<int, float>> columns;
    KeyboardRuler::GlowColumns(15.0f, 5.0f, columns);
    ASSERT_EQ(columns.size(), 9u);
    EXPECT_EQ(columns.front().first, 11);
    EXPECT_EQ(columns.back().first, 19);
    EXPECT_FLOAT_EQ(columns[4].second, 1.0f);
    EXPECT_FLOAT_EQ(columns[0].second, 0.04f);

    ASSERT_TRUE(Build(Ruler(""))) << mBuilder->GetErrorText();
    auto* ruler = Component<KeyboardRuler>("Ruler");
    Set(kKeyBase + 60, 0.0001f);
    EXPECT_FLOAT_EQ(ruler->GetKeyValues()[60], 0.0001f);
    const juce::Image image = ruler->createComponentSnapshot(ruler->getLocalBounds(), false, 1.0f);
    // A value just above 0 glows at full strength in the middle of key 60 (x 600..609).
    const juce::Colour centre = image.getPixelAt(605, 40);
    EXPECT_GT(centre.getBlue(), 200) << centre.toString();
    EXPECT_LT(image.getPixelAt(595, 40).getBlue(), 40);

    Fresh();
    ASSERT_TRUE(Build(Ruler("style=\"velocity\""))) << mBuilder->GetErrorText();
    ruler = Component<KeyboardRuler>("Ruler");
    Set(kKeyBase + 5, 0.003f); // step 0: no glow
    Set(kKeyBase + 6, 0.004f); // step 1: glows at step 1, not at entry 6
    const juce::Image velocity = ruler->createComponentSnapshot(ruler->getLocalBounds(), false, 1.0f);
    EXPECT_GT(velocity.getPixelAt(15, 40).getBlue(), 200);
    EXPECT_LT(velocity.getPixelAt(5, 40).getBlue(), 40);
    EXPECT_LT(velocity.getPixelAt(65, 40).getBlue(), 40);
}

TEST_F(RulerTest, HighlightFollowsTheEditedBoundAndHidesItsGroupLabel)
{
    ASSERT_TRUE(Build(Ruler("style=\"velocity\""))) << mBuilder->GetErrorText();
    auto* ruler = Component<KeyboardRuler>("Ruler");
    SetKey(0, 13);
    EXPECT_EQ(ruler->GetHighlightedKey(), -1);
    CallSlot<void(int)>(*ruler, "kbdruler_beginEdit", kRangeBase + 0);
    EXPECT_EQ(ruler->GetHighlightedKey(), 13);
    SetKey(0, 20);
    EXPECT_EQ(ruler->GetHighlightedKey(), 20);
    // Another bound moving does not move the highlight.
    SetKey(1, 90);
    EXPECT_EQ(ruler->GetHighlightedKey(), 20);
    CallSlot<void(int)>(*ruler, "kbdruler_endEdit", 0);
    EXPECT_EQ(ruler->GetHighlightedKey(), -1);
    SetKey(0, 30);
    EXPECT_EQ(ruler->GetHighlightedKey(), -1);
}

TEST(KeyboardRulerLabels, GroupLabelsGiveWayToTheHighlightedNumber)
{
    // (group, highlighted step, key width, number width, hidden)
    struct Row {
        int mGroup;
        int mHighlighted;
        float mKw;
        float mNumberWidth;
        bool mHidden;
    };
    const Row rows[] = {
        {1, 13, 10.0f, 12.0f, true},   // its own group: 8..15
        {2, 13, 10.0f, 12.0f, false},  // label 16 at 160, the number ends at 142
        {6, 47, 7.5f, 12.0f, true},    // label 48 at 360, the number 47 runs from 352
        {5, 47, 7.5f, 12.0f, true},    // its own group
        {4, 47, 7.5f, 12.0f, false},   // groups to the left stay
        {7, 47, 7.5f, 12.0f, false},
        {3, -1, 7.5f, 0.0f, false},    // nothing highlighted
    };
    for (const Row& row : rows)
        EXPECT_EQ(KeyboardRuler::GroupLabelHidden(row.mGroup, row.mHighlighted, row.mKw, row.mNumberWidth), row.mHidden)
            << row.mGroup << " " << row.mHighlighted;
}

TEST_F(RulerTest, MarkerCollisionRules)
{
    // (edited bound, its key, other bound, its key, marker expected, on the left)
    struct Row {
        int mBound;
        int mKey;
        int mOther;
        int mOtherKey;
        bool mMarker;
        bool mLeft;
    };
    const Row rows[] = {
        {0, 60, 5, 60, true, true},    // same key, another zone of the first group
        {0, 60, 2, 60, false, true},   // ids within 3: the same zone
        {0, 60, 30, 60, true, false},  // the other bound lies from position 24 on: right edge
        {0, 60, 40, 59, true, false},  // first group against the last: the key below collides
        {0, 60, 40, 60, false, true},  // ... and the same key does not
        {40, 60, 2, 61, true, true},   // last group against the first: the key above
        {40, 60, 2, 60, false, true},
        {0, 0, 5, 0, false, true},     // the ends never collide
        {0, 127, 5, 127, false, true},
        {0, 60, 5, 61, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mBound) + "@" + std::to_string(row.mKey) + " vs " + std::to_string(row.mOther) +
                     "@" + std::to_string(row.mOtherKey));
        Fresh();
        ASSERT_TRUE(Build(Ruler(""))) << mBuilder->GetErrorText();
        auto* ruler = Component<KeyboardRuler>("Ruler");
        SetKey(row.mOther, row.mOtherKey);
        // A fresh value so that the change reaches the ruler.
        SetKey(row.mBound, row.mKey == 64 ? 63 : 64);
        SetKey(row.mBound, row.mKey);
        const auto& markers = ruler->GetMarkers();
        const auto found = markers.find(static_cast<uint32_t>(kRangeBase + row.mBound));
        ASSERT_EQ(found != markers.end(), row.mMarker);
        if (row.mMarker) {
            EXPECT_EQ(found->second, row.mLeft);
        }
    }
}

TEST_F(RulerTest, EndEditClearsTheMarkers)
{
    ASSERT_TRUE(Build(Ruler(""))) << mBuilder->GetErrorText();
    auto* ruler = Component<KeyboardRuler>("Ruler");
    SetKey(5, 60);
    CallSlot<void(int)>(*ruler, "kbdruler_beginEdit", kRangeBase + 0);
    SetKey(0, 60);
    EXPECT_EQ(ruler->GetMarkers().count(kRangeBase + 0), 1u);
    CallSlot<void()>(*ruler, "kbdruler_endEditAll");
    EXPECT_TRUE(ruler->GetMarkers().empty());
    EXPECT_EQ(ruler->GetHighlightedKey(), -1);
}

class RangeTest : public TyndalSkin {
  protected:
    void SetUp() override
    {
        TyndalSkin::SetUp();
        AddParams();
    }
    void Fresh()
    {
        Reset();
        AddParams();
    }
    void AddParams()
    {
        for (int i = 0; i < 4; ++i)
            AddSteps(10 + i, "Corner" + std::to_string(i), 128);
        AddSteps(20, "Other", 128);
    }
    KeyboardRangeSelector* Make(int width = 1280, int corners = 4)
    {
        std::vector<std::string> names;
        for (int i = 0; i < corners; ++i)
            names.push_back("Corner" + std::to_string(i));
        if (!Build("<kbdrangeselector title=\"Range\" x=\"0\" y=\"0\" w=\"" + std::to_string(width) +
                   "\" h=\"80\" fg-color=\"ffffa040\">" + Params(names) + "</kbdrangeselector>"))
            return nullptr;
        auto* range = Component<KeyboardRangeSelector>("Range");
        Connect<void(int, float)>(*range, "ParameterValueChangedWithParamId",
                                  [this](int id, float v) { mChanges.emplace_back(id, v); });
        Connect<void(int)>(*range, "kbdrange_beginedit", [this](int id) { mBegins.push_back(id); });
        Connect<void(int)>(*range, "kbdrange_endedit", [this](int id) { mEnds.push_back(id); });
        return range;
    }
    void Keys(int a, int b, int c, int d)
    {
        const int keys[] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            Set(10 + i, static_cast<float>(keys[i]) * (1.0f / 127.0f));
    }
    int Key(int corner) { return static_cast<int>(std::lround(Value(10 + corner) * 127.0f)); }
    // x of the left edge of key k at kw = 10, for corners 0 and 1 (2 and 3 add a key).
    static int X(int key, int corner) { return key * 1270 / 127 + (corner >= 2 ? 10 : 0); }

    std::vector<std::pair<int, float>> mChanges;
    std::vector<int> mBegins;
    std::vector<int> mEnds;
};

TEST_F(RangeTest, ValueFromX)
{
    auto* range = Make();
    ASSERT_NE(range, nullptr) << mBuilder->GetErrorText();
    EXPECT_FLOAT_EQ(range->ValueFromX(635, 1), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(range->ValueFromX(645, 2), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(range->ValueFromX(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(range->ValueFromX(1280, 3), 1.0f);
    EXPECT_FLOAT_EQ(range->ValueFromX(1270, 0), 1.0f);
}

TEST_F(RangeTest, CornerCoupling)
{
    auto* range = Make();
    ASSERT_NE(range, nullptr) << mBuilder->GetErrorText();
    struct Row {
        const char* mWhat;
        int mCorner;
        int mToKey;
        std::array<int, 4> mAfter;
    };
    const Row rows[] = {
        {"corner 1 beyond corner 2 pushes it", 1, 45, {10, 45, 45, 50}},
        {"corner 1 stays above corner 0", 1, 2, {10, 10, 40, 50}},
        {"corner 2 below corner 1 pushes it", 2, 15, {10, 15, 15, 50}},
        {"corner 2 stays below corner 3", 2, 100, {10, 20, 50, 50}},
        {"corner 0 carries corner 1 along", 0, 20, {20, 30, 40, 50}},
        {"corner 0 carries corner 1 into corner 2", 0, 35, {35, 45, 45, 50}},
        {"corner 0 and 1 stop at corner 3", 0, 90, {50, 50, 50, 50}},
        {"corner 3 carries corner 2 along", 3, 45, {10, 20, 35, 45}},
        {"corner 3 stops at corner 0", 3, 3, {10, 10, 10, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mWhat);
        Keys(10, 20, 40, 50);
        range->Press(row.mCorner, X(row.mToKey, row.mCorner));
        range->Release(row.mCorner, X(row.mToKey, row.mCorner));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Key(c), row.mAfter[static_cast<size_t>(c)]) << "corner " << c;
        EXPECT_EQ(range->GetDraggedCorner(), KeyboardRangeSelector::kNoCorner);
    }
}

TEST_F(RangeTest, EditSignalsAndNoChangeNoSignal)
{
    auto* range = Make();
    ASSERT_NE(range, nullptr) << mBuilder->GetErrorText();
    Keys(10, 20, 40, 50);
    range->Press(1, X(20, 1));
    EXPECT_EQ(mBegins, std::vector<int>{11});
    // Landing on the current value changes nothing and says nothing.
    EXPECT_TRUE(mChanges.empty());
    range->Drag(1, X(25, 1));
    ASSERT_EQ(mChanges.size(), 1u);
    EXPECT_EQ(mChanges[0].first, 11);
    EXPECT_FLOAT_EQ(mChanges[0].second, 25.0f / 127.0f);
    // A drag for another point than the pressed one is ignored.
    range->Drag(2, X(30, 2));
    EXPECT_EQ(Key(2), 40);
    range->Drag(1, X(25, 1));
    EXPECT_EQ(mChanges.size(), 1u);
    range->Release(1, X(25, 1));
    EXPECT_EQ(mEnds, std::vector<int>{11});
    EXPECT_EQ(mChanges.size(), 1u);
    // The slot moves a corner by its parameter id, and ignores other ids.
    CallSlot<void(int, float)>(*range, "kbdrange_updateparam", 20, 0.9f);
    EXPECT_EQ(Key(0), 10);
    CallSlot<void(int, float)>(*range, "kbdrange_updateparam", 13, 60.0f / 127.0f);
    EXPECT_EQ(Key(3), 60);
    // The points follow the parameters: corner 3 sits at the right edge of key 60.
    EXPECT_EQ(range->GetPoint(3)->GetCentre().x, 610);
    EXPECT_EQ(range->GetPoint(0)->GetCentre().y, 80);
}

TEST_F(RangeTest, NoWidthWritesNothingAndFewParametersAreRefused)
{
    // A skin cannot give a width of 0, a layout can.
    KeyboardRangeSelector range("Range", mBuilder.get(), {10, 11, 12, 13});
    range.setSize(0, 80);
    Keys(10, 20, 40, 50);
    const size_t edits = mBuilder->mEdits.size();
    EXPECT_LT(range.ValueFromX(0, 0), 0.0f);
    range.Press(0, 0);
    range.Drag(0, 0);
    range.Release(0, 0);
    EXPECT_EQ(mBuilder->mEdits.size(), edits);
    EXPECT_EQ(Key(0), 10);
    EXPECT_EQ(Make(1280, 3), nullptr);
    EXPECT_NE(mBuilder->GetErrorText().find("KeyboardRangeSelector"), std::string::npos) << mBuilder->GetErrorText();
}

} // namespace
