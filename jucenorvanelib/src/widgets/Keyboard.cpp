/*
 * Turns a folder of per-note bitmaps into playable keys. Construction reads the bitmap names into
 * mKeys, the map by note that the later steps share. The deferred init makes a KeyboardKey child
 * for each entry, and LayoutKeys sizes them again on every resize. Mouse events on a key come back
 * through the listener callbacks, which work out a velocity and go through NoteOnMouse and
 * NoteOffMouse. mCurrentKey holds the one note the mouse is sounding, or -1.
 */
#include "widgets/Keyboard.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

int PitchClass(int note)
{
    // % keeps the sign of its left operand, so a negative note needs the second step: -1 % 12 is
    // -1, which becomes 11.
    return ((note % 12) + 12) % 12;
}

constexpr const char* kMalformedName = "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";

} // namespace

bool IsWhiteKey(int note)
{
    switch (static_cast<uint8_t>(note) % 12) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

int IKeyboard::VelocityFromRatio(float ratio)
{
    // The lower limit keeps a press at the very top of a key at velocity 1, since 0 is what a
    // release sends. A ratio of 0.5 gives 63, as 63.5 is truncated.
    const float clamped = ratio < kVelocityToValue ? kVelocityToValue : std::min(ratio, 1.0f);
    return static_cast<int>(127.0f * clamped);
}

// ---------------------------------------------------------------------------
// KeyboardKey

KeyboardKey::KeyboardKey(const std::string& name, int note, IParameterControllerGenerator* generator, int32_t paramId,
                         const std::string& widget)
    : ButtonControlled(name, true, generator, paramId), mNote(note), mWidget(widget)
{
    mHoverColour = juce::Colour(0x00FFFFFFu);
    mClickOnMouseDown = true;
    if (GetParameterController(-1).IsDiscrete())
        throw CException("Do not use a discrete parameter for " + widget +
                             " keys - it makes the top part of the keys inactive due to a velocity < 0.5",
                         ("Norvane::JuceNorvaneLib::" + widget + "Key::" + widget + "Key").c_str(), __LINE__);
    UpdateViewFromModel(-1);
}

KeyboardKey::~KeyboardKey()
{
    // Runs while the members and base classes are still whole; they are destroyed after this body.
    EndLife();
}

void KeyboardKey::mouseDown(const juce::MouseEvent& event)
{
    // The qualified call bypasses any press handling of ButtonControlled. The value depends on the
    // click height, so the keyboard works it out and writes it through SetVelocity.
    SmartComponent::mouseDown(event);
}

void KeyboardKey::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
}

void KeyboardKey::SetVelocity(int velocity)
{
    // 127 gives 1.0, 64 about 0.504, and 0 gives 0, which ends the note. Press and release are
    // separate calls, so each is an edit gesture of its own.
    const float value = static_cast<float>(velocity) * IKeyboard::kVelocityToValue;
    IParameterController& controller = GetParameterController(-1);
    NV_LOG("gui_event", kLogNotice, mWidget, " key clicked, param:", controller.GetName(), " velocity:", value);
    controller.BeginEdit();
    SetAllParamValues(value, true);
    controller.EndEdit();
}

// ---------------------------------------------------------------------------
// Keyboard: creation

KeyboardAttributes Keyboard::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    for (const char* required : {"img-path", "midi-first", "nb-keys"})
        XmlTools::RequireAttribute(reader.Find(required), __FILE__, __LINE__, required, "");
    // atoi gives 0 for text that does not start with a number, so a flag written as "true" reads
    // as off; it takes a number above 0 to turn one on.
    const auto integer = [&](const char* name) { return std::atoi(reader.Raw(name).c_str()); };
    KeyboardAttributes attributes;
    attributes.mImagePath =
        ReplaceAll(reader.Resolved("img-path"), "__SIZE__", NorvaneImageManager::GetInstance().GetSizeFolder());
    attributes.mFirstNote = integer("midi-first");
    attributes.mKeyCount = integer("nb-keys");
    // Parsed only when present, which keeps the default scale of 1; a scale of 0 would put every
    // key at the same x.
    if (reader.Has("scale-keys-pos-x"))
        attributes.mScaleX = static_cast<float>(std::atof(reader.Raw("scale-keys-pos-x").c_str()));
    attributes.mFit = integer("fit") > 0;
    attributes.mTransparency = integer("transparency") > 0;
    attributes.mAdjustSpacing = integer("adjust-spacing") > 0;
    return attributes;
}

Keyboard* Keyboard::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const KeyboardAttributes attributes = ReadAttributes(node, context);
    const ParametersAttributes params(node, name, context);
    return new Keyboard(name, attributes, context.mParameterControllerGenerator, params.mParamId);
}

