// The two on-screen keyboards over the fake parameter layer, on key folders
// and key bitmaps made by the picture generator. The bitmap keyboard: its
// folder's errors, velocities of clicks and glissandos, the edit gesture and
// log of each key, keys lit by changes from elsewhere, the spacing and
// stacking rules and a piano picture. The drawn keyboard: its geometry and
// scaling margin, the hit order, inactive keys, velocities, keys without a
// parameter and its picture.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "UIDrivers.h"

#include "widgets/Keyboard.h"
#include "widgets/SoftKeyboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Parameter id of the first key. The keyboards are given only the name Key0, and the keys after it
// use the ids that follow, so key i of a keyboard belongs to id 100 + i.
constexpr int32_t kFirstKeyParam = 100;
// Parameter value of one velocity unit. The tests state velocities as whole numbers from 1 to 127
// and multiply by this; 127 steps give 1.0.
constexpr float kStep = IKeyboard::kVelocityToValue;

// Gives the static Create the signature of a creator function, the form in which Make and
// MakeError receive it. The same function therefore serves tests that want a working element and
// tests that want the error text.
SmartComponent* CreateKeyboard(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return Keyboard::Create(node, name, builder);
}
SmartComponent* CreateSoftKeyboard(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return SoftKeyboard::Create(node, name, builder);
}

// Base of both keyboard fixtures. It supplies the key parameters, a way to read them back, and
// mouse events sent straight to a key's handlers, so no window or real pointer is needed for
// clicks and drags.
class KeyboardTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        // Ids 100 to 131, all starting at 0, which is the released state. 32 is more than the
        // largest keyboard here needs (25 keys), and the spare ids let a test change a parameter
        // that belongs to none of the keys.
        for (int i = 0; i < 32; ++i)
            mBuilder.AddContinuous(kFirstKeyParam + i, "Key" + std::to_string(i), 0.0f);
    }

    // Position and size come from the second argument, so the attributes must not repeat x, y, w
    // or h. The default is 100 by 100, which makes a y coordinate readable as a percentage of the
    // height.
    Keyboard& MakeKeyboard(const std::string& attributes,
                           const std::string& place = "x=\"0\" y=\"0\" w=\"100\" h=\"100\"")
    {
        return Make<Keyboard>(CreateKeyboard, "<keyboard param=\"Key0\" " + place + " " + attributes + "/>", "Kbd");
    }
    // The result of Find is used without a check, so the key index must stay within the 0 to 31
    // added in SetUp.
    float Value(int key) { return mBuilder.Find(kFirstKeyParam + key)->mValue; }

    // Press (and the click the key reports on the press) at a point of the key.
    static void Press(KeyboardKey& key, juce::Point<int> at) { key.mouseDown(MakeMouseEvent(key, at)); }
    // The key passed is the one that took the press, which need not be the one sounding now: JUCE
    // delivers drags and the release to the component where the press began.
    static void Release(KeyboardKey& key, juce::Point<int> at) { key.mouseUp(MakeMouseEvent(key, at)); }
    // The point is relative to the key passed, even when it lies over another key. From a key at x
    // 0 and 20 wide, x 30 is 10 pixels into its right neighbour.
    static void Drag(KeyboardKey& key, juce::Point<int> at) { key.mouseDrag(MakeMouseEvent(key, at, {}, 1, true)); }
};

// ---------------------------------------------------------------------------
// Bitmap keyboard

TEST(KeyColours, WhiteKeys)
{
    // One letter for each note from C to B, so a failure shows the whole octave at once instead of
    // a single wrong note.
    std::string pattern;
    for (int note = 0; note < 12; ++note)
        pattern += IsWhiteKey(note) ? 'w' : 'b';
    EXPECT_EQ(pattern, "wbwbwwbwbwbw");
    EXPECT_TRUE(IsWhiteKey(60));
    EXPECT_FALSE(IsWhiteKey(61));
    EXPECT_TRUE(IsWhiteKey(-4)) << "as an unsigned byte, 252 = 12 x 21";
}

