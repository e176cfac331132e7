/*
 * Draws a piano keyboard and turns mouse input on it into note parameters, either as a selector of
 * a note zone with an optional root note or as a playable keyboard. Create checks the attributes,
 * builds the widget and pulls in the starting values. After that the mouse handlers write to
 * parameter controllers, and UpdateViewFromModel turns parameter values into the fields that
 * painting reads. Layout, hit testing and painting share one table of key rectangles indexed by
 * note number. Painting runs from front to back, with the front layers cutting their area out of
 * the clip region.
 */
#include "widgets/KeyboardSelector.h"

#include "widgets/DraggingHandCursor.h"
#include "DeclarativeUI/Drawable.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "Params/XmlDocument.h"
#include "widgets/ElementReader.h"
#include "widgets/Keyboard.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The float nearest 1/127: a note's value is note x this.
constexpr float kNoteStep = 0.007874016f;

// The names stand in the order of enum Role. The base class gets this list while the rest of the
// code asks for parameters by Role, so a new role must go into both at the same position.
const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names = {"FirstNote", "LastNote", "RootNote", "NotePressed"};
    return names;
}

// Undoes note x kNoteStep. Scaling by 128 rather than 127 leaves a margin above each whole number,
// so truncation cannot drop to the note below: 60 is stored as about 0.4724, which gives 60.47 and
// then 60. Note 127 comes out as 128, which the clamp brings back to 127.
int NoteOfValue(float value)
{
    return std::clamp(static_cast<int>(std::trunc(value * 128.0f)), 0, 127);
}

int PitchClass(int note)
{
    // The second modulo keeps the result in 0 to 11 for negative notes too: -1 gives 11.
    return ((note % 12) + 12) % 12;
}

// Distance in white-key pitches from one black key to the next, by pitch class.
float NextBlackStep(int pitchClass)
{
    // The wide step spans the two places without a black key between white keys, after pitch
    // classes 3 and 10. The five steps of an octave add up to 1.1 + 1.85 + 1.1 + 1.1 + 1.85 = 7
    // white keys, so the black keys do not drift against the white ones over a long keyboard.
    return pitchClass == 3 || pitchClass == 10 ? 1.85f : 1.1f;
}

// Centre of the first black key above a keyboard starting on that pitch
// class, in white-key pitches from its left edge.
float FirstBlackCentre(int pitchClass)
{
    // The values agree with NextBlackStep: starting on 0 the third black key is centred at 0.95 +
    // 1.1 + 1.85 = 3.9, and starting on 5, three white keys further right, the same key is at 0.9.
    // A change to one table needs the matching change in the other.
    switch (pitchClass) {
    case 0:
        return 0.95f;
    case 2:
        return 1.05f;
    case 4:
        return 1.9f;
    case 5:
        return 0.9f;
    case 7:
        return 1.0f;
    case 9:
        return 1.1f;
    default:
        return 1.95f;
    }
}