Keyboard::Keyboard(const std::string& name, const KeyboardAttributes& attributes,
                   IParameterControllerGenerator* generator, int32_t firstParamId)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mGenerator(generator), mFit(attributes.mFit),
      mFirstParamId(firstParamId), mFirstNote(attributes.mFirstNote), mTransparency(attributes.mTransparency),
      mAdjustSpacing(attributes.mAdjustSpacing), mScaleX(attributes.mScaleX)
{
    std::string folder;
    Resources::GetInstance().FindFile(attributes.mImagePath + "/info.txt", folder, true);
    ScanKeyImages(folder + attributes.mImagePath, attributes.mKeyCount, attributes.mFirstNote);
    const int found = static_cast<int>(mKeys.size());
    // The scan keeps one entry per note and drops notes outside the declared range, so equal
    // counts mean the range has no gap. A note with just one of its two bitmaps still counts here;
    // LoadKeysImages is what requires both.
    if (found != attributes.mKeyCount)
        NV_THROW("Nb keys in xml (" + std::to_string(attributes.mKeyCount) + ") is different of nb resources files (" +
                 std::to_string(found) + ")");
    if (!mKeys.empty() && mKeys.begin()->first != mFirstNote)
        NV_THROW("Midi Note found in xml (" + std::to_string(mFirstNote) + ") is not in the file (" +
                 std::to_string(mKeys.begin()->first) + ")");
}

Keyboard::~Keyboard()
{
    EndLife();
}

void Keyboard::ScanKeyImages(const std::string& folder, int keyCount, int firstNote)
{
    namespace fs = std::filesystem;
    mKeys.clear();
    // In name order, so that a later file for the same key wins the same way everywhere.
    std::vector<std::string> files;
    // Lists this folder without its subfolders, and throws filesystem_error if it cannot be
    // opened.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder)))
        if (!entry.is_directory())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    for (const std::string& path : files) {
        std::string stem = RemoveExtension(path);
        const size_t separator = stem.find_last_of("/\\");
        if (separator != std::string::npos)
            stem = stem.substr(separator + 1);
        // key_up_60_bounds_120_160 splits into six fields, of which the first five are required
        // and the last is not read.
        std::vector<std::string> fields;
        SplitString(stem, fields, "_", false);
        if (!fields.empty() && fields[0] == "info")
            continue;
        // A name of "_" only gives no field at all: as malformed as any other.
        if (fields.size() < 5 || fields[0] != "key" || (fields[1] != "up" && fields[1] != "down") ||
            fields[3] != "bounds") {
            // Emptied before the throw so that a bad name leaves no half-filled map.
            mKeys.clear();
            NV_THROW(kMalformedName + path);
        }
        const int note = std::stoi(fields[2]);
        const int xStart = std::stoi(fields[4]);
        // The sum is made in 64 bits because first note plus count could overflow an int. With
        // first note 36 and 61 keys, notes 36 to 96 pass; others are skipped without an error.
        if (note < firstNote || static_cast<int64_t>(note) >= static_cast<int64_t>(firstNote) + keyCount)
            continue;
        KeyInfo& info = mKeys[note];
        // Truncated to whole pixels: a start of 105 at scale 0.5 gives 52.
        const int offset = static_cast<int>(static_cast<float>(xStart) * mScaleX);
        if (fields[1] == "up") {
            info.mUpImage = path;
            info.mUpOffset = offset;
        } else {
            info.mDownImage = path;
            info.mDownOffset = offset;
        }
    }
}

void Keyboard::InitAsynchronouslyAtTheEnd()
{
    ClearChildComponents();
    mPendingKeys.clear();
    LoadKeysImages();
    // operator[] would insert an empty key for a missing note; the constructor's check on the
    // lowest note makes this a plain lookup in a filled map.
    KeyInfo& first = mKeys[mFirstNote];
    // Taken before the loop, which shifts the first key's own offsets too. If its bitmaps start at
    // 12 and 10, every offset drops by 10. On a second run the minimum is already 0, so nothing
    // shifts again.
    mFirstKeyOffset = std::min(first.mDownOffset, first.mUpOffset);
    const int count = static_cast<int>(mKeys.size());
    int index = 0;
    for (auto& [note, info] : mKeys) {
        KeyboardKey* key = info.mKey.Get();
        info.mDownOffset -= mFirstKeyOffset;
        info.mUpOffset -= mFirstKeyOffset;
        if (!key) {
            ++index;
            continue;
        }
        key->AddListener(this);
        key->setVisible(true);
        // In JUCE, -1 inserts in front of the other children and 0 behind them. Without
        // transparency, lower notes therefore cover higher ones. With it, four keys end up, back
        // to front, as 3, 2, 0, 1.
        addChildComponent(key, mTransparency && index < count / 2 ? -1 : 0);
        int width = 0;
        int height = 0;
        key->GetImageAttributeSize("img-off", width, height);
        // LayoutKeys skips a key of no width and takes its x from these bounds, so they must be
        // set before it runs.
        key->setBounds(info.mUpOffset, 0, width, height);
        ++index;
    }
    // The JUCE call above does not take ownership. It passes here, and release leaves null
    // pointers for the clear below to drop.
    for (std::unique_ptr<KeyboardKey>& key : mPendingKeys)
        AddChildComponent(key.release());
    mPendingKeys.clear();
    LayoutKeys();
}

