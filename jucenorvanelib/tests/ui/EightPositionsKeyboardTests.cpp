// The eight-position keyboard over the fake parameter layer, on picture
// folders written by the key-picture tool: the folder's rules and errors, the
// keys and their parameters, the positions a pressed neighbour gives, the
// velocities of presses, the glide, the pictures read once and a painted
// keyboard with a pressed position.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "KeyImageFolders.h"
#include "LogCapture.h"
#include "UIDrivers.h"

#include "widgets/EightPositionsKeyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Note n is driven by parameter 200 + n - 60, so note 62 is parameter 202. The keyboards here
// start at note 60 to keep that mapping.
constexpr int32_t kFirstKeyParam = 200;
// Parameter value of one velocity step. Dividing a key's value by it gives the velocity back, and
// a velocity of 84 is stored as 84 * kStep.
constexpr float kStep = IKeyboard::kVelocityToValue;

// Has the signature of ElementTest::Creator, so Make and MakeError can call it like any other
// element creator.
SmartComponent* CreateEight(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return EightPositionsKeyboard::Create(node, name, builder);
}

class EightKeyboardTest : public ElementTest {
  protected:
    // The base class must run first because it creates the picture folder that WriteKeys fills and
    // the ground that Make builds on. The sixteen parameters cover the widest keyboard below,
    // which has 13 keys, so a failing build is not caused by a missing parameter.
    void SetUp() override
    {
        ElementTest::SetUp();
        for (int i = 0; i < 16; ++i)
            mBuilder.AddContinuous(kFirstKeyParam + i, "Key" + std::to_string(i), 0.0f);
    }

    // Keys 60 to 60 + count - 1 in "keys", 24 pixels a white key, 120 high.
    void WriteKeys(int count = 12, bool lower = true)
    {
        KeyImageLayout layout;
        layout.mKeyCount = count;
        layout.mLowerParts = lower;
        WriteKeyImageFolder(mPictures->Path("keys"), layout);
    }

    // The caller's attributes go in last. The default place is 168 wide, which is seven white keys
    // of 24 pixels.
    static std::string Element(const std::string& attributes,
                               const std::string& place = "x=\"0\" y=\"0\" w=\"168\" h=\"120\"")
    {
        return "<eight-positions-keyboard param=\"Key0\" img-path=\"keys\" midi-first=\"60\" " + place + " " +
               attributes + "/>";
    }
    // Each call adds a keyboard to the same ground, so a test can hold references to two keyboards
    // at once. MakeError replaces the ground, so a reference taken before it must not be used
    // afterwards.
    EightPositionsKeyboard& MakeKeys(const std::string& attributes = "nb-keys=\"12\"",
                                     const std::string& place = "x=\"0\" y=\"0\" w=\"168\" h=\"120\"")
    {
        return Make<EightPositionsKeyboard>(CreateEight, Element(attributes, place), "Eight");
    }
    // Takes a key index counted from 0, whereas Hold takes a MIDI note: Value(2) reads what
    // Hold(62, ...) wrote.
    float Value(int key) { return mBuilder.Find(kFirstKeyParam + key)->mValue; }
    // Presses or releases a key through its parameter alone. No mouse handler runs, so the
    // keyboard has to follow the parameter change.
    void Hold(int note, float value) { mBuilder.SetValue(2, kFirstKeyParam + note - 60, value); }

    // The handlers are called directly with points in the key's own coordinates. As in JUCE, a
    // drag or release goes to the key that took the press, even when the point lies outside it.
    static void Press(EightPositionsKeyboardKey& key, juce::Point<int> at) { key.mouseDown(MakeMouseEvent(key, at)); }
    static void Release(EightPositionsKeyboardKey& key, juce::Point<int> at) { key.mouseUp(MakeMouseEvent(key, at)); }
    static void Drag(EightPositionsKeyboardKey& key, juce::Point<int> at)
    {
        key.mouseDrag(MakeMouseEvent(key, at, {}, 1, true));
    }
};