juce::Rectangle<int> Container(float x, float y, float width, float height)
{
    // Rounds outwards, so a fractional rectangle can grow by up to a pixel on each side but never
    // loses a part of its area.
    return juce::Rectangle<float>(x, y, width, height).getSmallestIntegerContainer();
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

KeyboardSelectorAttributes KeyboardSelector::ReadAttributes(const XmlNode* node, const std::string& name,
                                                            UIBuilderContext& context)
{
    const XmlNode* style = ElementReader::StyleOf(node, context);
    const ElementReader reader{node, style, context};
    KeyboardSelectorAttributes a;
    a.mKeyCount =
        static_cast<int>(GetMandatoryDoubleAttribute("nb-keys", node, style, context.mNumericConstants, name, 128.0));
    a.mFirstKey = static_cast<int>(GetDoubleAttribute("first-key", node, style, 0.0, context.mNumericConstants, 127.0));
    // Without a key there is no last key to check nor anything to lay out.
    if (a.mKeyCount < 1)
        NV_THROW(name + ": nb-keys must be at least 1");
    // White keys at both ends mean that a black key has a neighbour on each side within the
    // keyboard, which the step to note - 1 or note + 1 in the white index methods relies on. 88
    // keys from 21 pass: 21 and 108 are both white.
    if (!IsWhiteKey(a.mFirstKey))
        NV_THROW(name + ": first key must be white");
    if (!IsWhiteKey(static_cast<uint8_t>(a.mFirstKey + a.mKeyCount - 1)))
        NV_THROW(name + ": last key must be white");
    // The sum is one past the last key, so 128 is still allowed: 128 keys from 0 end at 127. The
    // key rectangles and pressed flags have 128 entries, and this bound keeps their indexes valid.
    if (a.mFirstKey < 0 || a.mFirstKey + a.mKeyCount > 128)
        NV_THROW(name + ": keys must be in [0,127]");

    const TextConstants& constants = context.mConstants;
    a.mWhiteInactive = AColour::GetMandatoryColourAttribute("white-inactive", node, style, constants, name);
    a.mWhiteActive = AColour::GetMandatoryColourAttribute("white-active", node, style, constants, name);
    a.mBlackInactive = AColour::GetMandatoryColourAttribute("black-inactive", node, style, constants, name);
    a.mBlackActive = AColour::GetMandatoryColourAttribute("black-active", node, style, constants, name);
    const auto optional = [&](const char* attribute, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, fallback, constants);
    };
    // The pressed fallbacks are mixed from the four mandatory colours, so those must be read
    // first. A pressed key goes 70% of the way to the active colour inside the zone and 30%
    // outside it, which keeps the two states apart.
    a.mWhitePressedActive = optional("white-pressed-active", a.mWhiteInactive.interpolatedWith(a.mWhiteActive, 0.7f));
    a.mWhitePressedInactive =
        optional("white-pressed-inactive", a.mWhiteInactive.interpolatedWith(a.mWhiteActive, 0.3f));
    a.mBlackPressedActive = optional("black-pressed-active", a.mBlackInactive.interpolatedWith(a.mBlackActive, 0.7f));
    a.mBlackPressedInactive =
        optional("black-pressed-inactive", a.mBlackInactive.interpolatedWith(a.mBlackActive, 0.3f));
    // The fallbacks are swapped on purpose of contrast: the marker on an active key takes the
    // inactive white, and the other way round.
    a.mRootInactive = optional("root-inactive", a.mWhiteActive);
    a.mRootActive = optional("root-active", a.mWhiteInactive);

    a.mBlackHeight =
        static_cast<float>(GetDoubleAttribute("black-height", node, style, 0.5, context.mNumericConstants, 1.0));
    a.mBlackWidth =
        static_cast<float>(GetDoubleAttribute("black-width", node, style, 0.7, context.mNumericConstants, 1.0));
    const std::string element = reader.ElementName();
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* found = reader.Find(attribute);
        return found ? XmlTools::ReadBoolAttribute(found, element, &constants) : fallback;
    };
    a.mFillBlackNotes = flag("fill-black-notes", true);
    a.mBlackActiveContour = flag("black-active-contour", true);
    a.mIsRealKeyboard = flag("is-real-kbd", false);
    // Falls back on the flag read just before, so a playable keyboard gets this behaviour unless
    // the attribute says otherwise.
    a.mHideWhenAllRangeAvailable = flag("dontDisplayIfAllRangeAvailable", a.mIsRealKeyboard);
    return a;
}

KeyboardSelector* KeyboardSelector::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes params(node, name, context);
    const KeyboardSelectorAttributes attributes = ReadAttributes(node, name, context);
    // The unique_ptr owns the widget until release() at the end hands it to the caller, so the
    // check below can throw without leaking it.
    auto selector = std::make_unique<KeyboardSelector>(
        name, attributes, context.mParameterControllerGenerator,
        std::vector<uint32_t>(params.mParamIds.begin(), params.mParamIds.end()), params.mParamNames);
    if ((selector->RoleId(kFirstNote) == -1) != (selector->RoleId(kLastNote) == -1))
        NV_THROW(name + ": KeyboardSelector require both FirstNote and LastNote parameters, or none of them.");
    selector->InitMidiAssignables(builder.GetMidiAssignmentTable(), selector.get());
    // The zone, root and pressed keys start from the parameters' values.
    std::vector<int32_t> ids;
    // The ids are copied out before any update runs, because UpdateViewFromModel looks up bindings
    // itself and may set another parameter, which should not happen in the middle of a walk over
    // the binding list.
    for (const ParamBinding& binding : selector->GetBindings())
        ids.push_back(static_cast<int32_t>(binding.mParamId));
    for (const int32_t id : ids)
        selector->UpdateViewFromModel(id);
    return selector.release();
}