TEST_F(KeyboardTest, FolderErrors)
{
    // Five notes, 60 to 64, each 20 wide and 100 high, with a released and a pressed bitmap. The
    // cases below vary the range asked for against this fixed folder.
    mPictures->WriteKeyBitmapFolder("keys", 60, 5, 20, 100);
    const std::string base = "x=\"0\" y=\"0\" w=\"100\" h=\"100\" img-path=\"keys\" midi-first=\"60\" ";
    EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" midi-first=\"60\" nb-keys=\"5\"/>"),
              "Attribute (img-path) required not defined");
    EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" img-path=\"keys\" midi-first=\"60\"/>"),
              "Attribute (nb-keys) required not defined");
    // Notes 60 to 65 are asked for and the folder has 60 to 64, hence 6 against 5.
    EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" " + base + "nb-keys=\"6\"/>"),
              "Nb keys in xml (6) is different of nb resources files (5)");
    // The count is of files inside the range asked for, not of all files: 58 to 62 covers only 60,
    // 61 and 62, hence 5 against 3.
    EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" img-path=\"keys\" midi-first=\"58\" nb-keys=\"5\"/>"),
              "Nb keys in xml (5) is different of nb resources files (3)");

    // Notes outside the range are ignored, well formed or not in their note.
    EXPECT_EQ(
        MakeError(CreateKeyboard,
                  "<keyboard param=\"Key0\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" img-path=\"keys\" midi-first=\"61\" "
                  "nb-keys=\"3\"/>"),
        "<no exception>");
    // An empty range matches no file, and 0 equals 0, so a keyboard without keys is accepted.
    EXPECT_EQ(
        MakeError(CreateKeyboard,
                  "<keyboard param=\"Key0\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" img-path=\"keys\" midi-first=\"0\" "
                  "nb-keys=\"0\"/>"),
        "<no exception>");

    // A bad name anywhere fails the whole keyboard, a name of "_" only as well.
    for (const std::string& bad : {std::string("key_up_60_bound_0_20.png"), std::string("key_left_61_bounds_0_20.png"),
                                   std::string("key_up_62.png"), std::string("___.png")}) {
        SCOPED_TRACE(bad);
        // The content is not a picture, yet the expected error is about the name, so the name has
        // to be judged before the bitmap is of any interest. WriteBytes returns the full path,
        // which ends the message.
        const std::string path = mPictures->WriteBytes("keys/" + bad, "x");
        EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" " + base + "nb-keys=\"5\"/>"),
                  "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " + path);
        // Each bad file must go before the next turn, or the message could name the earlier one.
        // It also leaves the folder valid for the cases after the loop.
        std::filesystem::remove(path);
    }

    // A key without its pressed bitmap, and a discrete key parameter, fail when the keys are made.
    std::filesystem::remove(mPictures->Path("keys/key_down_62_bounds_40_60.png"));
    // The number of keys still matches, since the released bitmap of note 62 is there; the failure
    // comes later, when that key looks for its pressed one.
    EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" " + base + "nb-keys=\"5\"/>"),
              "Can't find image  for keyboard W");
    // Writes the missing bitmap again, so that the discrete parameter is the only thing left to
    // fail on.
    mPictures->WriteKeyBitmapFolder("keys", 60, 5, 20, 100);
    mBuilder.AddDiscrete(kFirstKeyParam + 2, "Key2", {"Off", "On"});
    EXPECT_EQ(MakeError(CreateKeyboard, "<keyboard param=\"Key0\" " + base + "nb-keys=\"5\"/>"),
              "Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys inactive due to "
              "a velocity < 0.5");
}