void Keyboard::LoadKeysImages()
{
    const std::string name = getName().toStdString();
    int index = 0;
    // The map runs in ascending note order, which fixes the parameter of each key: with first note
    // 36, note 38 has index 2 and gets mFirstParamId + 2.
    for (auto& [note, info] : mKeys) {
        auto key =
            std::make_unique<KeyboardKey>(name + "_" + std::to_string(note), note, mGenerator, mFirstParamId + index);
        const auto load = [&](const char* attribute, const std::string& path, bool required) {
            if (!key->LoadImageStripAttribute(attribute, path, true) && required)
                throw CException("Can't find image " + path + " for keyboard " + name,
                                 "Norvane::JuceNorvaneLib::Keyboard::LoadKeysImages", __LINE__);
        };
        // Hovering shows the same bitmap as the plain state, and a failed hover load is tolerated.
        load("img-on", info.mDownImage, true);
        load("img-hover-on", info.mDownImage, false);
        load("img-off", info.mUpImage, true);
        load("img-hover-off", info.mUpImage, false);
        info.mKey = WatchedPointer<KeyboardKey>(key.get());
        // Held here until the child list takes them: a failure of a later key
        // must not leak this one.
        mPendingKeys.push_back(std::move(key));
        ++index;
    }
}

// ---------------------------------------------------------------------------
// Geometry

void Keyboard::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // A resize may come before the keys are made; their pointers are then null and the layout
    // passes over them.
    LayoutKeys();
}

void Keyboard::LayoutKeys()
{
    const double height = getHeight();
    for (auto& [note, info] : mKeys) {
        KeyboardKey* key = info.mKey.Get();
        if (!key || key->getWidth() <= 0)
            continue;
        info.mOnX = info.mOffX = key->getX();
        int width = 0;
        int imageHeight = 0;
        if (key->GetImageAttributeSize("img-on", width, imageHeight) && imageHeight > 0) {
            // Scales the bitmap to the keyboard's height: one of 31 x 200 in a height of 100
            // becomes 15 x 100. The height check above guards the division.
            const double s = static_cast<float>(height / imageHeight);
            info.mOnWidth = static_cast<int>(width * s);
            info.mOnHeight = static_cast<int>(imageHeight * s);
        }
        if (key->GetImageAttributeSize("img-off", width, imageHeight) && imageHeight > 0) {
            const double s = static_cast<float>(height / imageHeight);
            info.mOffWidth = static_cast<int>(width * s);
            info.mOffHeight = static_cast<int>(imageHeight * s);
        }
        ApplyKeyBounds(note, false);
    }
    if (!mAdjustSpacing)
        return;
    // Semitones down to the previous white key, by pitch class; 0 for a black key.
    static constexpr int kPreviousWhite[12] = {1, 0, 2, 0, 2, 1, 0, 2, 0, 2, 0, 2};
    // False for a black key, and for a white key whose lower white neighbour is not on this
    // keyboard. Note 65 has pitch class 5, so its neighbour is 64.
    const auto gapBefore = [&](int note, int& previous) {
        const int distance = kPreviousWhite[PitchClass(note)];
        if (distance == 0)
            return false;
        previous = note - distance;
        return mKeys.count(previous) > 0;
    };
    // Needs a full pass of its own, because every gap is compared with the smallest. Overlapping
    // keys give a negative gap.
    int smallest = 1000;
    for (const auto& [note, info] : mKeys) {
        int previous = 0;
        if (!gapBefore(note, previous))
            continue;
        const KeyInfo& p = mKeys.at(previous);
        smallest = std::min(smallest, info.mOnX - (p.mOnX + p.mOnWidth));
    }
    for (const auto& [note, info] : mKeys) {
        int previous = 0;
        if (!gapBefore(note, previous))
            continue;
        KeyInfo& p = mKeys.at(previous);
        const int gap = info.mOnX - (p.mOnX + p.mOnWidth);
        if (gap <= smallest)
            continue;
        // Gaps of 2, 5 and 2 widen the key before the 5 by 3; no key moves. A key precedes just
        // one white key, so widening it leaves the gaps still to be measured unchanged.
        p.mOnWidth += gap - smallest;
        p.mOffWidth += gap - smallest;
        ApplyKeyBounds(previous, false);
    }
}