TEST_F(EightKeyboardTest, FolderErrors)
{
    WriteKeys();
    struct Case {
        std::string mXml;
        std::string mError;
    };
    // The rows that lack an attribute or name another folder are written out in full, because
    // Element always supplies those attributes. A count of -1 is expected to reach the same
    // comparison as 13: no key folder falls in its range, hence 0 files.
    const std::vector<Case> cases = {
        {"<eight-positions-keyboard param=\"Key0\" midi-first=\"60\" nb-keys=\"12\"/>",
         "Attribute (img-path) required not defined"},
        {"<eight-positions-keyboard param=\"Key0\" img-path=\"keys\" nb-keys=\"12\"/>",
         "Attribute (midi-first) required not defined"},
        {Element("nb-keys=\"13\""), "Nb keys in xml (13) is different of nb resources files (12)"},
        {Element("nb-keys=\"-1\""), "Nb keys in xml (-1) is different of nb resources files (0)"},
        {"<eight-positions-keyboard param=\"Key0\" img-path=\"nowhere\" midi-first=\"60\" nb-keys=\"12\"/>",
         "W: the picture folder of img-path \"nowhere\" is not found (no info.txt in it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mXml);
        EXPECT_EQ(MakeError(CreateEight, c.mXml), c.mError);
    }
    // The control case: the same folder with the right count builds, so the failures above come
    // from the attributes alone.
    EXPECT_EQ(MakeError(CreateEight, Element("nb-keys=\"12\"")), "<no exception>");

    // A discrete key parameter fails when the keys are made.
    mBuilder.AddDiscrete(kFirstKeyParam + 3, "Key3", {"Off", "On"});
    // The folder and the count are valid here, so the type of parameter 203 is the only thing left
    // to fail.
    EXPECT_EQ(MakeError(CreateEight, Element("nb-keys=\"12\"")),
              "Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of the keys "
              "inactive due to a velocity < 0.5");
}

TEST_F(EightKeyboardTest, PictureNamesOfNeitherFormFailTheKeyboard)
{
    WriteKeys();
    // A stray file, a position outside 1..8 and a truncated name.
    for (const std::string& bad : {std::string("thumbs.db"), std::string("pos_9_x_0.png"),
                                   std::string("lower_pos_0_x_0.png"), std::string("pos_2_x.png")}) {
        SCOPED_TRACE(bad);
        const std::string path = mPictures->WriteBytes("keys/key_64/" + bad, "x");
        // WriteBytes returns the full path, and the message must end with it so that a skin author
        // can find the picture.
        EXPECT_EQ(MakeError(CreateEight, Element("nb-keys=\"12\"")),
                  "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " + path);
        // The stray file has to go before the next round, or the next message could name the
        // previous file.
        std::filesystem::remove(path);
    }
    // Key folders outside the range are not opened: a stray file there changes nothing.
    mPictures->WriteBytes("keys/key_59/thumbs.db", "x");
    // Key 59 lies just below midi-first, so its folder is outside 60 to 71.
    EXPECT_EQ(MakeError(CreateEight, Element("nb-keys=\"12\"")), "<no exception>");
}

TEST_F(EightKeyboardTest, AFolderThatIsNotAKeyStopsTheScan)
{
    WriteKeys();
    LogCapture log;
    // Listed in name order: "notes" after the keys, "key-old" before them.
    std::filesystem::create_directories(mPictures->Path("keys/notes"));
    // By the time the scan meets "notes" all twelve key folders are counted, so stopping there
    // does no harm beyond the log line.
    EXPECT_EQ(MakeError(CreateEight, Element("nb-keys=\"12\"")), "<no exception>");
    EXPECT_TRUE(log.Contains("Folder found in EightPositionsKeyboard path is not a key : notes"));
    std::filesystem::create_directories(mPictures->Path("keys/key-old"));
    // '-' sorts before '_', so "key-old" comes ahead of "key_60". The scan ends before the first
    // key and the count is 0, although all twelve folders are still there.
    EXPECT_EQ(MakeError(CreateEight, Element("nb-keys=\"12\"")),
              "Nb keys in xml (12) is different of nb resources files (0)");
    EXPECT_TRUE(log.Contains("Folder found in EightPositionsKeyboard path is not a key : key-old"));
}

TEST_F(EightKeyboardTest, KeysTheirPartsAndParameters)
{
    WriteKeys();
    // Key 64 has lower pictures, but none for position 1: it gets no lower part.
    for (int position = 1; position <= 8; position += 7)
        std::filesystem::remove(mPictures->Path("keys/key_64/lower_pos_" + std::to_string(position) + "_x_48.png"));
    // The loop above visits positions 1 and 8 only. The 48 in the file name is the left edge of
    // note 64, the third white key: 2 * 24.
    EightPositionsKeyboard& keyboard = MakeKeys();
    ASSERT_EQ(keyboard.GetKeys().size(), 12u);
    // White pictures are 23 wide with a 1-pixel gap, so the last one ends at 6 * 24 + 23 = 167.
    EXPECT_EQ(keyboard.GetKeysWidth(), 7 * 24 - 1);
    for (int note = 60; note < 72; ++note) {
        SCOPED_TRACE(note);
        EightPositionsKeyboardKey* upper = keyboard.GetUpperKey(note);
        ASSERT_NE(upper, nullptr);
        EXPECT_EQ(upper->getName().toStdString(), "Eight_" + std::to_string(note) + "_Upper");
        EXPECT_EQ(upper->GetParameterController(-1).GetId(), kFirstKeyParam + note - 60);
        // Black keys have no lower part. Callers of GetLowerKey must therefore expect null for
        // them, and for a white key without the position 1 picture.
        EXPECT_EQ(keyboard.GetLowerKey(note) != nullptr, IsWhiteKey(note) && note != 64);
        EXPECT_FALSE(upper->ShouldSaveBounds());
    }
    EXPECT_EQ(keyboard.GetLowerKey(62)->getName().toStdString(), "Eight_62_Lower");
    // Positions from the headers: the black key of 61 over the gap, the lower part the whole height.
    EXPECT_EQ(keyboard.GetUpperKey(61)->getBounds(), juce::Rectangle<int>(24 - 7, 0, 14, 120));
    // The two parts of a white key overlap: the upper covers rows 0 to 75, the lower all 120. Only
    // the pictures' transparency separates them.
    EXPECT_EQ(keyboard.GetUpperKey(62)->getBounds(), juce::Rectangle<int>(24, 0, 23, 76));
    EXPECT_EQ(keyboard.GetLowerKey(62)->getBounds(), juce::Rectangle<int>(24, 0, 23, 120));
    // The layer scales the pictures to the keyboard: 168 / 167.
    EXPECT_FLOAT_EQ(keyboard.GetKeyLayer().getTransform().mat00, 168.0f / 167.0f);

    // Drawn at half the pictures' size, the keys keep their lower end.
    EightPositionsKeyboard& half = MakeKeys("nb-keys=\"12\"", "x=\"0\" y=\"0\" w=\"84\" h=\"60\"");
    // The layer keeps the pictures' own height and the transform does the shrinking. JUCE clips a
    // component to its bounds before the transform, so a layer only 60 high would lose the keys'
    // lower half.
    EXPECT_EQ(half.GetKeyLayer().getHeight(), 120);
    const juce::Image picture = Snapshot(half);
    // Row 56 of the half-size keyboard is about row 112 of the pictures, below the 76-high upper
    // part.
    EXPECT_TRUE(Near(picture.getPixelAt(5, 56), juce::Colour(KeyImageColours::kWhiteUp), 12)) << "C's lower part";
}

TEST_F(EightKeyboardTest, PicturesWithoutReadableSizeLeaveTheScaleAlone)
{
    // Headers that say nothing: no width, so the layout is 0 pixels wide.
    mPictures->WriteBytes("keys/info.txt", "keys\n");
    mPictures->WriteBytes("keys/key_60/pos_1_x_0.png", "not a picture");
    EightPositionsKeyboard& keyboard = MakeKeys("nb-keys=\"1\" scale-keys-pos-x=\"0.5\"");
    // A width of 0 must not be used as a divisor for the scale, which is why mat00 below is just
    // the 0.5 of the skin.
    EXPECT_EQ(keyboard.GetKeysWidth(), 0);
    EXPECT_FLOAT_EQ(keyboard.GetKeyLayer().getTransform().mat00, 0.5f) << "no scaling but the skin's own factor";
    EXPECT_TRUE(std::isfinite(keyboard.GetKeyLayer().getTransform().mat11));
    LogCapture log;
    Press(*keyboard.GetUpperKey(60), {0, 0});
    // With no height to divide by, the press falls back to velocity 1, which is one step.
    EXPECT_FLOAT_EQ(Value(0), kStep) << "a key without picture or height still plays";
}

TEST_F(EightKeyboardTest, PressedNeighboursChooseThePosition)
{
    WriteKeys(13);
    EightPositionsKeyboard& keyboard = MakeKeys("nb-keys=\"13\"");
    // GetPositionIndex counts from 0 and the picture names from 1, hence the + 1 in both lambdas.
    const auto position = [&](int note) { return keyboard.GetUpperKey(note)->GetPositionIndex() + 1; };
    const auto lowerPosition = [&](int note) { return keyboard.GetLowerKey(note)->GetPositionIndex() + 1; };
    EXPECT_EQ(position(62), 1);
    Hold(60, 0.5f);
    // The expected numbers for a white key add up as 1, plus 1 if it is pressed itself, plus 2 if
    // the black key just below is down, plus 4 if the previous white key is down. Here that is 1 +
    // 4 = 5.
    EXPECT_EQ(position(62), 5) << "previous white key down";
    EXPECT_EQ(lowerPosition(62), 5) << "both parts follow";
    EXPECT_EQ(position(60), 2);
    Hold(60, 0.0f);
    Hold(61, 0.5f);
    EXPECT_EQ(position(62), 3) << "black key just below down";
    Hold(60, 0.5f);
    // Notes 60 and 61 are both down: 1 + 2 + 4 = 7. Pressing 62 as well gives 8.
    EXPECT_EQ(position(62), 7);
    Hold(62, 0.5f);
    EXPECT_EQ(position(62), 8);
    // Notes 60 and 62 are held on either side of 61, yet only its own press counts: 1 + 1 = 2.
    EXPECT_EQ(position(61), 2) << "a black key has two positions";
    EXPECT_EQ(position(63), 1) << "a pressed black key never moves the black key above";

    // There is no black key between E and F, nor between B and C. The previous white key is then
    // the semitone below and still gives 5.
    Hold(64, 0.5f);
    EXPECT_EQ(position(65), 5);
    Hold(71, 0.5f);
    EXPECT_EQ(position(72), 5);
    for (int note = 60; note < 73; ++note)
        Hold(note, 0.0f);
    // Checked in a second loop because a position depends on the neighbours: it is final only when
    // every key is up.
    for (int note = 60; note < 73; ++note)
        EXPECT_EQ(position(note), 1) << note;
    // The picture shown is the position's own.
    const juce::Image& shown = keyboard.GetUpperKey(62)->GetImage();
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(Near(shown.getPixelAt(12, 30), juce::Colour(KeyImageColours::kWhiteUp)));
}

TEST_F(EightKeyboardTest, VelocityFromThePressHeight)
{
    WriteKeys();
    EightPositionsKeyboard& keyboard =
        MakeKeys("nb-keys=\"12\" black-key-height=\"60\"", "x=\"0\" y=\"0\" w=\"168\" h=\"200\"");
    // 60 of the keyboard's 200 pixels is 0.3. Since the skin gives the height, the ratio is known
    // before any black key is pressed.
    EXPECT_FLOAT_EQ(keyboard.GetBlackKeyRatio(), 0.3f);
    EXPECT_TRUE(keyboard.IsBlackKeyRatioKnown());
    EightPositionsKeyboardKey& white = *keyboard.GetLowerKey(60);
    EightPositionsKeyboardKey& black = *keyboard.GetUpperKey(61);
    struct Case {
        EightPositionsKeyboardKey* mKey;
        int mKeyIndex;
        int mY;
        int mVelocity;
    };
    // The height is a fraction of the key's own 120 rows, times 127, cut to a whole number and
    // kept within 1 to 127. Row 119 gives 125.9, so 125. A black key's fraction is first divided
    // by the ratio: row 18 gives 0.15 / 0.3 = 0.5, so 63, and row 40 gives 1.11, held at 127.
    const std::vector<Case> cases = {
        {&white, 0, 0, 1},     {&white, 0, 60, 63},                      // 0.5 x 127 = 63.5
        {&white, 0, 119, 125}, {&black, 1, 0, 1},   {&black, 1, 18, 63}, // 18 / 120 = 0.15, over a ratio of 0.3
        {&black, 1, 40, 127},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mY);
        // Cleared for each case so that the count of 3 below covers this press alone.
        mBuilder.mEdits.clear();
        Press(*c.mKey, {5, c.mY});
        // Rounded because the stored float is a multiple of kStep only to within its precision;
        // cutting it could lose a step.
        EXPECT_EQ(static_cast<int>(std::lround(Value(c.mKeyIndex) / kStep)), c.mVelocity);
        EXPECT_EQ(keyboard.GetCurrentKey(), c.mKey->GetNote());
        ASSERT_EQ(mBuilder.mEdits.size(), 3u) << "one edit gesture";
        EXPECT_TRUE(c.mKey->GetToggleState());
        Release(*c.mKey, {5, c.mY});
        EXPECT_EQ(Value(c.mKeyIndex), 0.0f);
        EXPECT_EQ(keyboard.GetCurrentKey(), -1);
    }
    EXPECT_TRUE(log.Contains("EightPositionsKeyboard key clicked, param:Key0 velocity:"));
    // A release with no key sounding: the current key is already -1, and the call must still be
    // harmless.
    Release(white, {5, 5});
    EXPECT_TRUE(log.Contains("Midi Note sent not enabled on EightPositionsKeyboard"));
    EXPECT_TRUE(log.Contains("EightPositionsKeyboard::NoteOffMouse ]"));
}