TEST_F(KeyboardTest, ClicksSendTheirVelocityInsideOneEdit)
{
    mPictures->WriteKeyBitmapFolder("keys", 60, 5, 20, 100);
    Keyboard& keyboard = MakeKeyboard("img-path=\"keys\" midi-first=\"60\" nb-keys=\"5\"");
    // An ASSERT, because the lines below dereference the keys and would crash on a keyboard that
    // came out short.
    ASSERT_EQ(keyboard.GetKeys().size(), 5u);
    KeyboardKey& white = *keyboard.GetKey(60);
    KeyboardKey& black = *keyboard.GetKey(61);
    EXPECT_EQ(white.getName(), "Kbd_60");
    EXPECT_EQ(white.getBounds(), juce::Rectangle<int>(0, 0, 20, 100));
    EXPECT_EQ(black.getBounds(), juce::Rectangle<int>(20, 0, 20, 100));

    // One click: the note, the y inside the key, and the velocity expected in whole units before
    // it is scaled to a parameter value.
    struct Case {
        int mNote;
        int mY;
        int mVelocity;
    };
    // White keys follow 127 x y / 100, cut to a whole number: y 50 gives 63.5, so 63. Black keys
    // reach full velocity at half their height: y 25 gives 127 x 25 / 50, again 63, and y 60 is
    // held at 127. The top edge gives 1 and not 0, because 0 is the value of a released key.
    const std::vector<Case> cases = {
        {60, 0, 1}, {60, 50, 63}, {60, 100, 127}, {61, 0, 1}, {61, 25, 63}, {61, 60, 127}, {61, 99, 127},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mNote) + " at y " + std::to_string(c.mY));
        KeyboardKey& key = *keyboard.GetKey(c.mNote);
        const int index = c.mNote - 60;
        // Cleared before each press so that the three entries checked below are from this press
        // alone: begin, value, end. The gesture is already closed while the key is still held.
        mBuilder.mEdits.clear();
        Press(key, {10, c.mY});
        EXPECT_FLOAT_EQ(Value(index), c.mVelocity * kStep);
        EXPECT_EQ(keyboard.GetCurrentKey(), c.mNote);
        ASSERT_EQ(mBuilder.mEdits.size(), 3u);
        EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kBeginEdit);
        EXPECT_EQ(mBuilder.mEdits[1].mKind, FakeEdit::kSetValue);
        EXPECT_EQ(mBuilder.mEdits[2].mKind, FakeEdit::kEndEdit);
        EXPECT_TRUE(key.GetToggleState()) << "lit while sounding";
        Release(key, {10, c.mY});
        EXPECT_EQ(Value(index), 0.0f);
        EXPECT_FALSE(key.GetToggleState());
        EXPECT_EQ(keyboard.GetCurrentKey(), -1);
    }
    EXPECT_TRUE(log.Contains("Keyboard key clicked, param:Key0 velocity:1\n"));
    EXPECT_TRUE(log.Contains("Keyboard key clicked, param:Key1 velocity:0\n"));
    EXPECT_FLOAT_EQ(127 * kStep, 1.0f);

    // The last turn of the loop released its key, so the current key is -1 here. A further release
    // must write no value and only log.
    mBuilder.mEdits.clear();
    Release(white, {10, 10});
    EXPECT_TRUE(mBuilder.mEdits.empty()) << "a release with nothing sounding";
    EXPECT_TRUE(log.Contains("Midi Note sent not enabled on Keyboard"));
    EXPECT_TRUE(log.Contains("mCurrentKey = -1"));
}

TEST_F(KeyboardTest, GlissandoUsesThePlainRatio)
{
    // Keys are 20 wide from x 0, so note 60 covers x 0 to 19, 61 covers 20 to 39 and 64 covers 80
    // to 99. As the first key sits at the origin, its own coordinates are also those of the
    // keyboard.
    mPictures->WriteKeyBitmapFolder("keys", 60, 5, 20, 100);
    Keyboard& keyboard = MakeKeyboard("img-path=\"keys\" midi-first=\"60\" nb-keys=\"5\"");
    KeyboardKey& first = *keyboard.GetKey(60);
    LogCapture log;
    Press(first, {10, 90});
    // 127 x 90 / 100 = 114.3, cut to 114.
    EXPECT_FLOAT_EQ(Value(0), 114 * kStep);
    // Crossing into note 61 releases 60 before 61 starts, so one note sounds at a time. The black
    // key gets 127 x 50 / 100 = 63 here, without the doubling that a click on it has.
    Drag(first, {30, 50});
    EXPECT_EQ(Value(0), 0.0f);
    EXPECT_FLOAT_EQ(Value(1), 63 * kStep) << "a click there would give 127";
    EXPECT_TRUE(log.Contains("Drag kbd - release note 60"));
    EXPECT_TRUE(log.Contains("Drag event from 60 to 61(velo:63)"));

    // Cleared so that a single write by one of the three drags below would show. The first stays
    // on note 61 with another y, which does not change its velocity; the second is right of the
    // keyboard and the third above it.
    mBuilder.mEdits.clear();
    Drag(first, {35, 20});
    Drag(first, {300, 50});
    Drag(first, {30, -40});
    EXPECT_TRUE(mBuilder.mEdits.empty()) << "the same key, or off the keys: the key keeps sounding";
    EXPECT_EQ(keyboard.GetCurrentKey(), 61);

    Drag(first, {90, 99});
    EXPECT_EQ(Value(1), 0.0f);
    // 127 x 99 / 100 = 125.7, cut to 125. The jump from 61 to 64 does not play the keys between
    // them.
    EXPECT_FLOAT_EQ(Value(4), 125 * kStep);
    Release(first, {90, 99});
    EXPECT_EQ(Value(4), 0.0f) << "the release ends the note sounding, wherever the press began";
}

