// The keyboard range selector over the fake parameter layer: the element's
// key and parameter checks, the notes read and written, the key geometry, the
// drag modes and the zone move, the playable mode, the slots and signals, and
// its picture.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "UIDrivers.h"

#include "widgets/Keyboard.h"
#include "widgets/KeyboardSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kFirst = 10;
constexpr int32_t kLast = 11;
constexpr int32_t kRoot = 12;
// First of 128 consecutive ids, 300 to 427, one for each possible key.
constexpr int32_t kPressed = 300;
// One note in the normalized 0 to 1 range, 1 / 127. Note 60 is therefore about 0.4724 and note 127
// is 1.0.
constexpr float kNoteStep = 0.007874016f;

SmartComponent* CreateSelector(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return KeyboardSelector::Create(node, name, builder);
}

// Finds a signal by name and returns it with its type. The cast throws when Sig is not the exact
// signature it was registered with, so a wrong type cannot go unnoticed.
template <typename Sig> Signal<Sig>& SignalOf(SmartComponent& component, const std::string& name)
{
    TypedEntry entry;
    EXPECT_TRUE(component.GetSignal(name, entry)) << name;
    return *boost::any_cast<Signal<Sig>*>(entry.mContent);
}

// Supplies parameters for the zone, the root and every key, the element texts, and mouse helpers
// that aim at a note rather than at a pixel.
class KeyboardSelectorTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        mBuilder.AddContinuous(kFirst, "ZoneFirst", 0.0f);
        mBuilder.AddContinuous(kLast, "ZoneLast", 1.0f);
        mBuilder.AddContinuous(kRoot, "ZoneRoot", 60 * kNoteStep);
        // The elements name only "Pressed0"; the selector reaches the other keys through the ids
        // that follow it, so all of them must exist.
        for (int k = 0; k < 128; ++k)
            mBuilder.AddContinuous(kPressed + k, "Pressed" + std::to_string(k), 0.0f);
    }

    // Added to every element by default, because a selector without its white-inactive colour is
    // refused.
    static std::string Colours()
    {
        return "white-inactive=\"ff8a939c\" white-active=\"fff4f7fa\" black-inactive=\"ff30363d\" "
               "black-active=\"ff10161c\" ";
    }
    static std::string Zone()
    {
        return R"(<multiple_params param="ZoneFirst" title="FirstNote"/><multiple_params param="ZoneLast" title="LastNote"/>)";
    }
    static std::string Root() { return R"(<multiple_params param="ZoneRoot" title="RootNote"/>)"; }
    // One entry stands for the whole run of key parameters, which is why it has to come last in
    // the list.
    static std::string Pressed() { return R"(<multiple_params param="Pressed0" title="NotePressed"/>)"; }
    static std::string Element(const std::string& attributes, const std::string& params,
                               const std::string& place = "x=\"0\" y=\"0\" w=\"360\" h=\"60\"")
    {
        return "<keyboardselector " + place + " " + Colours() + attributes + ">" + params + "</keyboardselector>";
    }
    KeyboardSelector& MakeSelector(const std::string& attributes, const std::string& params,
                                   const std::string& place = "x=\"0\" y=\"0\" w=\"360\" h=\"60\"")
    {
        return Make<KeyboardSelector>(CreateSelector, Element(attributes, params, place), "Zone");
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    // Adding 0.5 rounds to the nearest note; plain truncation could turn a stored 45 / 127 into
    // 44.
    int Note(int32_t id) { return static_cast<int>(Value(id) * 127.0f + 0.5f); }

    // Events in the middle of the span of x where the selector finds the note.
    static juce::Point<int> At(KeyboardSelector& selector, int note)
    {
        int first = -1;
        int last = -1;
        for (int x = 0; x < selector.getWidth(); ++x) {
            if (selector.NoteAtX(x) != note)
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        EXPECT_GE(first, 0) << "no place for note " << note;
        return {(first + last) / 2, 5};
    }
    static void Move(KeyboardSelector& s, int note) { s.mouseMove(MakeMouseEvent(s, At(s, note))); }
    static void Down(KeyboardSelector& s, int note)
    {
        s.mouseDown(MakeMouseEvent(s, At(s, note), juce::ModifierKeys::leftButtonModifier));
    }
    static void DragTo(KeyboardSelector& s, int note)
    {
        s.mouseDrag(MakeMouseEvent(s, At(s, note), juce::ModifierKeys::leftButtonModifier, 1, true));
    }
    static void Up(KeyboardSelector& s, int note) { s.mouseUp(MakeMouseEvent(s, At(s, note))); }
};

// The last key is first-key + nb-keys - 1. From 36, 61 keys end on 96, a white C, while 62 end on
// 97, a black C sharp. From 100, 28 keys end exactly on 127 and 30 would reach 129.
TEST_F(KeyboardSelectorTest, KeyAndParameterChecks)
{
    struct Case {
        std::string mXml;
        std::string mError;
    };
    const std::vector<Case> cases = {
        {Element("first-key=\"36\" nb-keys=\"61\"", Zone()), "<no exception>"},
        {Element("first-key=\"36\" nb-keys=\"62\"", Zone()), "W: last key must be white"},
        {Element("first-key=\"100\" nb-keys=\"28\"", Zone()), "<no exception>"},
        {Element("first-key=\"100\" nb-keys=\"30\"", Zone()), "W: keys must be in [0,127]"},
        {Element("first-key=\"37\" nb-keys=\"12\"", Zone()), "W: first key must be white"},
        {Element("nb-keys=\"0\"", Zone()), "W: nb-keys must be at least 1"},
        {Element("nb-keys=\"-3\"", Zone()), "W: nb-keys must be at least 1"},
        {Element("nb-keys=\"129\"", Zone()), "W: attribute nb-keys too big: 129"},
        {Element("nb-keys=\"128\"", Zone()), "<no exception>"},
        {Element("nb-keys=\"12\"", R"(<multiple_params param="ZoneFirst" title="FirstNote"/>)"),
         "W: KeyboardSelector require both FirstNote and LastNote parameters, or none of them."},
        {Element("nb-keys=\"12\" is-real-kbd=\"1\"", Zone()), "W: Can't be real kbd if no note linked"},
        {Element("nb-keys=\"12\"", Pressed() + Zone()), "W: NotePressed must be the last parameter."},
        {Element("nb-keys=\"12\"", R"(<multiple_params param="ZoneFirst" title="Velocity"/>)"),
         "W : unsupported parameter Velocity"},
        {"<keyboardselector nb-keys=\"12\" white-active=\"fff4f7fa\">" + Zone() + "</keyboardselector>",
         "W: Attribute (white-inactive) required not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mXml);
        // Only the beginning of the message is compared, so details after the expected text may
        // vary. "<no exception>" marks the elements that must build.
        EXPECT_EQ(MakeError(CreateSelector, c.mXml).substr(0, c.mError.size()), c.mError);
    }
}

// The two ends may never cross while both are bound to parameters: whichever end is written last
// wins, and the other one is moved to it.
TEST_F(KeyboardSelectorTest, NotesReadAndWrittenWithTheOtherEndFollowing)
{
    KeyboardSelector& selector = MakeSelector("first-key=\"36\" nb-keys=\"61\"", Zone() + Root());
    EXPECT_EQ(selector.GetRangeFirst(), 0);
    EXPECT_EQ(selector.GetRangeLast(), 127) << "a value of 1.0 is note 127";
    std::vector<std::pair<int, int>> zones;
    SignalOf<void(int, int)>(selector, "ActiveZoneDragged").connect([&](int a, int b) { zones.emplace_back(a, b); });

    // The zone is 0 to 50 when the first note jumps to 70, so the last note is raised to 70, in
    // its parameter as well as in the selector.
    mBuilder.SetValue(2, kLast, 50 * kNoteStep);
    mBuilder.SetValue(2, kFirst, 70 * kNoteStep);
    EXPECT_EQ(selector.GetRangeFirst(), 70);
    EXPECT_EQ(selector.GetRangeLast(), 70) << "the last note follows a first note above it";
    EXPECT_FLOAT_EQ(Value(kLast), 70 * kNoteStep);
    mBuilder.SetValue(2, kLast, 64 * kNoteStep);
    EXPECT_EQ(selector.GetRangeFirst(), 64) << "and the first note a last note below it";
    EXPECT_EQ(selector.GetRangeLast(), 64);

    SlotOf<void(int, int)>(selector, "SetActiveZone")(48, 72);
    EXPECT_FLOAT_EQ(Value(kFirst), 48 * kNoteStep);
    EXPECT_FLOAT_EQ(Value(kLast), 72 * kNoteStep);
    // 316 must select note 60: the 256 on top is dropped, and both ends take the same note.
    SlotOf<void(int)>(selector, "SetActiveNote")(256 + 60);
    EXPECT_EQ(Note(kFirst), 60);
    EXPECT_EQ(Note(kLast), 60);
    // The first note is held at 127 but the last becomes 0. Writing that 0 to the bound parameter
    // pulls the first note down after it, so the zone ends at 0 to 0.
    SlotOf<void(int, int)>(selector, "SetActiveZone")(200, 200);
    EXPECT_EQ(selector.GetRangeFirst(), 0) << "127, then 0 through the last note's parameter";
    EXPECT_EQ(selector.GetRangeLast(), 0) << "a last note above 127 becomes 0";
    EXPECT_TRUE(zones.empty()) << "parameter changes and slots emit nothing";
    // Without zone parameters nothing makes one end follow the other, so the same call leaves 127
    // and 0 in place.
    KeyboardSelector& unbound = MakeSelector("first-key=\"36\" nb-keys=\"61\"", Root());
    SlotOf<void(int, int)>(unbound, "SetActiveZone")(200, 200);
    EXPECT_EQ(unbound.GetRangeFirst(), 127);
    EXPECT_EQ(unbound.GetRangeLast(), 0) << "an inverted zone: every key outside";
    // Once the GUI is loaded the signal is sent a single time with (127, 0), the pair a finished
    // drag also sends, and not with the current zone of 0 to 0.
    selector.InitAfterAllGUILoaded(mGround.get());
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0], std::make_pair(127, 0));

    EXPECT_EQ(selector.GetRootNote(), 60);
    EXPECT_FALSE(selector.GetRootMarker().isEmpty());
    // Note 20 lies below the first key, 36.
    mBuilder.SetValue(2, kRoot, 20 * kNoteStep);
    EXPECT_TRUE(selector.GetRootMarker().isEmpty()) << "a root off the keyboard has no marker";
}