void Keyboard::ApplyKeyBounds(int note, bool on)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end())
        return;
    const KeyInfo& info = found->second;
    if (KeyboardKey* key = info.mKey.Get())
        key->setBounds(on ? juce::Rectangle<int>(info.mOnX, 0, info.mOnWidth, info.mOnHeight)
                          : juce::Rectangle<int>(info.mOffX, 0, info.mOffWidth, info.mOffHeight));
}

KeyboardKey* Keyboard::GetKey(int note) const
{
    // Null for a note not on the keyboard, which includes the -1 of "no key sounding", and for a
    // key that has not been made.
    const auto found = mKeys.find(note);
    return found == mKeys.end() ? nullptr : found->second.mKey.Get();
}

// ---------------------------------------------------------------------------
// Playing

int Keyboard::GetVelocity(bool useBlackRule, bool isWhite, int y, int height)
{
    float ratio = height > 0 ? static_cast<float>(y) / static_cast<float>(height) : 0.0f;
    // Black keys reach full velocity halfway down: y 30 of 60 gives 127, against 63 for a white
    // key.
    if (useBlackRule && !isWhite)
        ratio *= 2.0f;
    return VelocityFromRatio(ratio);
}

void Keyboard::NoteOnMouse(int inKeyNum, int velocity)
{
    const auto found = mKeys.find(inKeyNum);
    KeyboardKey* key = found == mKeys.end() ? nullptr : found->second.mKey.Get();
    if (!key) {
        NV_LOG_LOC("midi", kLogError, "Midi Note sent not enabled on Keyboard", NV_LOG_WATCH(inKeyNum),
                   NV_LOG_WATCH(mCurrentKey));
        return;
    }
    // Set only once the key is known to exist, so a failed note leaves the sounding one on record
    // for its release.
    mCurrentKey = inKeyNum;
    key->SetVelocity(velocity);
}

void Keyboard::NoteOffMouse()
{
    KeyboardKey* key = GetKey(mCurrentKey);
    if (!key) {
        NV_LOG_LOC("midi", kLogError, "Midi Note sent not enabled on Keyboard", NV_LOG_WATCH(mCurrentKey));
        return;
    }
    key->SetVelocity(0);
    mCurrentKey = -1;
}

void Keyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (!key)
        return;
    const int note = key->GetNote();
    NoteOnMouse(note, GetVelocity(true, IsWhiteKey(note), event.getPosition().y, key->getHeight()));
}

void Keyboard::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    // After a drag the sounding key differs from the component that got the press, so the release
    // goes by mCurrentKey and ignores the arguments.
    NoteOffMouse();
}

void Keyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* pressed = dynamic_cast<KeyboardKey*>(component);
    if (!pressed)
        return;
    // JUCE keeps sending the drag to the key first pressed, with positions relative to it. Adding
    // that key's position gives keyboard coordinates: x 45 on a key at 100 is 145.
    const juce::Point<int> point = event.getPosition() + pressed->getPosition();
    auto* target = dynamic_cast<KeyboardKey*>(getComponentAt(point));
    // Off the keys, or still on the sounding one, nothing changes and the note goes on.
    if (!target || target->GetNote() == mCurrentKey)
        return;
    NV_LOG("gui_event", kLogNotice, "Drag kbd - release note ", mCurrentKey);
    // Must precede NoteOnMouse, which overwrites mCurrentKey; the old note could no longer be
    // found for release.
    NoteOffMouse();
    const int note = target->GetNote();
    // The y relative to the pressed key also suits the target, since all keys are placed at y 0.
    // The black-key doubling is off while dragging.
    const int velocity = GetVelocity(false, IsWhiteKey(note), event.getPosition().y, target->getHeight());
    NV_LOG("gui_event", kLogNotice, "Drag event from ", pressed->GetNote(), " to ", note, "(velo:", velocity, ")");
    NoteOnMouse(note, velocity);
}

void Keyboard::onSmartComponentToggled(SmartComponent* button)
{
    // Swaps the box along with the bitmap, as the two states may scale to different sizes.
    if (auto* key = dynamic_cast<KeyboardKey*>(button))
        ApplyKeyBounds(key->GetNote(), key->GetToggleState());
}

} // namespace Norvane::JuceNorvaneLib