TEST_F(EightKeyboardTest, BlackKeyRatioMeasuredOnceAndNeverZero)
{
    WriteKeys();
    EightPositionsKeyboard& measured = MakeKeys();
    EXPECT_FALSE(measured.IsBlackKeyRatioKnown());
    // Measuring waits for the first black key press, so a white press leaves the ratio unknown.
    Press(*measured.GetLowerKey(60), {5, 60});
    Release(*measured.GetLowerKey(60), {5, 60});
    EXPECT_FALSE(measured.IsBlackKeyRatioKnown()) << "white keys use no ratio";
    // The black pictures are 120 high, opaque over 74 rows.
    Press(*measured.GetUpperKey(61), {5, 37});
    EXPECT_NEAR(measured.GetBlackKeyRatio(), 74.0f / 120.0f, 1e-6f);
    EXPECT_TRUE(measured.IsBlackKeyRatioKnown());

    // A ratio of 0 or less counts as 1.
    for (const std::string& height : {std::string("0"), std::string("-20")}) {
        EightPositionsKeyboard& flat = MakeKeys("nb-keys=\"12\" black-key-height=\"" + height + "\"");
        EXPECT_FLOAT_EQ(flat.GetBlackKeyRatio(), 1.0f) << height;
        // With a ratio of 1 the black key behaves like a white one: 37 / 74 * 127 = 63.5, cut to
        // 63. A ratio of 0 would divide by zero.
        EXPECT_EQ(flat.GetVelocity(true, false, 37, 74), 63);
    }
    // The same press under the black-key rule would be divided by about 0.617 and come out at 102,
    // so 63 shows that the ratio was left out.
    EXPECT_EQ(measured.GetVelocity(false, false, 37, 74), 63) << "the black-key rule only when asked";
    EXPECT_EQ(measured.GetVelocity(true, false, 0, 0), 1) << "a key without height";
}