TEST_F(KeyboardTest, ChangesFromElsewhereLightTheKey)
{
    // Pressed bitmaps narrower than the released ones show the pressed geometry.
    mPictures->WriteBytes("keys/info.txt", "keys\n");
    // The bitmaps are 50 high in a keyboard 100 high, so widths double: 20 becomes 40 released and
    // 16 becomes 32 pressed. The x positions from the names are kept as they are, which makes
    // neighbouring keys overlap.
    for (int i = 0; i < 3; ++i) {
        const std::string bounds = "_bounds_" + std::to_string(i * 20) + "_" + std::to_string(i * 20 + 20) + ".png";
        mPictures->WritePng("keys/key_up_" + std::to_string(60 + i) + bounds, 20, 50, juce::Colours::white);
        mPictures->WritePng("keys/key_down_" + std::to_string(60 + i) + bounds, 16, 50, juce::Colours::orange);
    }
    Keyboard& keyboard =
        MakeKeyboard("img-path=\"keys\" midi-first=\"60\" nb-keys=\"3\"", "x=\"0\" y=\"0\" w=\"100\" h=\"100\"");
    KeyboardKey& key = *keyboard.GetKey(62);
    EXPECT_EQ(key.getBounds(), juce::Rectangle<int>(40, 0, 40, 100)) << "scaled to the keyboard's height";
    // Captured only after the keyboard is made, so that messages from its creation cannot break
    // the check below that nothing was logged.
    LogCapture log;
    mBuilder.SetValue(2, kFirstKeyParam + 2, 0.6f);
    EXPECT_TRUE(key.GetToggleState());
    EXPECT_EQ(key.getBounds(), juce::Rectangle<int>(40, 0, 32, 100));
    const juce::Image lit = Snapshot(keyboard);
    // The lit key 62 covers x 40 to 71 and key 61, drawn over it, covers 20 to 59. A point between
    // 60 and 71 is needed to see the pressed bitmap; 66 is such a point.
    EXPECT_TRUE(Near(lit.getPixelAt(66, 50), juce::Colours::orange)) << "where the key in front does not reach";
    mBuilder.SetValue(2, kFirstKeyParam + 2, 0.0f);
    EXPECT_FALSE(key.GetToggleState());
    EXPECT_EQ(key.getBounds(), juce::Rectangle<int>(40, 0, 40, 100));
    EXPECT_FALSE(log.Contains("Keyboard")) << "the keyboard writes nothing back and logs nothing";
    // The two SetValue calls do not count as edits, so an entry here could only be the keyboard
    // answering a change with a write of its own, which could feed back to the sender.
    EXPECT_TRUE(mBuilder.mEdits.empty());
}