TEST_F(KeyboardSelectorTest, KeyGeometry)
{
    // 36 white keys over 360 pixels: a pitch of 10.
    KeyboardSelector& selector = MakeSelector("first-key=\"36\" nb-keys=\"61\"", Zone());
    // 61 keys from C to C are five octaves of 7 white keys plus the closing one: 36.
    EXPECT_EQ(selector.GetWhiteKeysCount(), 36);
    EXPECT_EQ(selector.GetKeyRect(36), juce::Rectangle<int>(0, 0, 9, 60));
    EXPECT_EQ(selector.GetKeyRect(38), juce::Rectangle<int>(9, 0, 10, 60)) << "widened to touch the key below";
    // Black keys 7 wide, half the height, centred at 0.95p, 2.05p, 3.9p, 5.0p, 6.1p.
    const std::pair<int, int> blacks[] = {{37, 6}, {39, 17}, {42, 35}, {44, 46}, {46, 57}, {49, 76}};
    for (const auto& [note, x] : blacks) {
        SCOPED_TRACE(note);
        const juce::Rectangle<int> key = selector.GetKeyRect(note);
        EXPECT_NEAR(key.getX(), x, 1);
        EXPECT_NEAR(key.getWidth(), 7, 1);
        EXPECT_EQ(key.getHeight(), 30);
    }
    // Black keys win over the white keys they cover, at any height.
    EXPECT_EQ(selector.NoteAtX(5), 36);
    EXPECT_EQ(selector.NoteAtX(8), 37);
    EXPECT_EQ(selector.NoteAtX(11), 37);
    EXPECT_EQ(selector.NoteAtX(15), 38);
    // The result is one more than the last key, 96, so callers have to check the range themselves;
    // the playable mode depends on this.
    EXPECT_EQ(selector.NoteAtX(400), 97) << "past the last key";
}

