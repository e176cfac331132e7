/*
 * Draws a piano from four bitmaps and turns mouse actions on its keys into parameter values.
 * ReadAttributes and Create build the component from its element, and Layout turns its size into a
 * pixel range per key that hit testing, painting and repainting share. The mouse handlers send
 * values through SendKeyValue and do not touch the pressed look; that changes when
 * UpdateViewFromModel reads the parameter back. Key index i runs through everything: note
 * mFirstNote + i, binding i, mPressed[i] and mKeyRanges[i]. Layout has to run before a key can be
 * hit, as the ranges start out empty.
 */
#include "widgets/SoftKeyboard.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The ids are consecutive, so a binding's index is also its key index: first id 100 and count 3
// give 100, 101, 102. A count of 0 or less gives an empty list.
std::vector<uint32_t> KeyParamIds(int32_t firstParamId, int count)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(static_cast<uint32_t>(firstParamId + i));
    return ids;
}

// In C++ the remainder keeps the sign of the note, so 12 is added before the second remainder: -1
// gives -1, then 11. The result is in 0 to 11.
int PitchClass(int note)
{
    return ((note % 12) + 12) % 12;
}

} // namespace

// Remainder 0 is a C, so the cases are C#, D#, F#, G# and A#: note 61 gives 1 and is black, note
// 60 gives 0 and is white.
bool SoftKeyboard::IsBlackNote(int note)
{
    switch (note % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

SoftKeyboardAttributes SoftKeyboard::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // The check comes before the read, so a missing attribute is reported by name instead of
    // reaching std::stoi as text that is not a number.
    const auto require = [&](const char* name) {
        XmlTools::RequireAttribute(reader.Find(name), __FILE__, __LINE__, name, "");
        return reader.Raw(name);
    };
    SoftKeyboardAttributes attributes;
    // std::stoi throws for text that does not start with a number or does not fit an int.
    attributes.mKeyCount = std::stoi(require("nb-keys"));
    attributes.mFirstNote = std::stoi(require("first-midi-note"));
    attributes.mFirstActiveNote = attributes.mFirstNote;
    // Raised to the first note when it lies below: first note 36 with a first active note of 24
    // gives 36, which leaves no key inactive.
    if (reader.Has("first-active-midi-note"))
        attributes.mFirstActiveNote = std::max(attributes.mFirstNote, std::stoi(reader.Raw("first-active-midi-note")));
    const auto image = [&](const char* name) {
        require(name);
        return reader.Resolved(name);
    };
    attributes.mBlackReleased = image("black-released");
    attributes.mBlackPressed = image("black-pressed");
    attributes.mWhiteReleased = image("white-released");
    attributes.mWhitePressed = image("white-pressed");
    attributes.mWhiteMargin = std::stoi(require("white-margin"));
    return attributes;
}

SoftKeyboard* SoftKeyboard::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const SoftKeyboardAttributes attributes = ReadAttributes(node, context);
    // The lambda captures the local attributes by reference, so they are read beforehand and must
    // outlive this call. release() then hands the caller a raw pointer to own.
    return CreateParamBoundWidget<SoftKeyboard>(node, name, builder,
                                                [&](const ParametersAttributes& params) {
                                                    return std::make_unique<SoftKeyboard>(
                                                        name, attributes, context.mParameterControllerGenerator,
                                                        params.mParamId);
                                                })
        .release();
}