TEST_F(KeyboardTest, SpacingAndStacking)
{
    // Whites 60, 62, 64 with gaps of 2 and 4, blacks 61 and 63 across them.
    mPictures->WriteBytes("keys/info.txt", "keys\n");
    // White keys cover 0 to 10, 12 to 22 and 26 to 36, which gives the gaps of 2 and 4. The total
    // of 36 is the keyboard's width and 50 its height, so no scaling disturbs the widths checked
    // below.
    const struct {
        int mNote, mX, mWidth;
    } keys[] = {{60, 0, 10}, {61, 8, 6}, {62, 12, 10}, {63, 20, 6}, {64, 26, 10}};
    for (const auto& k : keys)
        for (const char* state : {"up", "down"})
            mPictures->WritePng("keys/key_" + std::string(state) + "_" + std::to_string(k.mNote) + "_bounds_" +
                                    std::to_string(k.mX) + "_" + std::to_string(k.mX + k.mWidth) + ".png",
                                k.mWidth, 50, juce::Colours::white);
    const std::string attributes = "img-path=\"keys\" midi-first=\"60\" nb-keys=\"5\" ";
    const std::string place = "x=\"0\" y=\"0\" w=\"36\" h=\"50\"";
    Keyboard& plain = MakeKeyboard(attributes, place);
    EXPECT_EQ(plain.GetKey(62)->getWidth(), 10);
    Keyboard& even = MakeKeyboard(attributes + "adjust-spacing=\"1\"", place);
    EXPECT_EQ(even.GetKey(60)->getWidth(), 10) << "already at the smallest gap";
    // The smallest gap is 2 and key 64 starts at 26, so key 62 is stretched from 12 to 24. The
    // positions stay; only the width takes up the difference.
    EXPECT_EQ(even.GetKey(62)->getWidth(), 12) << "widened to leave the smallest gap";
    // The last white key has no neighbour to the right, so there is no gap to close.
    EXPECT_EQ(even.GetKey(64)->getWidth(), 10);

    // JUCE keeps children from back to front, so the last note in the list is drawn on top and
    // gets the mouse first. The cast to a reference throws if a child is not a key.
    const auto order = [](Keyboard& keyboard) {
        std::vector<int> notes;
        for (juce::Component* child : keyboard.getChildren())
            notes.push_back(dynamic_cast<KeyboardKey&>(*child).GetNote());
        return notes;
    };
    EXPECT_EQ(order(plain), (std::vector<int>{64, 63, 62, 61, 60})) << "back to front";
    Keyboard& stacked = MakeKeyboard(attributes + "transparency=\"1\"", place);
    // Against the plain order, only 60 and 61 change places, which puts the black key in front of
    // the first white one.
    EXPECT_EQ(order(stacked), (std::vector<int>{64, 63, 62, 60, 61}));
    Keyboard& flagText = MakeKeyboard(attributes + "transparency=\"true\"", place);
    EXPECT_EQ(order(flagText), order(plain)) << "a flag is a number above 0";
}

TEST_F(KeyboardTest, PianoPicture)
{
    // 25 notes from 48 hold 15 white keys; at 24 pixels each they fill the 360 of the keyboard
    // below.
    mPictures->WritePianoKeyFolder("piano", 48, 25, 24, 120);
    Keyboard& keyboard = MakeKeyboard("img-path=\"piano\" midi-first=\"48\" nb-keys=\"25\" bg-color=\"ff101216\"",
                                      "x=\"0\" y=\"0\" w=\"360\" h=\"120\"");
    // Index 2 is note 50, a D, and index 6 is note 54, an F sharp: one pressed key of each colour.
    mBuilder.SetValue(2, kFirstKeyParam + 2, 1.0f);
    mBuilder.SetValue(2, kFirstKeyParam + 6, 1.0f);
    // Doubling the size after creation tests that the keys are laid out again. White keys are now
    // 48 wide, so C covers 0 to 47, D 48 to 95, and the F sharp sits around 4 x 48 = 192.
    keyboard.setSize(720, 240);
    const juce::Image picture = Snapshot(keyboard);
    WriteSnapshot(picture, "keyboard_piano");
    EXPECT_TRUE(Near(picture.getPixelAt(20, 220), juce::Colour(0xfff4f1ea), 8)) << "C, released";
    EXPECT_TRUE(Near(picture.getPixelAt(68, 220), juce::Colour(0xffb9d4ea), 8)) << "D, pressed";
    EXPECT_TRUE(Near(picture.getPixelAt(48, 60), juce::Colour(0xff15171b), 8)) << "C sharp over the gap";
    EXPECT_TRUE(Near(picture.getPixelAt(192, 60), juce::Colour(0xff4a4f58), 8)) << "F sharp, pressed";

    // The black key takes the press over the white keys beside it; below it, the white key does.
    PeerMouse::Park();
    mBuilder.mEdits.clear();
    // Goes through JUCE's own lookup and not a handler call, so it depends on the real stacking of
    // the keys. At y 60 the point is on the black key, at y 200 below its end.
    KeyboardKey* hit = dynamic_cast<KeyboardKey*>(keyboard.getComponentAt(juce::Point<int>(48, 60)));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetNote(), 49);
    hit = dynamic_cast<KeyboardKey*>(keyboard.getComponentAt(juce::Point<int>(48, 200)));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(IsWhiteKey(hit->GetNote()));
}

// ---------------------------------------------------------------------------
// Drawn keyboard