TEST_F(KeyboardSelectorTest, DragModes)
{
    KeyboardSelector& selector = MakeSelector("first-key=\"36\" nb-keys=\"61\"", Zone());
    struct Case {
        int mFirst, mLast, mNote, mMode;
    };
    // Mode 0 drags the first end, 1 the last end and 5 the whole zone. Notes outside the zone take
    // the nearer end: 38 is below 40 and gives 0, 70 is above 59 and gives 1. The short zone of 60
    // to 65 still keeps a middle that can be moved.
    const std::vector<Case> cases = {
        {40, 59, 43, 0}, {40, 59, 50, 5}, {40, 59, 56, 1}, {40, 59, 38, 0},
        {40, 59, 70, 1}, {60, 65, 61, 0}, {60, 65, 63, 5}, {60, 65, 65, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mNote) + " in [" + std::to_string(c.mFirst) + ", " + std::to_string(c.mLast) +
                     "]");
        SlotOf<void(int, int)>(selector, "SetActiveZone")(c.mFirst, c.mLast);
        Move(selector, c.mNote);
        EXPECT_EQ(selector.GetDragMode(), c.mMode);
    }
    EXPECT_EQ(selector.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::LeftEdgeResizeCursor));

    // Dragging the first end writes it; the release ends the move with (127, 0).
    std::vector<std::pair<int, int>> zones;
    SignalOf<void(int, int)>(selector, "ActiveZoneDragged").connect([&](int a, int b) { zones.emplace_back(a, b); });
    SlotOf<void(int, int)>(selector, "SetActiveZone")(40, 59);
    // The press itself moves the first end from 40 to 42, hence the first pair. The second drag to
    // 45 changes nothing and sends nothing, and the release adds (127, 0).
    Down(selector, 42);
    DragTo(selector, 45);
    EXPECT_EQ(Note(kFirst), 45);
    DragTo(selector, 45);
    Up(selector, 45);
    const std::vector<std::pair<int, int>> expected = {{42, 59}, {45, 59}, {127, 0}};
    EXPECT_EQ(zones, expected) << "nothing for a drag that changes nothing";
}