KeyboardSelector::KeyboardSelector(const std::string& name, const KeyboardSelectorAttributes& attributes,
                                   IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                                   const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, static_cast<int32_t>(RoleNames().size()),
                                                         RoleNames(), paramIds, paramNames),
      mAttributes(attributes), mDraggingHand(DraggingHandCursor())
{
    const int32_t pressed = RoleId(kNotePressed);
    if (mAttributes.mIsRealKeyboard && pressed == -1)
        NV_THROW(name + ": Can't be real kbd if no note linked");
    // A single named parameter stands for the first key, and the ids counting up from it stand for
    // the other keys. With id 10 and 25 keys, the bindings added here are 11 to 34. NotePressed
    // has to close the list so that these ids follow the last one listed.
    if (pressed != -1) {
        if (paramIds.empty() || static_cast<int32_t>(paramIds.back()) != pressed)
            NV_THROW(name + ": NotePressed must be the last parameter.");
        std::vector<uint32_t> following;
        for (int k = 1; k < mAttributes.mKeyCount; ++k)
            following.push_back(static_cast<uint32_t>(pressed + k));
        if (!following.empty())
            BuildBindings(following);
    }
    // The count sets the white key pitch in layout and painting, so both depend on it being
    // complete before the first resize.
    for (int note = FirstKey(); note <= LastKey(); ++note)
        if (IsWhiteKey(note))
            ++mWhiteKeysCount;

    RegisterSignal<void(int, int)>("ActiveZoneDragged", &mActiveZoneDragged);
    RegisterSignal<void(int)>("RootNoteDragged", &mRootNoteDragged);
    RegisterSlot<void(int, int)>("SetActiveZone", [this](int first, int last) { SetActiveZone(first, last); });
    // A note of 255, the value RootNoteDragged sends on release, becomes the zone 127 to 0 in
    // SetActiveZone and so clears the highlight. A note of 60 selects 60 to 60.
    RegisterSlot<void(int)>("SetActiveNote", [this](int note) {
        const int low = static_cast<uint8_t>(note);
        SetActiveZone(low, low);
    });
    RegisterSlot<void(const std::string&)>("SetBlackActiveColor", [this](const std::string& text) {
        mAttributes.mBlackActive = ParseColour(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetWhiteActiveColor", [this](const std::string& text) {
        mAttributes.mWhiteActive = ParseColour(text);
        repaint();
    });
}

KeyboardSelector::~KeyboardSelector()
{
    EndLife();
}

// ---------------------------------------------------------------------------
// Parameters

void KeyboardSelector::SetRoleValue(Role role, float value)
{
    if (IParameterController* controller = Controller(RoleId(role)))
        controller->SetValue(value, true);
}

IParameterController* KeyboardSelector::Controller(int32_t paramId)
{
    return paramId == -1 ? nullptr : FindBindingController(paramId);
}

// Maps a key to its parameter by its offset from the first key: with first key 36 and NotePressed
// at id 10, note 40 has id 14. UpdateViewFromModel does the reverse, so the two must change
// together.
int32_t KeyboardSelector::NoteParamId(int note) const
{
    const int32_t pressed = GetParamIdByRole(kNotePressed);
    return pressed == -1 || !OnKeyboard(note) ? -1 : pressed + (note - FirstKey());
}

void KeyboardSelector::SetNotePressedValue(int note, float value)
{
    if (IParameterController* controller = Controller(NoteParamId(note)))
        controller->SetValue(value, true);
}

// The arguments are cut to 8 bits, then a first note above 127 becomes 127 and a last note above
// 127 becomes 0. Out-of-range input such as (255, 255) therefore ends as 127 to 0, a zone whose
// first note is above its last, for which InZone is false on every key.
void KeyboardSelector::SetActiveZone(int first, int last)
{
    const auto low = [](int value) { return static_cast<uint8_t>(value); };
    uint8_t f = low(first);
    uint8_t l = low(last);
    if (f > 127)
        f = 127;
    if (l > 127)
        l = 0;
    // Both fields are set before either parameter is written, so an update arriving for one end is
    // compared with the new other end, not the old one. They also hold the zone when the element
    // has no zone parameters.
    mRangeFirst = f;
    mRangeLast = l;
    SetRoleValue(kFirstNote, static_cast<float>(f) * kNoteStep);
    SetRoleValue(kLastNote, static_cast<float>(l) * kNoteStep);
    repaint();
}

// Brings one parameter's value into the field that painting and hit testing use. An unbound id, or
// -1, leaves at the top, so a role that is missing, and has the id -1, cannot match in the
// branches below.
void KeyboardSelector::UpdateViewFromModel(int32_t paramId)
{
    IParameterController* controller = Controller(paramId);
    if (!controller)
        return;
    const float value = controller->GetValue();
    const int n = NoteOfValue(value);
    if (paramId == RoleId(kFirstNote)) {
        mRangeFirst = static_cast<uint8_t>(n);
        // An end that passes the other pushes it along by giving it the same value: with a zone of
        // 40 to 60, a FirstNote of 70 also sets LastNote to 70. The other field is not touched
        // here; it follows in that parameter's own update.
        if (mRangeLast < n)
            SetRoleValue(kLastNote, value);
    } else if (paramId == RoleId(kLastNote)) {
        mRangeLast = static_cast<uint8_t>(n);
        if (n < mRangeFirst)
            SetRoleValue(kFirstNote, value);
    } else if (paramId == RoleId(kRootNote)) {
        mRootNote = static_cast<uint8_t>(n);
        LayoutRootMarker();
    } else if (const int32_t pressed = RoleId(kNotePressed); pressed != -1) {
        const int note = FirstKey() + (paramId - pressed);
        // The bound matters because bitset::set throws for a position outside the set.
        if (note >= 0 && note < 128)
            mPressedNotes.set(static_cast<size_t>(note), value > 0.0f);
    }
    repaint();
}

void KeyboardSelector::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    // (127, 0) is the empty zone, so a SetActiveZone slot connected to this signal starts with
    // nothing highlighted.
    mActiveZoneDragged(127, 0);
}