TEST_F(EightKeyboardTest, GlideRules)
{
    WriteKeys();
    // At scale 1: C 0..22, C sharp 17..30, D 24..46, D sharp 41..54, E 48..70; black keys 74 high.
    EightPositionsKeyboard& keyboard = MakeKeys("nb-keys=\"12\"", "x=\"0\" y=\"0\" w=\"167\" h=\"120\"");
    // C starts at the layer's origin and the scale is 1, so points in C's coordinates are also
    // points on the keyboard. Every drag below goes to C, the key that took the press.
    EightPositionsKeyboardKey& c = *keyboard.GetLowerKey(60);
    LogCapture log;
    Press(c, {10, 100});
    ASSERT_EQ(keyboard.GetCurrentKey(), 60);
    struct Step {
        juce::Point<int> mAt;
        int mNote;
        const char* mWhy;
    };
    // The steps depend on one another: each is judged against the note sounding and the place of
    // the last change. Moving one point can change the outcome of those after it.
    const std::vector<Step> steps = {
        {{30, 100}, 62, "right onto a higher key"},
        {{50, 100}, 64, "right again"},
        {{52, 96}, 64, "the same key"},
        {{45, 90}, 62, "left onto a lower key"},
        {{44, 50}, 63, "left of the last change, but up from a white onto a black key"},
        {{44, 80}, 62, "down from a black onto a white key"},
        {{500, 100}, 62, "off the keys"},
    };
    for (const Step& step : steps) {
        Drag(c, step.mAt);
        EXPECT_EQ(keyboard.GetCurrentKey(), step.mNote) << step.mWhy;
    }
    EXPECT_EQ(Value(0), 0.0f);
    // 80 / 120 * 127 = 84.7, cut to 84. The later drag off the keys left both the note and its
    // velocity alone.
    EXPECT_FLOAT_EQ(Value(2), 84 * kStep) << "velocity from the height in the target key (80 of 120)";
    EXPECT_TRUE(log.Contains("Drag kbd - release note 60"));
    // The "from" note is the key first pressed, here 60, and stays so for the whole drag: the move
    // onto 63 also reads "from 60". The velocity is 100 / 120 * 127, cut to 105.
    EXPECT_TRUE(log.Contains("Drag event from 60 to 62(velo:105)"));
    EXPECT_TRUE(log.Contains("Drag event from 60 to 63(velo:"));
    Release(c, {500, 100});
    EXPECT_EQ(Value(2), 0.0f) << "the release ends the note sounding";

    // A new press measures from itself: a short move right glides again.
    Press(c, {10, 100});
    // 30 lies left of 44, where the last glide changed key. Measured from there the move would
    // count as leftward, so the press must reset the reference.
    Drag(c, {30, 100});
    EXPECT_EQ(keyboard.GetCurrentKey(), 62);
    Release(c, {30, 100});
}