// The root marker takes precedence over the zone under it: pressing there drags the root and
// leaves both ends alone.
TEST_F(KeyboardSelectorTest, RootMarkerDragAndColourSlots)
{
    KeyboardSelector& selector = MakeSelector("first-key=\"36\" nb-keys=\"61\"", Zone() + Root());
    std::vector<int> roots;
    SignalOf<void(int)>(selector, "RootNoteDragged").connect([&](int note) { roots.push_back(note); });
    // Below the black keys, centred on the root's key.
    const juce::Point<int> marker = selector.GetRootMarker().getCentre();
    // Black keys fill the upper half, 30 of 60 pixels, so the marker has to sit lower to be
    // visible and reachable.
    EXPECT_GT(marker.y, 30);
    selector.mouseMove(MakeMouseEvent(selector, marker));
    EXPECT_EQ(selector.GetDragMode(), KeyboardSelector::kDragRoot);
    EXPECT_EQ(selector.getMouseCursor(), selector.GetDraggingHandCursor());
    EXPECT_NE(selector.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    selector.mouseDown(MakeMouseEvent(selector, marker, juce::ModifierKeys::leftButtonModifier));
    // DragTo moves at a height of 5, far above the marker: once the press has chosen the root,
    // only the horizontal position counts.
    DragTo(selector, 64);
    EXPECT_EQ(Note(kRoot), 64);
    DragTo(selector, 66);
    EXPECT_EQ(Note(kRoot), 66) << "the marker moves over the zone's other notes too";
    Up(selector, 66);
    const std::vector<int> expected = {60, 64, 66, 255};
    // The press sends 60 although the value does not change, and 255, which is no valid note,
    // tells listeners that the drag is over.
    EXPECT_EQ(roots, expected) << "the press on the root itself, each change, then 255";
    EXPECT_EQ(Note(kFirst), 0) << "the zone stays";

    SlotOf<void(const std::string&)>(selector, "SetBlackActiveColor")("ff102030");
    EXPECT_EQ(selector.GetAttributes().mBlackActive, juce::Colour(0xff102030));
    SlotOf<void(const std::string&)>(selector, "SetWhiteActiveColor")("no colour");
    // Unreadable text does not keep the previous colour; it gives white with zero alpha, which is
    // invisible.
    EXPECT_EQ(selector.GetAttributes().mWhiteActive, juce::Colour(0x00ffffff)) << "text that is no colour";
}

// A moved zone keeps its length. Shifting 100 to 120 by 10 would end at 130, so the move stops
// after 7, at 107 to 127. Shifting 5 to 20 by -10 stops at 0 to 15.
TEST_F(KeyboardSelectorTest, ZoneMoveStopsAtTheEnds)
{
    // The whole range: 75 white keys over 750 pixels.
    KeyboardSelector& selector =
        MakeSelector("first-key=\"0\" nb-keys=\"128\"", Zone(), "x=\"0\" y=\"0\" w=\"750\" h=\"60\"");
    struct Case {
        int mFirst, mLast, mFrom, mTo, mNewFirst, mNewLast;
    };
    const std::vector<Case> cases = {{100, 120, 110, 120, 107, 127}, {5, 20, 12, 2, 0, 15}, {30, 50, 40, 43, 33, 53}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mFirst) + " by " + std::to_string(c.mTo - c.mFrom));
        SlotOf<void(int, int)>(selector, "SetActiveZone")(c.mFirst, c.mLast);
        // There is no mouseMove before this press, so the press has to work out the drag mode
        // itself.
        Down(selector, c.mFrom);
        ASSERT_EQ(selector.GetDragMode(), KeyboardSelector::kDragZone);
        DragTo(selector, c.mTo);
        Up(selector, c.mTo);
        EXPECT_EQ(Note(kFirst), c.mNewFirst);
        EXPECT_EQ(Note(kLast), c.mNewLast);
    }
}