// ---------------------------------------------------------------------------
// Geometry

void KeyboardSelector::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    LayoutKeyRects();
}

void KeyboardSelector::LayoutKeyRects()
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    // Pitch of the white keys; black keys and the root marker are also sized from it.
    const float p = mWhiteKeysCount > 0 ? width / static_cast<float>(mWhiteKeysCount) : width;
    float x = 0.0f;
    int previousWhite = -1;
    for (int note = FirstKey(); note <= LastKey(); ++note) {
        if (!IsWhiteKey(note))
            continue;
        juce::Rectangle<int> rect = Container(x, 0.0f, p - 1.0f, height);
        // Each key is laid out one pixel narrower than the pitch, which can leave a gap. Pulling
        // the left edge back to the previous key closes it: at a pitch of 10 the first key covers
        // 0 to 9, and the second, 10 to 19, becomes 9 to 19.
        if (previousWhite >= 0) {
            const int edge = mKeyRects[static_cast<size_t>(previousWhite)].getRight();
            if (rect.getX() > edge)
                rect.setLeft(edge);
        }
        mKeyRects[static_cast<size_t>(note)] = rect;
        previousWhite = note;
        x += p;
    }
    const auto d = static_cast<float>(static_cast<int>(p * mAttributes.mBlackWidth));
    const float blackHeight = height * mAttributes.mBlackHeight;
    // The black keys are placed by adding up steps from the first centre. At a pitch of 20 with a
    // width of 0.7, a keyboard starting on pitch class 0 has centres at 19 and 41, and the first
    // black key covers 12 to 26.
    float centre = FirstBlackCentre(PitchClass(FirstKey())) * p;
    for (int note = FirstKey(); note <= LastKey(); ++note) {
        if (IsWhiteKey(note))
            continue;
        mKeyRects[static_cast<size_t>(note)] = Container(centre - d * 0.5f, 0.0f, d, blackHeight);
        centre += NextBlackStep(PitchClass(note)) * p;
    }
    // Must come last, as the marker is placed from the rectangles just computed.
    LayoutRootMarker();
    repaint();
}