class SoftKeyboardTest : public KeyboardTest {
  protected:
    void SetUp() override
    {
        // The parameters Key0 to Key31 come from the base, and the drawn keyboard takes its keys
        // from the same ids.
        KeyboardTest::SetUp();
        mPictures->WriteSoftKeyPictures("soft/", 20, 100);
    }
    static std::string Images()
    {
        return "black-released=\"soft/black_released.png\" black-pressed=\"soft/black_pressed.png\" "
               "white-released=\"soft/white_released.png\" white-pressed=\"soft/white_pressed.png\" ";
    }
    // Keys 60 to 73: eight white, six black, ending on a black key.
    SoftKeyboard& MakeSoft(const std::string& extra = "")
    {
        return Make<SoftKeyboard>(CreateSoftKeyboard,
                                  "<soft-keyboard param=\"Key0\" x=\"0\" y=\"0\" w=\"500\" h=\"100\" nb-keys=\"14\" "
                                  "first-midi-note=\"60\" white-margin=\"5\" " +
                                      Images() + extra + "/>");
    }
    static void Down(SoftKeyboard& keys, int x, int y) { keys.mouseDown(MakeMouseEvent(keys, {x, y})); }
    static void DragTo(SoftKeyboard& keys, int x, int y) { keys.mouseDrag(MakeMouseEvent(keys, {x, y}, {}, 1, true)); }
    static void Up(SoftKeyboard& keys, int x, int y) { keys.mouseUp(MakeMouseEvent(keys, {x, y})); }
};

TEST_F(SoftKeyboardTest, GeometryAndItsScalingMargin)
{
    SoftKeyboard& keys = MakeSoft();
    using Range = std::pair<int, int>;
    // A reference, not a copy: the checks after setSize read the new layout through it.
    const std::vector<Range>& ranges = keys.GetKeyRanges();
    // White keys 62.5 apart less the margin; black keys 37 wide, shifted by -0.6, -0.4, -0.5 of their width.
    EXPECT_EQ(ranges[0], Range(0, 57));
    // The boundary after C is at 62.5, cut to 62. The shift is 0.6 x 37 = 22.2, cut to 22, so the
    // key covers 40 to 77. D sharp uses 0.4 x 37 = 14.8, cut to 14, and G sharp 0.5 x 37 = 18.5,
    // cut to 18.
    EXPECT_EQ(ranges[1], Range(62 - 22, 62 - 22 + 37)) << "C sharp";
    EXPECT_EQ(ranges[2], Range(62, 120));
    EXPECT_EQ(ranges[3], Range(125 - 14, 125 - 14 + 37)) << "D sharp";
    EXPECT_EQ(ranges[8], Range(312 - 18, 312 - 18 + 37)) << "G sharp";
    EXPECT_EQ(ranges[13], Range(0, 0)) << "the black key that ends the keyboard has no place";
    EXPECT_EQ(keys.GetBlackHeight(), 62);

    keys.setSize(1000, 100);
    // White keys are 1000 / 8 = 125 apart; less the scaled margin of 10 that leaves 115.
    EXPECT_EQ(ranges[0], Range(0, 115)) << "a margin of 5 at 500 pixels is 10 at 1000";
    EXPECT_EQ(ranges[2].first - ranges[0].second, 10);
}

TEST_F(SoftKeyboardTest, BlackKeysAreHitFirst)
{
    SoftKeyboard& keys = MakeSoft();
    // C covers 0 to 57 and C sharp 40 to 77, so x 50 lies in both. The black key is 62 high, so y
    // 30 hits it and y 80 in the next check passes below it.
    EXPECT_EQ(keys.HitTest(50, 30), 1) << "over C and C sharp: C sharp";
    EXPECT_EQ(keys.HitTest(50, 80), 0) << "below the black key: the white key";
    EXPECT_EQ(keys.HitTest(10, 10), 0) << "the last black key cannot be hit";
    // C ends at 57 and D starts at 62; the y must be below the black keys, as C sharp covers this
    // x higher up.
    EXPECT_EQ(keys.HitTest(59, 80), -1) << "in the margin";
    EXPECT_EQ(keys.HitTest(501, 50), -1);
    EXPECT_EQ(keys.HitTest(10, -1), -1);
}