TEST_F(EightKeyboardTest, PicturesAreReadOnceAndPainted)
{
    WriteKeys();
    EightPositionsKeyboard& keyboard =
        MakeKeys("nb-keys=\"12\" transparency=\"1\"", "x=\"0\" y=\"0\" w=\"334\" h=\"240\"");
    // The folder goes: every position still shows, from the pictures read when the keys were made.
    std::filesystem::remove_all(mPictures->Path("keys"));
    // The image cache is emptied too, so the only pictures left are those the keys hold.
    NorvaneImageManager::GetInstance().ClearCache();
    Hold(60, 0.8f);
    Hold(66, 0.8f);
    Hold(64, 0.8f);
    // The keyboard is 334 wide, exactly twice the pictures' 167, so a pixel here is the picture's
    // column and row times 2.
    const juce::Image picture = Snapshot(keyboard);
    WriteSnapshot(picture, "eight_positions_keyboard");
    // Scale 2: C pressed, D in position 5 (shaded on its left), F sharp pressed.
    EXPECT_TRUE(Near(picture.getPixelAt(20, 200), juce::Colour(KeyImageColours::kWhiteDown), 8)) << "C pressed";
    EXPECT_TRUE(Near(picture.getPixelAt(70, 200), juce::Colour(KeyImageColours::kWhiteUp), 8)) << "D released";
    const juce::Colour shaded =
        juce::Colour(KeyImageColours::kWhiteUp).overlaidWith(juce::Colour(KeyImageColours::kShade));
    EXPECT_TRUE(Near(picture.getPixelAt(50, 200), shaded, 8)) << "D shaded by C";
    EXPECT_TRUE(Near(picture.getPixelAt(48, 40), juce::Colour(KeyImageColours::kBlackUp), 8)) << "C sharp";
    EXPECT_TRUE(Near(picture.getPixelAt(4 * 48, 40), juce::Colour(KeyImageColours::kBlackDown), 8))
        << "F sharp pressed";
    // Column 208 is picture column 104, just right of F sharp, which ends at 102; G starts at 96.
    // The strip beside the black key is where the shade shows.
    EXPECT_TRUE(Near(picture.getPixelAt(208, 40), shaded, 8)) << "G shaded by the pressed F sharp";
    EXPECT_EQ(keyboard.GetUpperKey(67)->GetPositionIndex() + 1, 3) << "G: black key below pressed";
    EXPECT_EQ(keyboard.GetUpperKey(65)->GetPositionIndex() + 1, 5) << "F: E pressed";

    // Hits follow the pictures' alpha: the black key over the gap, the white key below it.
    PeerMouse::Park();
    auto* hit = dynamic_cast<EightPositionsKeyboardKey*>(keyboard.getComponentAt(juce::Point<int>(48, 40)));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetNote(), 61);
    // The black key's picture is 120 high but opaque over 74 rows only. Row 100 is transparent
    // there, so the hit falls through to D's lower part.
    hit = dynamic_cast<EightPositionsKeyboardKey*>(keyboard.getComponentAt(juce::Point<int>(48, 200)));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetNote(), 62);
    LogCapture log;
    hit->hitTest(3, 3);
    EXPECT_TRUE(log.Contains("Down  on component Eight_62_Lower"));
}

} // namespace