// Clears the marker first, so a root note that is off the keyboard, or still kNone, leaves an
// empty rectangle that can be neither painted nor grabbed without its parameter.
void KeyboardSelector::LayoutRootMarker()
{
    mRootMarker = {};
    if (RoleId(kRootNote) == -1 || !OnKeyboard(mRootNote))
        return;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float p = mWhiteKeysCount > 0 ? width / static_cast<float>(mWhiteKeysCount) : width;
    const float markerWidth = 0.7f * p;
    const float markerHeight = 0.15f * height;
    const juce::Rectangle<int>& key = mKeyRects[mRootNote];
    auto centre = static_cast<float>(key.getX() + key.getWidth() / 2);
    const float blackHeight = mAttributes.mBlackHeight;
    float y = 0.0f;
    // Tall black keys leave little room below them, so the marker is centred within their height,
    // and on a white key it is centred in the gap between the neighbouring keys. Otherwise it is
    // centred in the strip below them: at height 100 and a black height of 0.5, the marker is 15
    // high and starts at 67.5.
    if (blackHeight > 0.5f) {
        y = (height * blackHeight - markerHeight) / 2.0f;
        if (IsWhiteKey(mRootNote)) {
            const float left = mRootNote > FirstKey()
                                   ? static_cast<float>(mKeyRects[static_cast<size_t>(mRootNote - 1)].getRight())
                                   : 0.0f;
            const float right = mRootNote < LastKey()
                                    ? static_cast<float>(mKeyRects[static_cast<size_t>(mRootNote + 1)].getX())
                                    : width;
            centre = (left + right) / 2.0f;
        }
    } else {
        y = ((1.0f - blackHeight) * height - markerHeight) / 2.0f + blackHeight * height;
    }
    mRootMarker = Container(centre - markerWidth / 2.0f, y, markerWidth, markerHeight);
}

// Only x counts, so the area below a black key also answers with that key. Left of the keyboard
// the first key is returned; right of it LastKey() + 1, capped at 127.
int KeyboardSelector::NoteAtX(int x) const
{
    for (int note = FirstKey(); note <= LastKey(); ++note) {
        const juce::Rectangle<int>& rect = mKeyRects[static_cast<size_t>(note)];
        if (rect.getRight() < x)
            continue;
        // A white key is reached before the black key covering its right part, hence the look at
        // the next note. With a white key at 0 to 19 and a black one at 12 to 26, x = 15 stops at
        // the white key and returns the black one; x = 22 skips the white key and finds the black
        // one directly.
        if (IsWhiteKey(note) && note < LastKey() && mKeyRects[static_cast<size_t>(note + 1)].getX() < x)
            return note + 1;
        return note;
    }
    return std::min(LastKey() + 1, 127);
}

// ---------------------------------------------------------------------------
// Mouse

void KeyboardSelector::mouseMove(const juce::MouseEvent& event)
{
    if (!mAttributes.mIsRealKeyboard)
        HandleRangeMouse(event, false, false);
    SmartComponent::mouseMove(event);
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& event)
{
    if (mAttributes.mIsRealKeyboard) {
        HandlePlayable(event);
    } else {
        HandleRangeMouse(event, false, true);
        // The anchor is set after HandleRangeMouse has chosen the mode, so the press itself never
        // moves the zone; the following drags measure from this note.
        if (mDragMode == kDragZone) {
            mZoneDragging = true;
            mZoneAnchor = static_cast<uint8_t>(NoteAtX(event.getPosition().x));
        }
    }
    SmartComponent::mouseDown(event);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& event)
{
    if (mAttributes.mIsRealKeyboard)
        HandlePlayable(event);
    else
        HandleRangeMouse(event, true, true);
    SmartComponent::mouseDrag(event);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent& event)
{
    if (mAttributes.mIsRealKeyboard) {
        if (mPressedNote != kNone)
            SetNotePressedValue(mPressedNote, 0.0f);
        mPressedNote = kNone;
        return;
    }
    if (mDragMode == kDragRoot) {
        // A root drag ends with its own signal and leaves before the zone's end signal is sent.
        mRootNoteDragged(255);
        return;
    }
    if (mDragMode == kDragZone)
        mZoneDragging = false;
    mActiveZoneDragged(127, 0);
}