TEST_F(SoftKeyboardTest, VelocitiesAndGlissando)
{
    SoftKeyboard& keys = MakeSoft();
    mBuilder.mEdits.clear();
    Down(keys, 10, 50);
    EXPECT_FLOAT_EQ(Value(0), 63 * kStep);
    ASSERT_EQ(mBuilder.mEdits.size(), 1u) << "no edit gesture";
    Up(keys, 10, 50);
    EXPECT_EQ(Value(0), 0.0f);
    // y 31 is half of the black key's 62, so a click gives 63. The white key clicked above needed
    // y 50 of 100 for the same velocity.
    Down(keys, 50, 31);
    EXPECT_FLOAT_EQ(Value(1), 63 * kStep) << "half the black key's height";
    // x 90 is clear of both C sharp, which ends at 77, and D sharp, which starts at 111, so this
    // is D at any height. The velocity is 127 x 31 / 100 = 39.4, cut to 39.
    DragTo(keys, 90, 31);
    EXPECT_EQ(Value(1), 0.0f);
    EXPECT_FLOAT_EQ(Value(2), 39 * kStep) << "dragged onto D: the plain ratio";
    // The margin between C and D. Unlike the bitmap keyboard, where a drag off the keys lets the
    // note sound on, this one releases it at once.
    DragTo(keys, 59, 80);
    EXPECT_EQ(Value(2), 0.0f) << "off the keys releases";
    EXPECT_EQ(keys.GetCurrentKey(), -1);
    // Nothing is sounding any more, and the release must leave the current key at -1.
    Up(keys, 59, 80);
    EXPECT_EQ(keys.GetCurrentKey(), -1);
    // Only the first flag differs between the two calls. With false the plain ratio applies, 127 x
    // 62 / 100 = 78.7, cut to 78; with true the full 127 is reached at 62, the height of a black
    // key.
    EXPECT_EQ(keys.GetVelocity(true, false, 62, 100), 127);
    EXPECT_EQ(keys.GetVelocity(false, false, 62, 100), 78);
}

TEST_F(SoftKeyboardTest, InactiveKeysAreDarkAndSilent)
{
    // Note 64 minus the first note 60 makes index 4, the E, the first active key; C to D sharp are
    // inactive.
    SoftKeyboard& keys = MakeSoft("first-active-midi-note=\"64\"");
    EXPECT_TRUE(keys.IsInactive(3));
    EXPECT_FALSE(keys.IsInactive(4));
    mBuilder.mEdits.clear();
    // x 90 is the D, index 2, which is inactive: the press writes nothing, not even a 0.
    Down(keys, 90, 80);
    EXPECT_TRUE(mBuilder.mEdits.empty());
    Up(keys, 90, 80);
    Down(keys, 150, 80);
    EXPECT_GT(Value(4), 0.0f);
    DragTo(keys, 90, 80);
    EXPECT_EQ(Value(4), 0.0f) << "into the darkened zone: released";
    EXPECT_EQ(Value(2), 0.0f) << "and nothing played";
    // The button was never released, so a drag that comes back from the inactive zone starts the
    // key again. x 150 is just right of D sharp, which ends at 148, so y 50 still hits E.
    DragTo(keys, 150, 50);
    EXPECT_FLOAT_EQ(Value(4), 63 * kStep) << "back on an active key";
    Up(keys, 150, 50);

    const juce::Image picture = Snapshot(keys);
    WriteSnapshot(picture, "soft_keyboard_inactive");
    const juce::Colour white(0xfff4f1ea);
    // darker(0.0f) leaves the colour as it is; the expected value is the released white mixed half
    // and half with black.
    EXPECT_TRUE(Near(picture.getPixelAt(90, 80), white.darker(0.0f).interpolatedWith(juce::Colours::black, 0.5f), 6))
        << "darkened";
    EXPECT_TRUE(Near(picture.getPixelAt(150, 80), white, 6));
    // x 50 at y 30 is C sharp, index 1. It is inactive as well, but keeps its released colour.
    EXPECT_TRUE(Near(picture.getPixelAt(50, 30), juce::Colour(0xff15171b), 6)) << "black keys are not darkened";

    SoftKeyboard& lower = MakeSoft("first-active-midi-note=\"40\"");
    EXPECT_FALSE(lower.IsInactive(0)) << "below the first note counts as the first note";
}