// The base is given one parameter id per key, in key order; SendKeyValue and UpdateViewFromModel
// index the bindings by key because of that. The first active note is raised here again because
// this constructor can be called without ReadAttributes.
SoftKeyboard::SoftKeyboard(const std::string& name, const SoftKeyboardAttributes& attributes,
                           IParameterControllerGenerator* generator, int32_t firstParamId)
    : SmartComponent(name), IViewControlled(generator, KeyParamIds(firstParamId, attributes.mKeyCount), this),
      mFirstParamId(firstParamId), mKeyCount(attributes.mKeyCount), mFirstNote(attributes.mFirstNote),
      mFirstActiveNote(std::max(attributes.mFirstActiveNote, attributes.mFirstNote)),
      mWhiteMargin(attributes.mWhiteMargin)
{
    const std::pair<const char*, const std::string*> images[] = {
        {"BlackReleased", &attributes.mBlackReleased},
        {"BlackPressed", &attributes.mBlackPressed},
        {"WhiteReleased", &attributes.mWhiteReleased},
        {"WhitePressed", &attributes.mWhitePressed},
    };
    for (const auto& [attribute, file] : images)
        if (!LoadImageStripAttribute(attribute, *file, true))
            NV_THROW("Can't find image " + *file + " for soft-keyboard " + name);
    // The white count is what Layout divides the width by, so it must be final before the first
    // layout.
    for (int i = 0; i < mKeyCount; ++i)
        (IsBlackNote(mFirstNote + i) ? mBlackCount : mWhiteCount) += 1;
    // A negative count cast to size_t would ask for a huge vector, hence the max. The range {0, 0}
    // marks a key without a place, which HitTest skips.
    mPressed.assign(static_cast<size_t>(std::max(0, mKeyCount)), false);
    mKeyRanges.assign(static_cast<size_t>(std::max(0, mKeyCount)), {0, 0});
}

SoftKeyboard::~SoftKeyboard()
{
    EndLife();
}

// ---------------------------------------------------------------------------
// Geometry

void SoftKeyboard::UpdateAfterChildrenLoading()
{
    // Keeps the inverse of the width at load time, so that the margin grows with the component. A
    // margin of 2 loaded at width 512 becomes 2 / 512 * 1024 = 4 at width 1024. It must be set
    // before Layout, which uses it.
    mMarginScale = getWidth() > 0 ? 1.0f / static_cast<float>(getWidth()) : 1.0f;
    Layout();
}

void SoftKeyboard::ResizeSmartComponent()
{
    // Layout reads the component's size, so it comes after the base class. mMarginScale stays as
    // it was at load; refreshing it here would pin the margin to its unscaled pixel count.
    SmartComponent::ResizeSmartComponent();
    Layout();
}

void SoftKeyboard::Layout()
{
    const int width = getWidth();
    const int height = getHeight();
    int blackWidth = 0, blackImageHeight = 0, whiteWidth = 0, whiteImageHeight = 0;
    // Each of these values is needed as a divisor or a factor below. On return the earlier ranges
    // stay in force, or the empty ones if there was no layout yet.
    if (mWhiteCount <= 0 || !GetImageAttributeSize("BlackReleased", blackWidth, blackImageHeight) ||
        !GetImageAttributeSize("WhiteReleased", whiteWidth, whiteImageHeight) || whiteWidth <= 0 ||
        whiteImageHeight <= 0)
        return;
    const float whiteKey = static_cast<float>(width) / static_cast<float>(mWhiteCount);
    const int margin = static_cast<int>(static_cast<float>(mWhiteMargin) * mMarginScale * static_cast<float>(width));
    // Black keys shrink or grow by the same factor as the white bitmap: a 48 pixel white image on
    // a 24 pixel key turns a 28 pixel black image into 14. The black height follows the ratio of
    // the image heights: 120 to 200 at height 100 gives 60.
    const int black = static_cast<int>(static_cast<float>(blackWidth) * whiteKey / static_cast<float>(whiteWidth));
    mBlackHeight = static_cast<int>(static_cast<float>(height) * static_cast<float>(blackImageHeight) /
                                    static_cast<float>(whiteImageHeight));
    int white = 0;
    for (int i = 0; i < mKeyCount; ++i) {
        const int note = mFirstNote + i;
        // A black key gets its range when the white key right after it is reached, so it is passed
        // over here.
        if (IsBlackNote(note))
            continue;
        // Each edge is computed from the white key's index, not added up, so rounding does not
        // pile up. With 10 white keys on 256 pixels a key is 25.6 wide: key 1 starts at 25 and key
        // 2 at 51.
        const int start = static_cast<int>(static_cast<float>(white) * whiteKey);
        const int end = std::min(width, static_cast<int>(static_cast<float>(white + 1) * whiteKey) - margin);
        mKeyRanges[static_cast<size_t>(i)] = {start, end};
        ++white;
        if (i < 1)
            continue;
        // The black key before this white key sits across the gap, shifted by its pitch class.
        double shift = 0.0;
        // D and G shift by 0.6 of the black width, E and B by 0.4, A by half. C and F follow a
        // white key and take the default. With a black width of 14 and a D starting at 48, the
        // shift is -8.4, cut to -8, and the C# gets 40 to 54.
        switch (PitchClass(note)) {
        case 2:
        case 7:
            shift = -0.6;
            break;
        case 4:
        case 11:
            shift = -0.4;
            break;
        case 9:
            shift = -0.5;
            break;
        default:
            continue;
        }
        const int blackStart = start + static_cast<int>(black * shift);
        mKeyRanges[static_cast<size_t>(i - 1)] = {blackStart, blackStart + black};
    }
}