// Picks what the pointer would grab, shows the matching cursor and, with the button held, moves
// it. Hovering calls it with both flags false, a press with only buttonHeld and a drag with both.
void KeyboardSelector::HandleRangeMouse(const juce::MouseEvent& event, bool dragging, bool buttonHeld)
{
    const juce::Point<int> at = event.getPosition();
    const int n = NoteAtX(at.x);
    // Root and zone drags keep their mode until release. A drag of one end may change over: with
    // the zone at 60 to 60 after dragging the first end up, moving on to 65 selects the last end
    // and the zone grows to the right.
    const bool keep = dragging && (mDragMode == kDragRoot || mDragMode == kDragZone);
    if (!keep) {
        if (!dragging && RoleId(kRootNote) != -1 && mRootMarker.expanded(5).contains(at)) {
            mDragMode = kDragRoot;
        } else if (n < mRangeFirst) {
            mDragMode = kDragFirst;
        } else if (n > mRangeLast) {
            mDragMode = kDragLast;
        } else if (!dragging) {
            const int a = n - mRangeFirst;
            const int b = mRangeLast - n;
            // Within the zone, seven or more notes from both ends grabs the whole zone, otherwise
            // the near end. In 40 to 60, note 43 takes the first end, 50 the zone and 57 the last
            // end.
            if (a >= 7 && b >= 7)
                mDragMode = kDragZone;
            else if (a >= 7)
                mDragMode = kDragLast;
            else if (b >= 7)
                mDragMode = kDragFirst;
            else {
                // A zone too short for that rule is split into thirds. In 60 to 66, t is 2: notes
                // 60 to 62 take the first end, 63 the zone and 64 to 66 the last end. A
                // single-note zone takes the first end.
                const int t = (mRangeLast - mRangeFirst) / 3;
                mDragMode = a <= t ? kDragFirst : (t >= b ? kDragLast : kDragZone);
            }
        }
    }
    switch (mDragMode) {
    case kDragFirst:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case kDragLast:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case kDragRoot:
        setMouseCursor(mDraggingHand);
        break;
    default:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    }
    if (!buttonHeld)
        return;
    if (mDragMode == kDragFirst || mDragMode == kDragLast || mDragMode == kDragRoot) {
        // The values of kDragFirst, kDragLast and kDragRoot equal those of the first three roles,
        // which is what makes this cast valid.
        if (RoleId(static_cast<Role>(mDragMode)) != -1)
            SetRangeEnd(mDragMode, n, dragging);
        return;
    }
    if (!mZoneDragging)
        return;
    const int s = n - mZoneAnchor;
    if (s != 0) {
        // The shift is limited so that neither end leaves 0 to 127, whatever keys are shown: a
        // zone of 2 to 10 dragged down by 5 moves by 2, to 0 to 8.
        const int shift = s < 0 ? std::max(s, -static_cast<int>(mRangeFirst)) : std::min(s, 127 - mRangeLast);
        SetRangeEnd(kDragFirst, mRangeFirst + shift, dragging);
        SetRangeEnd(kDragLast, mRangeLast + shift, dragging);
    }
    // The anchor follows the pointer even when the shift was cut short, so the zone moves again as
    // soon as the pointer turns back.
    mZoneAnchor = static_cast<uint8_t>(n);
}

void KeyboardSelector::SetRangeEnd(int index, int note, bool dragging)
{
    IParameterController* controller = Controller(RoleId(static_cast<Role>(index)));
    if (!controller)
        return;
    const float value = static_cast<float>(note) * kNoteStep;
    // Exact comparison works for a value written here, since the same note gives the same product.
    // A drag within one key stays silent, while a press signals even if the value is unchanged.
    if (value != controller->GetValue()) {
        controller->SetValue(value, true);
        EmitRangeEnd(index);
    } else if (!dragging) {
        EmitRangeEnd(index);
    }
}

// Sends the fields, not the note passed to SetRangeEnd. That method does not write them, so they
// carry the new note once UpdateViewFromModel has run for the parameter.
void KeyboardSelector::EmitRangeEnd(int index)
{
    if (index == kDragRoot)
        mRootNoteDragged(mRootNote);
    else
        mActiveZoneDragged(mRangeFirst, mRangeLast);
}

void KeyboardSelector::HandlePlayable(const juce::MouseEvent& event)
{
    const int a = NoteAtX(event.getPosition().x);
    if (a == mPressedNote)
        return;
    // The old key is released before the new one is pressed, so a drag across the keyboard holds
    // one key at a time. While the pointer stays on a key, the test above keeps it from being
    // struck again.
    if (mPressedNote != kNone)
        SetNotePressedValue(mPressedNote, 0.0f);
    mPressedNote = kNone;
    // Past the last key there is no parameter to play.
    if (!OnKeyboard(a))
        return;
    mPressedNote = static_cast<uint8_t>(a);
    SetNotePressedValue(a, 1.0f);
}