// Here a press plays the key through its parameter. Parameters count from the first key and not
// from note 0: note 60 on a keyboard starting at 36 uses kPressed + 24.
TEST_F(KeyboardSelectorTest, PlayableMode)
{
    KeyboardSelector& selector = MakeSelector("first-key=\"36\" nb-keys=\"61\" is-real-kbd=\"1\"", Pressed());
    EXPECT_TRUE(selector.GetAttributes().mHideWhenAllRangeAvailable) << "defaults to the playable mode's value";
    Down(selector, 60);
    EXPECT_EQ(Value(kPressed + 24), 1.0f);
    EXPECT_TRUE(selector.IsPressed(60)) << "shown from the parameter";
    DragTo(selector, 60);
    // Sliding to another key releases the old one before or as the new one sounds, so only one key
    // is held at a time.
    DragTo(selector, 62);
    EXPECT_EQ(Value(kPressed + 24), 0.0f);
    EXPECT_EQ(Value(kPressed + 26), 1.0f);
    // Past the last key: the held key is released, nothing is written for the note beyond.
    mBuilder.mEdits.clear();
    selector.mouseDrag(MakeMouseEvent(selector, {400, 50}, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ(Value(kPressed + 26), 0.0f);
    ASSERT_EQ(mBuilder.mEdits.size(), 1u);
    EXPECT_EQ(selector.GetPressedNote(), KeyboardSelector::kNone);
    // The button is still down, so coming back onto the keyboard plays the key under the pointer.
    // Note 96 is the last key, at offset 60.
    DragTo(selector, 96);
    EXPECT_EQ(Value(kPressed + 60), 1.0f);
    Up(selector, 96);
    EXPECT_EQ(Value(kPressed + 60), 0.0f);
    EXPECT_EQ(selector.GetPressedNote(), KeyboardSelector::kNone);
}

// Checks the colours at single pixels: keys inside and outside the zone, pressed keys, the root
// marker and the bar along the top, then the outlined style and the hiding option.
TEST_F(KeyboardSelectorTest, Picture)
{
    KeyboardSelector& selector =
        MakeSelector("first-key=\"36\" nb-keys=\"25\" black-height=\"0.6\" white-pressed-active=\"ff1abc9c\"",
                     Zone() + Root() + Pressed(), "x=\"0\" y=\"0\" w=\"300\" h=\"80\"");
    SlotOf<void(int, int)>(selector, "SetActiveZone")(43, 54);
    mBuilder.SetValue(2, kRoot, 48 * kNoteStep);
    // Offsets count from the first key, so 36 + 16 is note 52 and 36 + 21 is note 57.
    mBuilder.SetValue(2, kPressed + 16, 1.0f); // note 52, inside the zone
    mBuilder.SetValue(2, kPressed + 21, 1.0f); // note 57, outside it
    const juce::Image picture = Snapshot(selector);
    WriteSnapshot(picture, "keyboard_selector");
    // 15 white keys: a pitch of 20.
    const auto probe = [&](int note, int y) { return picture.getPixelAt(selector.GetKeyRect(note).getCentreX(), y); };
    EXPECT_TRUE(Near(probe(36, 70), juce::Colour(0xff8a939c))) << "outside the zone";
    EXPECT_TRUE(Near(probe(45, 70), juce::Colour(0xfff4f7fa))) << "inside the zone";
    // The zone runs from 43 to 54, so note 52 takes the pressed colour given in the element.
    EXPECT_TRUE(Near(probe(52, 70), juce::Colour(0xff1abc9c))) << "pressed inside";
    // No pressed colour is given for keys outside the zone, so the default is expected: the
    // inactive white moved 30 percent towards the active one.
    EXPECT_TRUE(Near(probe(57, 70), juce::Colour(0xff8a939c).interpolatedWith(juce::Colour(0xfff4f7fa), 0.3f), 4))
        << "pressed outside";
    EXPECT_TRUE(Near(probe(46, 20), juce::Colour(0xff10161c))) << "a black key inside";
    EXPECT_TRUE(Near(probe(37, 20), juce::Colour(0xff30363d))) << "a black key outside";
    const juce::Rectangle<int> marker = selector.GetRootMarker();
    ASSERT_FALSE(marker.isEmpty());
    EXPECT_TRUE(Near(picture.getPixelAt(marker.getCentreX(), marker.getCentreY()), juce::Colour(0xff8a939c)))
        << "the root marker inside the zone, in the root-active colour (white inactive by default)";
    EXPECT_TRUE(Near(picture.getPixelAt(10, 0), juce::Colour(0xff30363d))) << "the top border";
    // x = 100 lies over the sixth white key, note 45, which is inside the zone, while x = 10 lies
    // over note 36, outside it.
    EXPECT_TRUE(Near(picture.getPixelAt(100, 0), juce::Colour(0xff10161c))) << "the zone's bar over it";

    // Outlined black keys: the inside takes the white colour of its side of the zone.
    KeyboardSelector& outlined = MakeSelector("first-key=\"36\" nb-keys=\"25\" fill-black-notes=\"0\"", Zone(),
                                              "x=\"0\" y=\"0\" w=\"300\" h=\"80\"");
    SlotOf<void(int, int)>(outlined, "SetActiveZone")(43, 54);
    const juce::Image lines = Snapshot(outlined);
    WriteSnapshot(lines, "keyboard_selector_outlined");
    const juce::Rectangle<int> cSharp = outlined.GetKeyRect(37);
    EXPECT_TRUE(Near(lines.getPixelAt(cSharp.getCentreX(), 20), juce::Colour(0xff8a939c))) << "inside, outside the zone";
    // The leftmost column belongs to the outline, which keeps the black key's own colour even when
    // the inside is not filled.
    EXPECT_TRUE(Near(lines.getPixelAt(cSharp.getX(), 20), juce::Colour(0xff30363d))) << "its outline";
    const juce::Rectangle<int> aSharp = outlined.GetKeyRect(46);
    EXPECT_TRUE(Near(lines.getPixelAt(aSharp.getCentreX(), 20), juce::Colour(0xfff4f7fa))) << "inside the zone";

    // With everything in range and the hiding option, only the base is painted.
    KeyboardSelector& hidden = MakeSelector("first-key=\"36\" nb-keys=\"25\" dontDisplayIfAllRangeAvailable=\"1\"",
                                            Zone(), "x=\"0\" y=\"0\" w=\"300\" h=\"80\"");
    // The zone covers every key, so the point, in the lower part of a white key, stays fully
    // transparent.
    SlotOf<void(int, int)>(hidden, "SetActiveZone")(0, 127);
    EXPECT_EQ(Snapshot(hidden).getPixelAt(50, 70).getAlpha(), 0);
    // 36 to 60 covers all 25 keys drawn, yet the selector is still painted, because the check also
    // asks for note 61.
    SlotOf<void(int, int)>(hidden, "SetActiveZone")(36, 60);
    EXPECT_NE(Snapshot(hidden).getPixelAt(50, 70).getAlpha(), 0) << "one key beyond the last is not in range";
}

} // namespace