// With first note 36 and first active note 48, keys 0 to 11 are inactive and key 12 is the first
// to play.
bool SoftKeyboard::IsInactive(int key) const
{
    return mFirstActiveNote > mFirstNote && mFirstNote + key < mFirstActiveNote;
}

int SoftKeyboard::HitTest(int x, int y) const
{
    if (x < 0 || x > getWidth() || y < 0 || y > getHeight())
        return -1;
    const auto inside = [&](int key) {
        const auto [start, end] = mKeyRanges[static_cast<size_t>(key)];
        // A black key that ends the keyboard has no place.
        return end > start && start <= x && x <= end;
    };
    // Black keys lie over the white ones, so they are tried first, and only down to their own
    // height; below it the white key underneath is found. Range ends are inclusive: where two
    // white keys share x = 24, the lower key wins. A point in a white margin finds no key unless a
    // black one covers it.
    for (int key = 0; key < mKeyCount; ++key)
        if (IsBlackNote(mFirstNote + key) && y <= mBlackHeight && inside(key))
            return key;
    for (int key = 0; key < mKeyCount; ++key)
        if (!IsBlackNote(mFirstNote + key) && inside(key))
            return key;
    return -1;
}

int SoftKeyboard::GetVelocity(bool useBlackRule, bool isWhite, int y, int height)
{
    // Under the black rule a black key spans the full ratio over its own shorter length: y = 30 is
    // 0.5 on a black height of 60, but 0.3 on a white key 100 high. A height of 0 gives ratio 0.
    const int divisor = useBlackRule && !isWhite ? mBlackHeight : height;
    return VelocityFromRatio(divisor > 0 ? static_cast<float>(y) / static_cast<float>(divisor) : 0.0f);
}

// ---------------------------------------------------------------------------
// Playing

void SoftKeyboard::SendKeyValue(int key, float value)
{
    const std::vector<ParamBinding>& bindings = GetBindings();
    if (key < 0 || static_cast<size_t>(key) >= bindings.size())
        return;
    IParameterController* controller = bindings[static_cast<size_t>(key)].mController.get();
    if (!controller) {
        NV_LOG("gui", kLogError, "[SoftKeyboard] ", getName().toStdString(), ": key ", key,
               " has no parameter controller, param_id ", bindings[static_cast<size_t>(key)].mParamId);
        return;
    }
    controller->SetValue(value, true);
}

void SoftKeyboard::mouseDown(const juce::MouseEvent& event)
{
    const int x = juce::roundToInt(event.position.x);
    const int y = juce::roundToInt(event.position.y);
    const int key = HitTest(x, y);
    if (key < 0 || static_cast<size_t>(key) >= GetBindings().size() || IsInactive(key))
        return;
    const int velocity = GetVelocity(true, !IsBlackNote(mFirstNote + key), y, getHeight());
    // Remembered so that a drag or mouseUp can release this very key.
    mCurrentKey = key;
    SendKeyValue(key, static_cast<float>(velocity) * kVelocityToValue);
}

void SoftKeyboard::mouseDrag(const juce::MouseEvent& event)
{
    const int y = juce::roundToInt(event.position.y);
    const int key = HitTest(juce::roundToInt(event.position.x), y);
    // The old key is released before a new one starts, so one key at most is held by the mouse.
    // Moving from key 4 to key 5 sends 0 to key 4, then a velocity to key 5; moving into a gap
    // only releases. Moving within a key sends nothing, so its velocity stays that of the entry.
    if (mCurrentKey >= 0 && mCurrentKey != key) {
        SendKeyValue(mCurrentKey, 0.0f);
        mCurrentKey = -1;
    }
    if (key < 0 || key == mCurrentKey || IsInactive(key))
        return;
    mCurrentKey = key;
    const float ratio = getHeight() > 0 ? static_cast<float>(y) / static_cast<float>(getHeight()) : 0.0f;
    SendKeyValue(key, static_cast<float>(VelocityFromRatio(ratio)) * kVelocityToValue);
}