// ---------------------------------------------------------------------------
// Painting

int KeyboardSelector::WhiteIndexAtOrBelow(int note) const
{
    if (note < FirstKey())
        return 0;
    note = std::min(note, LastKey());
    // The note below a black key is white. On a keyboard starting at 60, note 63 becomes 62, which
    // has index 1.
    if (!IsWhiteKey(note))
        --note;
    int index = 0;
    for (int k = FirstKey(); k < note; ++k)
        if (IsWhiteKey(k))
            ++index;
    return index;
}

int KeyboardSelector::WhiteIndexAtOrAbove(int note) const
{
    if (note < FirstKey())
        return mAttributes.mKeyCount;
    // One past the last white index, so a zone starting beyond the keyboard gives PaintWhiteKeys
    // no span to draw.
    if (note > LastKey())
        return mWhiteKeysCount;
    if (!IsWhiteKey(note))
        ++note;
    int index = 0;
    for (int k = FirstKey(); k < note; ++k)
        if (IsWhiteKey(k))
            ++index;
    return index;
}

void KeyboardSelector::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mAttributes.mHideWhenAllRangeAvailable && mRangeFirst <= FirstKey() && mRangeLast >= LastKey() + 1)
        return;
    // The saved state brings back the clip region that the three painters cut down. Their order is
    // fixed: white key rectangles run underneath the black keys and the marker, and would paint
    // over them if drawn first.
    g.saveState();
    PaintRootMarker(g);
    PaintBlackKeys(g);
    PaintWhiteKeys(g);
    g.restoreState();
}

void KeyboardSelector::PaintRootMarker(juce::Graphics& g)
{
    if (RoleId(kRootNote) == -1 || !OnKeyboard(mRootNote) || mRootMarker.isEmpty())
        return;
    const int low = mRootNote == 0 ? 0 : mRootNote - 1;
    const int high = std::min<int>(mRootNote + 1, LastKey());
    // The marker can lie across the edge of the zone, so it is painted once per colour with the
    // other colour's area clipped away. Looking one note to each side is enough, as the marker is
    // narrower than a white key.
    for (const bool active : {true, false}) {
        // Where the marker is not in this colour: the notes on the other side
        // of the zone's edge, less the black keys on this side.
        juce::RectangleList<int> hidden;
        for (int note = std::max(low, FirstKey()); note <= high; ++note)
            if (InZone(note) != active)
                hidden.add(mKeyRects[static_cast<size_t>(note)]);
        // A black key lies in front of the white rectangles hidden above, so its area is given
        // back. With root 60 and a zone starting at 61, the active pass hides 59 and 60 but still
        // paints where the marker covers 61.
        for (int note = std::max(low, FirstKey()); note <= high; ++note)
            if (InZone(note) == active && !IsWhiteKey(note))
                hidden.subtract(mKeyRects[static_cast<size_t>(note)]);
        g.saveState();
        for (const juce::Rectangle<int>& rect : hidden)
            g.excludeClipRegion(rect);
        g.setColour(active ? mAttributes.mRootActive : mAttributes.mRootInactive);
        g.fillRect(mRootMarker);
        g.restoreState();
    }
    // Keeps the keys painted later from covering the marker.
    g.excludeClipRegion(mRootMarker);
}

// Draws a one-pixel ring around a black key at the edge of the zone, then cuts away the part over
// the neighbour on the key's own side. What stays is the part facing the other side of the edge.
// White keys and notes off the keyboard are ignored.
void KeyboardSelector::PaintContour(juce::Graphics& g, int note, bool active, bool openUpwards)
{
    if (!OnKeyboard(note) || IsWhiteKey(note))
        return;
    const juce::Rectangle<int>& key = mKeyRects[static_cast<size_t>(note)];
    juce::RectangleList<int> contour(key.expanded(1));
    contour.subtract(key);
    const int neighbour = openUpwards ? note + 1 : note - 1;
    // The shift by one pixel spares the upper neighbour's first column, where PaintWhiteKeys draws
    // its separator line, so the ring still covers it.
    if (OnKeyboard(neighbour))
        contour.subtract(openUpwards ? mKeyRects[static_cast<size_t>(neighbour)].translated(1, 0)
                                     : mKeyRects[static_cast<size_t>(neighbour)]);
    g.setColour(active ? mAttributes.mWhiteActive : mAttributes.mWhiteInactive);
    g.fillRectList(contour);
    for (const juce::Rectangle<int>& rect : contour)
        g.excludeClipRegion(rect);
}