TEST_F(SoftKeyboardTest, KeysFollowTheirParameters)
{
    SoftKeyboard& keys = MakeSoft("bg-color=\"ff101216\"");
    // Counts repaints so that the test can tell a change of the pressed state from a mere change
    // of value: 0 to 0.5 repaints, 0.5 to 0.7 does not.
    RepaintCounter& repaints = RepaintCounter::On(keys);
    mBuilder.SetValue(2, kFirstKeyParam + 4, 0.5f);
    EXPECT_TRUE(keys.IsPressed(4));
    EXPECT_EQ(repaints.mCount, 1);
    mBuilder.SetValue(2, kFirstKeyParam + 4, 0.7f);
    EXPECT_EQ(repaints.mCount, 1) << "still pressed: nothing to repaint";
    // Index 20 exists in the parameter table but lies past the 14 keys, whose indices end at 13.
    mBuilder.SetValue(2, kFirstKeyParam + 20, 1.0f);
    EXPECT_EQ(repaints.mCount, 1) << "not one of its keys";
    // A cached image would take part in painting, so it is dropped before the snapshot. JUCE
    // deletes the image object that is replaced; the repaint count is read for the last time above
    // this line.
    keys.setCachedComponentImage(nullptr);
    mBuilder.SetValue(2, kFirstKeyParam + 3, 1.0f);
    const juce::Image picture = Snapshot(keys);
    WriteSnapshot(picture, "soft_keyboard");
    EXPECT_TRUE(Near(picture.getPixelAt(160, 80), juce::Colour(0xffb9d4ea), 6)) << "E pressed";
    EXPECT_TRUE(Near(picture.getPixelAt(130, 30), juce::Colour(0xff4a4f58), 6)) << "D sharp pressed";
    // D ends at 120 and E starts at 125, so x 122 is between them; y 80 is below D sharp, which
    // covers this x higher up.
    EXPECT_TRUE(Near(picture.getPixelAt(122, 80), juce::Colour(0xff101216), 6)) << "the margin shows the background";
}

// A builder that has no controller for the parameters its table lacks.
class PartialBuilder : public TestUIBuilder {
  public:
    IParameterController* CreateParameterController(int32_t paramId, SmartComponent* owner,
                                                    IViewControlled* view) override
    {
        return Find(paramId) ? TestUIBuilder::CreateParameterController(paramId, owner, view) : nullptr;
    }
};

TEST_F(SoftKeyboardTest, AKeyWithoutParameterIsIgnoredAndLogged)
{
    // Declared before the element, so it is destroyed after it. The fixture's mBuilder takes no
    // part here, which is why the result is read from this builder and not through Value.
    PartialBuilder builder;
    builder.AddContinuous(kFirstKeyParam, "Key0", 0.0f);
    XmlFromString xml("<soft-keyboard param=\"Key0\" nb-keys=\"3\" first-midi-note=\"60\" white-margin=\"1\" " +
                      Images() + "/>");
    std::unique_ptr<SmartComponent> made(SoftKeyboard::Create(xml.Root(), "Short", builder));
    auto& keys = dynamic_cast<SoftKeyboard&>(*made);
    // Make is not used here, so size and the update after loading are done by hand, and both
    // before the first mouse event.
    keys.setBounds(0, 0, 200, 100);
    keys.UpdateAfterChildrenLoading();
    LogCapture log;
    // Two white keys share 200 pixels, so x 150 at y 80 is the D, index 2. Only id 100 was added,
    // so this key has no controller, and both press and release must get by without one.
    EXPECT_NO_THROW(Down(keys, 150, 80));
    EXPECT_NO_THROW(Up(keys, 150, 80));
    EXPECT_TRUE(log.Contains("key 2 has no parameter controller"));
    Down(keys, 10, 80);
    EXPECT_GT(builder.Find(kFirstKeyParam)->mValue, 0.0f) << "the keys with a parameter still play";
}

TEST_F(SoftKeyboardTest, CreationErrors)
{
    EXPECT_EQ(MakeError(CreateSoftKeyboard,
                        "<soft-keyboard param=\"Key0\" nb-keys=\"3\" first-midi-note=\"60\" " + Images() + "/>"),
              "Attribute (white-margin) required not defined");
    // Several of the named pictures do not exist; the message is about the black released one,
    // given first.
    EXPECT_EQ(MakeError(CreateSoftKeyboard,
                        "<soft-keyboard param=\"Key0\" nb-keys=\"3\" first-midi-note=\"60\" white-margin=\"1\" "
                        "black-released=\"soft/none.png\" black-pressed=\"a\" white-released=\"b\" "
                        "white-pressed=\"c\"/>"),
              "Can't find image soft/none.png for soft-keyboard W");
    // The text comes from the exception std::stoi throws when there is no number to read. It is
    // reported although this element also lacks its first note, margin and pictures, so the key
    // count is read before those are checked.
    EXPECT_EQ(MakeError(CreateSoftKeyboard, "<soft-keyboard param=\"Key0\" nb-keys=\"x\"/>"), "stoi");
}

} // namespace