void SoftKeyboard::mouseUp(const juce::MouseEvent& event)
{
    if (mCurrentKey < 0)
        return;
    // The release goes to the remembered key, wherever the pointer is now.
    SendKeyValue(mCurrentKey, 0.0f);
    mCurrentKey = -1;
}

void SoftKeyboard::UpdateViewFromModel(int32_t paramId)
{
    // The subtraction is done in 64 bits so that distant ids cannot overflow before the range
    // check.
    const int64_t key = static_cast<int64_t>(paramId) - mFirstParamId;
    if (key < 0 || key >= mKeyCount || GetParamIdxFromId(paramId) < 0)
        return;
    IParameterController* controller = GetBindings()[static_cast<size_t>(key)].mController.get();
    if (!controller)
        return;
    const bool pressed = std::clamp(controller->GetValue(), 0.0f, 1.0f) > 0.0f;
    const size_t index = static_cast<size_t>(key);
    // Only a change between zero and above zero matters for the look; going from one velocity to
    // another needs no repaint.
    if (pressed == mPressed[index])
        return;
    // Stored before GetKeyImage, which picks the bitmap by this flag.
    mPressed[index] = pressed;
    const juce::Image* image = GetKeyImage(static_cast<int>(key));
    repaint(mKeyRanges[index].first, 0, (image ? image->getWidth() : 0) + 1, getHeight());
}

// ---------------------------------------------------------------------------
// Painting

juce::Image* SoftKeyboard::GetKeyImage(int key)
{
    const bool black = IsBlackNote(mFirstNote + key);
    const bool pressed = mPressed[static_cast<size_t>(key)];
    return GetImageAttribute(black ? (pressed ? "BlackPressed" : "BlackReleased")
                                   : (pressed ? "WhitePressed" : "WhiteReleased"));
}

void SoftKeyboard::PaintComponent(juce::Graphics& g)
{
    DrawBackground(g, false, false, NoColour, mBgGradient);
    const int height = getHeight();
    const auto drawKeys = [&](bool black) {
        // Images take the opacity of the current colour.
        g.setOpacity(1.0f);
        for (int key = 0; key < mKeyCount; ++key) {
            if (IsBlackNote(mFirstNote + key) != black)
                continue;
            juce::Image* image = GetKeyImage(key);
            if (!image || !image->isValid())
                continue;
            const auto [start, end] = mKeyRanges[static_cast<size_t>(key)];
            if (!g.clipRegionIntersects({start, 0, image->getWidth(), image->getHeight()}))
                continue;
            g.drawImage(*image, start, 0, end - start, black ? mBlackHeight : height, 0, 0, image->getWidth(),
                        image->getHeight());
        }
    };
    // White keys go first, then the shade, then the black keys, because the black keys overlap the
    // white ones and must end up on top.
    drawKeys(false);
    if (mFirstActiveNote > mFirstNote && mKeyCount > 0) {
        int end = 0;
        // Finds the right edge of the last white key below the first active note. From 36 with 48
        // active, that is note 47, key 11.
        for (int key = 0; key < mKeyCount && mFirstNote + key < mFirstActiveNote; ++key)
            if (!IsBlackNote(mFirstNote + key))
                end = mKeyRanges[static_cast<size_t>(key)].second;
        const juce::Rectangle<int> shade(mKeyRanges[0].first, 0, end - mKeyRanges[0].first, height);
        if (g.clipRegionIntersects(shade)) {
            // This leaves a half-transparent colour in g, which would fade the black keys if
            // drawKeys did not reset the opacity on each pass.
            g.setColour(juce::Colours::black.withAlpha(0.5f));
            g.fillRect(shade);
        }
    }
    drawKeys(true);
}

} // namespace Norvane::JuceNorvaneLib