void KeyboardSelector::PaintBlackKeys(juce::Graphics& g)
{
    const KeyboardSelectorAttributes& a = mAttributes;
    // An empty zone has no edge to outline. Otherwise the notes just outside and just inside each
    // end are tried, and only the black ones among them get a ring.
    if (a.mBlackActiveContour && mRangeFirst <= mRangeLast) {
        PaintContour(g, mRangeFirst - 1, false, false);
        PaintContour(g, mRangeFirst, true, true);
        PaintContour(g, mRangeLast, true, false);
        PaintContour(g, mRangeLast + 1, false, true);
    }
    for (int note = FirstKey(); note <= LastKey(); ++note) {
        if (IsWhiteKey(note))
            continue;
        const juce::Rectangle<int>& rect = mKeyRects[static_cast<size_t>(note)];
        const bool inside = InZone(note);
        const bool pressed = IsPressed(note);
        const juce::Colour state = pressed ? (inside ? a.mBlackPressedActive : a.mBlackPressedInactive)
                                           : (inside ? a.mBlackActive : a.mBlackInactive);
        if (a.mFillBlackNotes) {
            g.setColour(state);
            g.fillRect(rect);
        } else {
            // Without filling, the black colour is left to the outline and the inside takes the
            // white key colour, unless the key is pressed.
            g.setColour(inside ? a.mBlackActive : a.mBlackInactive);
            g.drawRect(rect, 1);
            g.setColour(pressed ? state : (inside ? a.mWhiteActive : a.mWhiteInactive));
            g.fillRect(rect.reduced(1));
        }
        g.excludeClipRegion(rect);
    }
}

void KeyboardSelector::PaintWhiteKeys(juce::Graphics& g)
{
    const KeyboardSelectorAttributes& a = mAttributes;
    const int width = getWidth();
    const int height = getHeight();
    const float p = mWhiteKeysCount > 0 ? static_cast<float>(width) / static_cast<float>(mWhiteKeysCount)
                                        : static_cast<float>(width);
    const int i = WhiteIndexAtOrBelow(mRangeLast);
    const int j = WhiteIndexAtOrAbove(mRangeFirst);
    // On keys 60 to 72 an empty zone gives i = 0 and j = 8, so nothing is drawn. With j = 2, i = 4
    // and a pitch of 20, the bars start at 40 and are 60 long.
    if (j <= i) {
        g.setColour(a.mBlackActive);
        const float x = static_cast<float>(j) * p;
        const float span = static_cast<float>(i - j + 1) * p;
        for (const juce::Rectangle<int>& bar :
             {Container(x, 0.0f, span, 1.0f), Container(x, static_cast<float>(height - 1), span, 1.0f)}) {
            g.fillRect(bar);
            // Protects the zone's bars from the inactive lines drawn along the full top and bottom
            // edges at the end.
            g.excludeClipRegion(bar);
        }
    }
    int previousWhite = FirstKey();
    int lastWhite = FirstKey();
    for (int note = FirstKey(); note <= LastKey(); ++note) {
        if (!IsWhiteKey(note))
            continue;
        const juce::Rectangle<int>& rect = mKeyRects[static_cast<size_t>(note)];
        const bool inside = InZone(note);
        const bool pressed = IsPressed(note);
        g.setColour(pressed ? (inside ? a.mWhitePressedActive : a.mWhitePressedInactive)
                            : (inside ? a.mWhiteActive : a.mWhiteInactive));
        g.fillRect(rect.withTrimmedLeft(1));
        // The separator on a key's left belongs to both keys it divides, so it is active if either
        // is in the zone. That way the line right after the zone's last white key is active too.
        g.setColour(inside || InZone(previousWhite) ? a.mBlackActive : a.mBlackInactive);
        g.fillRect(rect.withWidth(1));
        previousWhite = note;
        lastWhite = note;
    }
    g.setColour(InZone(lastWhite) ? a.mBlackActive : a.mBlackInactive);
    g.fillRect(width - 1, 0, 1, height);
    g.setColour(a.mBlackInactive);
    g.fillRect(0, 0, width, 1);
    g.fillRect(0, height - 1, width, 1);
}

} // namespace Norvane::JuceNorvaneLib
