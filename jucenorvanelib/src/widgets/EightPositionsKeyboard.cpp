/*
 * Draws a piano keyboard from picture files and turns mouse presses and glides into note
 * velocities. The constructor scans the picture folder into a map with one entry per note,
 * BuildKeys later makes the key components from that map on an inner layer, and LayoutKeys places
 * and scales them. A note has an upper part and, for a white key with lower pictures, a lower part
 * bound to the same parameter. Mouse handlers set the velocity of the upper part and keep the held
 * note in mCurrentKey, which NoteOffMouse sets to -1. Toggle callbacks then change the pictures of
 * the key and of its neighbour above.
 */
#include "widgets/EightPositionsKeyboard.h"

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
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kWidget = "EightPositionsKeyboard";
constexpr const char* kMalformedName =
    "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";

// The layer that holds the keys: PositionKey places them in picture pixels and
// the layer's transform scales them all, so a resize re-places nothing here.
// Only the keys take clicks.
class KeyLayer : public SmartComponent {
  public:
    explicit KeyLayer(const std::string& name) : SmartComponent(name) { setInterceptsMouseClicks(false, true); }
    ~KeyLayer() override { EndLife(); }
    void ResizeSmartComponent() override {}
};

// The entries of a folder, in name order, so that scans are the same everywhere.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::string& folder)
{
    std::vector<std::filesystem::directory_entry> entries;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry);
    // The order is that of text, not of numbers: "key_100" comes before "key_36". Notes end up in
    // a map keyed by number, so this does not misplace them.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

std::vector<std::string> NameFields(const std::string& name)
{
    std::vector<std::string> fields;
    SplitString(name, fields, "_", false);
    return fields;
}

} // namespace

// ---------------------------------------------------------------------------
// EightPositionsKeyboardKey

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, int note,
                                                     IParameterControllerGenerator* generator, int32_t paramId)
    : KeyboardKey(name, note, generator, paramId, kWidget)
{
}

EightPositionsKeyboardKey::~EightPositionsKeyboardKey()
{
    EndLife();
}

// The stored path keeps its "__SIZE__" placeholder and is resolved at each call, so the result
// follows the image manager's current size folder. A bad index or an empty path is logged and
// gives an empty string.
std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mPositionPaths.size()) {
        NV_LOG_LOC(
            "internal", kLogError,
            "[EightPositionsKeyboard] Trying to access an element at an invalid position, mPositionPaths size : ",
            mPositionPaths.size(), " , position : ", index);
        return "";
    }
    const std::string& path = mPositionPaths[static_cast<size_t>(index)];
    if (path.empty()) {
        NV_LOG_LOC("internal", kLogError, "[EightPositionsKeyboard] Position path is an empty string");
        return "";
    }
    return ReplaceAll(path, "__SIZE__", NorvaneImageManager::GetInstance().GetSizeFolder());
}

// Loads one image per stored path, keeping the same indices as mPositionPaths.
void EightPositionsKeyboardKey::LoadPositionImages()
{
    mPositionImages.clear();
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    for (size_t i = 0; i < mPositionPaths.size(); ++i)
        mPositionImages.push_back(images.LoadImage(GetKeyPositionImagePath(static_cast<int>(i))));
    // Dropping the shown image makes the next RefreshPositionIndex report a change even when the
    // index is the same, so the new pictures get picked up.
    mImage = {};
}

// Packs three states into a picture index from 0 to 7: this key pressed adds 1, the black key
// below pressed adds 2, the previous white key pressed adds 4. A pressed key whose previous white
// key is also down gets 1 + 4 = 5, which is the file numbered 6. The caller must call
// UpdatePositionImage when this returns true.
bool EightPositionsKeyboardKey::RefreshPositionIndex()
{
    const int index = (GetToggleState() ? 1 : 0) + (mLowerBlackPressed ? 2 : 0) + (mPreviousWhitePressed ? 4 : 0);
    // An invalid image counts as a change, so a key without a picture is tried again at each
    // refresh.
    const bool changed = index != mPositionIndex || !mImage.isValid();
    mPositionIndex = index;
    return changed;
}

// Called by the keyboard when the next white key down is pressed or released. It swaps the picture
// but not the bounds, so the keyboard must call PositionKey afterwards.
void EightPositionsKeyboardKey::SetPreviousWhitePressed(bool pressed)
{
    if (pressed == mPreviousWhitePressed)
        return;
    mPreviousWhitePressed = pressed;
    if (RefreshPositionIndex())
        UpdatePositionImage();
}

void EightPositionsKeyboardKey::SetLowerBlackPressed(bool pressed)
{
    if (pressed == mLowerBlackPressed)
        return;
    mLowerBlackPressed = pressed;
    if (RefreshPositionIndex())
        UpdatePositionImage();
}

// Shows the picture for the current mPositionIndex and does not recompute that index, so
// RefreshPositionIndex has to run first when a state has changed.
void EightPositionsKeyboardKey::UpdatePositionImage()
{
    if (mPositionIndex >= 0 && static_cast<size_t>(mPositionIndex) < mPositionImages.size()) {
        mImage = mPositionImages[static_cast<size_t>(mPositionIndex)];
    } else {
        // Logs the missing position; the key then shows nothing.
        GetKeyPositionImagePath(mPositionIndex);
        mImage = {};
    }
    repaint();
}

// Finds how far down its picture a black key reaches, by looking for the first fully transparent
// row below an opaque one. In a picture 400 rows high whose opaque part ends at row 239, row 240
// is the first empty one and the result is 0.6. Without a valid image, or when no such row exists,
// the result is 1.
float EightPositionsKeyboardKey::ComputeBlackKeyRatio() const
{
    if (!mImage.isValid() || mImage.getHeight() <= 0)
        return 1.0f;
    const juce::Image::BitmapData pixels(mImage, juce::Image::BitmapData::readOnly);
    bool seenOpaque = false;
    // The search begins at row 10, so opaque or empty rows above it have no effect on the result.
    for (int y = 10; y < mImage.getHeight(); ++y) {
        bool opaque = false;
        for (int x = 0; x < mImage.getWidth() && !opaque; ++x)
            opaque = pixels.getPixelColour(x, y).getAlpha() > 0;
        if (opaque)
            seenOpaque = true;
        else if (seenOpaque)
            return static_cast<float>(y) / static_cast<float>(mImage.getHeight());
    }
    return 1.0f;
}

// Makes the key clickable by the shape of its picture: where the pixel is too transparent the hit
// is refused, and a key stacked behind can take it. Glides depend on this too, since
// getComponentAt asks the same question.
bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    NV_LOG_LOC("gui_event", kLogNotice, "Down  on component ", getName());
    if (!mImage.isValid())
        return Button::hitTest(x, y);
    // This bounds check also protects the divisions below: with a width or height of 0 no
    // coordinate can pass it.
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return false;
    // Converts from component to picture pixels, as the two sizes may differ: x = 49 in a key 50
    // wide showing a picture 100 wide reads column 98.
    const auto px = static_cast<int>(static_cast<double>(x) * mImage.getWidth() / getWidth());
    const auto py = static_cast<int>(static_cast<double>(y) * mImage.getHeight() / getHeight());
    return mImage.getPixelAt(px, py).getAlpha() >= 64;
}

void EightPositionsKeyboardKey::PaintComponent(juce::Graphics& g)
{
    if (mImage.isValid())
        g.drawImage(mImage, getLocalBounds().toFloat());
}

// ---------------------------------------------------------------------------
// EightPositionsKeyboard: creation

EightPositionsKeyboardAttributes EightPositionsKeyboard::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    for (const char* required : {"img-path", "midi-first", "nb-keys"})
        XmlTools::RequireAttribute(reader.Find(required), __FILE__, __LINE__, required, "");
    // atoi gives 0 for text that is not a number, so such a value raises no error here.
    const auto integer = [&](const char* name) { return std::atoi(reader.Raw(name).c_str()); };
    EightPositionsKeyboardAttributes attributes;
    attributes.mImagePath = reader.Resolved("img-path");
    attributes.mMidiFirst = integer("midi-first");
    attributes.mKeyCount = integer("nb-keys");
    if (reader.Has("scale-keys-pos-x"))
        attributes.mScaleKeysPosX = static_cast<float>(std::atof(reader.Raw("scale-keys-pos-x").c_str()));
    attributes.mTransparency = integer("transparency") > 0;
    attributes.mFit = integer("fit") > 0;
    // Whether the attribute is present is kept apart from its value, because its presence decides
    // if the black key ratio is given or measured from a picture.
    attributes.mHasBlackKeyHeight = reader.Has("black-key-height");
    attributes.mBlackKeyHeight = integer("black-key-height");
    return attributes;
}

EightPositionsKeyboard* EightPositionsKeyboard::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const EightPositionsKeyboardAttributes attributes = ReadAttributes(node, context);
    const ParametersAttributes params(node, name, context);
    return new EightPositionsKeyboard(name, attributes, context.mParameterControllerGenerator, params.mParamId);
}

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name,
                                               const EightPositionsKeyboardAttributes& attributes,
                                               IParameterControllerGenerator* generator, int32_t firstParamId)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mBuilder(generator),
      mFirstParamId(firstParamId), mMidiFirst(attributes.mMidiFirst), mTransparency(attributes.mTransparency),
      mScaleKeysPosX(attributes.mScaleKeysPosX), mTransformed(std::make_unique<KeyLayer>(name + "_Transformed")),
      mBlackKeyRatioKnown(attributes.mHasBlackKeyHeight), mBlackKeyHeight(attributes.mBlackKeyHeight),
      mFit(attributes.mFit)
{
    // The info.txt marker locates the folder: FindFile puts the leading part of the path in found,
    // and the parent of found + marker is the folder to scan.
    const std::string marker =
        ReplaceAll(attributes.mImagePath, "__SIZE__", NorvaneImageManager::GetInstance().GetSizeFolder()) + "/info.txt";
    std::string found;
    // Without its marker there is no folder to list: say which attribute is wrong.
    if (!Resources::GetInstance().FindFile(marker, found, true))
        NV_THROW(name + ": the picture folder of img-path \"" + attributes.mImagePath +
                 "\" is not found (no info.txt in it)");
    const std::string folder = std::filesystem::path(found + marker).parent_path().string();
    FillMapKeysInfos(folder, attributes.mKeyCount, attributes.mMidiFirst);
    // The number of notes found must equal nb-keys, so 49 keys with 48 usable folders throws. The
    // max keeps a negative count from wrapping to a huge unsigned value, and the second test then
    // rejects that count.
    if (mMapKeysInfos.size() != static_cast<size_t>(std::max(attributes.mKeyCount, 0)) || attributes.mKeyCount < 0)
        NV_THROW("Nb keys in xml (" + std::to_string(attributes.mKeyCount) + ") is different of nb resources files (" +
                 std::to_string(mMapKeysInfos.size()) + ")");
}

EightPositionsKeyboard::~EightPositionsKeyboard()
{
    EndLife();
    // The keyboard is taken off the keys' listener lists while the keys still exist. Resetting the
    // layer afterwards destroys the keys, which its child list owns.
    for (auto& [note, info] : mMapKeysInfos) {
        if (EightPositionsKeyboardKey* lower = info.mLowerKey.Get())
            lower->RemoveListener(this);
        if (EightPositionsKeyboardKey* upper = info.mUpperKey.Get())
            upper->RemoveListener(this);
    }
    mTransformed.reset();
    mMapKeysInfos.clear();
}

// Reads folders whose name starts with "key" and a note number, and in each of them the pictures
// of that note. A folder without picture files adds no map entry, so the constructor's count check
// treats its note as missing.
void EightPositionsKeyboard::FillMapKeysInfos(const std::string& folder, int nbKeys, int midiFirst)
{
    mMapKeysInfos.clear();
    for (const std::filesystem::directory_entry& entry : SortedEntries(folder)) {
        if (!entry.is_directory())
            continue;
        const std::string folderName = entry.path().filename().string();
        const std::vector<std::string> fields = NameFields(folderName);
        if (fields.empty() || fields[0] != "key") {
            NV_LOG_LOC("gui", kLogError, "Folder found in EightPositionsKeyboard path is not a key : ", folderName);
            // Ends the whole scan, not just this entry: folders later in name order are not read,
            // and the count check then fails if any of them was needed.
            break;
        }
        // A "key" folder without a number hands stoi an empty string, which throws
        // std::invalid_argument.
        const int note = std::stoi(fields.size() > 1 ? fields[1] : std::string());
        // Notes outside the range are skipped, so one picture set can serve smaller keyboards:
        // midi-first 36 with 49 keys keeps notes 36 to 84. The sum is done in 64 bits so that it
        // cannot overflow.
        if (note < midiFirst || static_cast<int64_t>(note) >= static_cast<int64_t>(midiFirst) + nbKeys)
            continue;
        for (const std::filesystem::directory_entry& file : SortedEntries(entry.path().string())) {
            if (file.is_directory())
                continue;
            const std::string path = file.path().string();
            const std::vector<std::string> parts = NameFields(GetFileName(RemoveExtension(path)));
            int position = 0;
            int left = 0;
            bool lower = false;
            // Two name forms are accepted. "lower_pos_3_x_120" is position 3 of the lower part
            // with its left edge at 120; "pos_3_x_120" is the same for the upper part, as is any
            // first field other than "lower".
            if (parts.size() >= 5 && parts[1] == "pos" && parts[3] == "x") {
                position = std::stoi(parts[2]);
                left = std::stoi(parts[4]);
                lower = parts[0] == "lower";
            } else if (parts.size() >= 4 && parts[0] == "pos" && parts[2] == "x") {
                position = std::stoi(parts[1]);
                left = std::stoi(parts[3]);
            }
            // A position outside 1..8 has no slot: as malformed as a name of neither form.
            if (position < 1 || position > EightPositionsKeyboardKey::kPositions) {
                mMapKeysInfos.clear();
                NV_THROW(kMalformedName + path);
            }
            KeyInfos& info = mMapKeysInfos[static_cast<uint32_t>(note)];
            const auto i = static_cast<size_t>(position - 1);
            (lower ? info.mLowerPaths : info.mUpperPaths)[i] = path;
            // Both parts share one left edge per position, so when their names disagree the file
            // read last wins.
            info.mPosX[i] = left;
        }
    }
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    // With a black-key-height attribute the ratio comes from the keyboard's height: 60 in a
    // keyboard 100 high gives 0.6. Without it, the first press on a black key measures the ratio.
    if (mBlackKeyRatioKnown)
        SetBlackKeyRatio(getHeight() > 0 ? static_cast<float>(mBlackKeyHeight) / static_cast<float>(getHeight())
                                         : 0.0f);
}

// VelocityFor divides by this ratio, so zero, negative, infinite and NaN values are replaced by 1,
// which leaves black keys with the white key rule.
void EightPositionsKeyboard::SetBlackKeyRatio(float ratio)
{
    mBlackKeyRatio = std::isfinite(ratio) && ratio > 0.0f ? ratio : 1.0f;
}

// ---------------------------------------------------------------------------
// Building and placing the keys

void EightPositionsKeyboard::InitAsynchronouslyAtTheEnd()
{
    BuildKeys();
}

// Works in three passes: make the keys and read their picture sizes, hand them to the layer, then
// set the stacking order. The k-th entry of the map gets parameter mFirstParamId + k, so the
// parameters must be consecutive and in the map's order.
void EightPositionsKeyboard::BuildKeys()
{
    ClearChildComponents();
    mTransformed->ClearChildComponents();
    const std::string name = getName().toStdString();
    std::vector<std::unique_ptr<EightPositionsKeyboardKey>> made;
    int32_t k = 0;
    for (auto& [note, info] : mMapKeysInfos) {
        const int n = static_cast<int>(note);
        std::unique_ptr<EightPositionsKeyboardKey> lower;
        // The lower part exists for white keys that have a picture for position 1; other lower
        // pictures without that one are ignored.
        if (IsWhiteKey(n) && !info.mLowerPaths[0].empty())
            lower = std::make_unique<EightPositionsKeyboardKey>(name + "_" + std::to_string(n) + "_Lower", n, mBuilder,
                                                                mFirstParamId + k);
        auto upper = std::make_unique<EightPositionsKeyboardKey>(name + "_" + std::to_string(n) + "_Upper", n, mBuilder,
                                                                 mFirstParamId + k);
        // Stops at the first position without an upper picture, so positions after a gap are not
        // loaded.
        for (size_t i = 0; i < info.mUpperPaths.size() && !info.mUpperPaths[i].empty(); ++i) {
            const int index = static_cast<int>(i);
            upper->AddPositionPath(info.mUpperPaths[i]);
            int width = 0;
            int height = 0;
            if (NorvaneImageManager::ReadImageFileSize(upper->GetKeyPositionImagePath(index), width, height)) {
                info.mWidth[i] = width;
                info.mUpperHeight[i] = height;
            }
            // Grows to the right edge of the furthest key picture: a left edge of 1380 and a width
            // of 40 give 1420. LayoutKeys fits this width to the component.
            mKeysWidth = std::max(mKeysWidth, info.mPosX[i] + info.mWidth[i]);
            if (lower && !info.mLowerPaths[i].empty()) {
                lower->AddPositionPath(info.mLowerPaths[i]);
                if (NorvaneImageManager::ReadImageFileSize(lower->GetKeyPositionImagePath(index), width, height)) {
                    info.mWidth[i] = width;
                    info.mLowerHeight[i] = height;
                }
            }
        }
        upper->LoadPositionImages();
        if (lower)
            lower->LoadPositionImages();
        info.mUpperKey = WatchedPointer<EightPositionsKeyboardKey>(upper.get());
        info.mLowerKey = WatchedPointer<EightPositionsKeyboardKey>(lower.get());
        // A null lower part is pushed as well, so each note takes exactly two entries and
        // madeIndex stays in step with the map in the next pass.
        made.push_back(std::move(lower));
        made.push_back(std::move(upper));
        ++k;
    }

    mTransformed->setVisible(true);
    addAndMakeVisible(mTransformed.get(), -1);
    const int count = static_cast<int>(mMapKeysInfos.size());
    k = 0;
    size_t madeIndex = 0;
    for (auto& [note, info] : mMapKeysInfos) {
        // In JUCE, -1 inserts a child at the front and 0 at the back. With transparency and 49
        // keys, the first 24 go in front and the others behind; without it, each key goes behind
        // those already there.
        const int zOrder = mTransparency && k < count / 2 ? -1 : 0;
        for (EightPositionsKeyboardKey* key : {info.mUpperKey.Get(), info.mLowerKey.Get()}) {
            if (!key)
                continue;
            key->AddListener(this);
            key->setVisible(true);
            mTransformed->addChildComponent(key, zOrder);
        }
        PositionKey(static_cast<int>(note));
        // The layer's child list owns the keys from here on: lower part, then upper part.
        for (int part = 0; part < 2; ++part, ++madeIndex)
            if (made[madeIndex])
                mTransformed->AddChildComponent(made[madeIndex].release());
        ++k;
    }

    LayoutKeys();

    // Overlapping parts stacked from both ends of the keyboard towards its middle.
    const int first = mMidiFirst;
    const auto front = [this](int note, bool upper) {
        if (EightPositionsKeyboardKey* key = upper ? GetUpperKey(note) : GetLowerKey(note))
            key->toFront(false);
    };
    // Each step works on one key from each end, so later calls put the keys nearer the middle on
    // top. With 5 keys from note 60, step 0 raises the upper parts of 61 and 63, then the lower
    // parts of 60 and 64; step 1 goes on with 62.
    for (int i = 0; i < count / 2; ++i) {
        front(first + i + 1, true);
        front(first + count - i - 2, true);
        front(first + i, false);
        front(first + count - i - 1, false);
        // Two adjacent white keys, such as E and F, have no black key between them, so the inner
        // one's upper part is raised again above the lower part just brought forward.
        if (IsWhiteKey(first + i) && IsWhiteKey(first + i + 1))
            front(first + i + 1, true);
        if (IsWhiteKey(first + count - i - 1) && IsWhiteKey(first + count - i - 2))
            front(first + count - i - 2, true);
    }
    if (IsWhiteKey(first + count / 2))
        front(first + count / 2, false);
}

// Refreshes the pictures first and then sets the bounds, because left edge, width and height
// belong to the picture shown. Coordinates are unscaled picture pixels, and both parts start at
// the top of the layer.
void EightPositionsKeyboard::PositionKey(int note)
{
    const auto found = mMapKeysInfos.find(static_cast<uint32_t>(note));
    if (found == mMapKeysInfos.end())
        return;
    const KeyInfos& info = found->second;
    EightPositionsKeyboardKey* upper = info.mUpperKey.Get();
    EightPositionsKeyboardKey* lower = info.mLowerKey.Get();
    for (EightPositionsKeyboardKey* key : {upper, lower})
        if (key && key->RefreshPositionIndex())
            key->UpdatePositionImage();
    if (!upper)
        return;
    const auto p =
        static_cast<size_t>(std::clamp(upper->GetPositionIndex(), 0, EightPositionsKeyboardKey::kPositions - 1));
    upper->setBounds(info.mPosX[p], 0, info.mWidth[p], info.mUpperHeight[p]);
    if (lower)
        lower->setBounds(info.mPosX[p], 0, info.mWidth[p], info.mLowerHeight[p]);
}

void EightPositionsKeyboard::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    LayoutKeys();
}

void EightPositionsKeyboard::LayoutKeys()
{
    for (auto& [note, info] : mMapKeysInfos) {
        PositionKey(static_cast<int>(note));
        // PositionKey updates a picture just when its index changed, so this sets the image of
        // every key again regardless.
        for (EightPositionsKeyboardKey* key : {info.mUpperKey.Get(), info.mLowerKey.Get()})
            if (key)
                key->UpdatePositionImage();
    }
    // A layout without width (no key picture read) keeps the pictures' own size.
    mKeysToWidthRatio = mKeysWidth > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mKeysWidth) : 1.0f;
    const float s = mKeysToWidthRatio * mScaleKeysPosX;
    // The layer is in picture pixels: as tall as the keyboard once scaled, and
    // never shorter than its tallest key, so that a keyboard drawn smaller than
    // its pictures does not cut the keys.
    int tallest = 0;
    for (const auto& [note, info] : mMapKeysInfos)
        for (size_t i = 0; i < info.mUpperHeight.size(); ++i)
            tallest = std::max({tallest, info.mUpperHeight[i], info.mLowerHeight[i]});
    // For a keyboard 100 high at scale 0.5 the layer needs 200 picture pixels; if the tallest key
    // has 240, it gets 240. A zero or non-finite scale would break the division and falls back to
    // the unscaled height.
    const int layerHeight = s > 0.0f && std::isfinite(s)
                                ? std::max(tallest, static_cast<int>(std::ceil(static_cast<float>(getHeight()) / s)))
                                : std::max(tallest, getHeight());
    mTransformed->setBounds(0, 0, mKeysWidth, layerHeight);
    mTransformed->setTransform(juce::AffineTransform::scale(s, s));
    mTransformed->repaint();
    repaint();
}

EightPositionsKeyboardKey* EightPositionsKeyboard::GetUpperKey(int note) const
{
    const auto found = mMapKeysInfos.find(static_cast<uint32_t>(note));
    return found == mMapKeysInfos.end() ? nullptr : found->second.mUpperKey.Get();
}

EightPositionsKeyboardKey* EightPositionsKeyboard::GetLowerKey(int note) const
{
    const auto found = mMapKeysInfos.find(static_cast<uint32_t>(note));
    return found == mMapKeysInfos.end() ? nullptr : found->second.mLowerKey.Get();
}

// ---------------------------------------------------------------------------
// Playing

int EightPositionsKeyboard::VelocityFor(bool white, float ratio) const
{
    // Black keys are shorter than their picture, so their ratio is stretched: a press at 0.3 with
    // a black key ratio of 0.6 counts as 0.5, like a white key pressed halfway down.
    return VelocityFromRatio(white ? ratio : ratio / mBlackKeyRatio);
}

int EightPositionsKeyboard::GetVelocity(bool useBlackRule, bool isWhite, int y, int height)
{
    const float ratio = height > 0 ? static_cast<float>(y) / static_cast<float>(height) : 0.0f;
    return VelocityFor(!useBlackRule || isWhite, ratio);
}

void EightPositionsKeyboard::NoteOnMouse(int inKeyNum, int velocity)
{
    EightPositionsKeyboardKey* key = GetUpperKey(inKeyNum);
    if (!key) {
        NV_LOG_LOC("midi", kLogError, "Midi Note sent not enabled on EightPositionsKeyboard", NV_LOG_WATCH(inKeyNum),
                   NV_LOG_WATCH(mCurrentKey));
        return;
    }
    // Set after the key is found, so a note without a key leaves the held note as it was.
    mCurrentKey = inKeyNum;
    key->SetVelocity(velocity);
}

void EightPositionsKeyboard::NoteOffMouse()
{
    // When no note is held, mCurrentKey is -1, which finds no key: the call logs and changes
    // nothing.
    EightPositionsKeyboardKey* key = GetUpperKey(mCurrentKey);
    if (!key) {
        NV_LOG_LOC("midi", kLogError, "Midi Note sent not enabled on EightPositionsKeyboard",
                   NV_LOG_WATCH(mCurrentKey));
        return;
    }
    key->SetVelocity(0);
    mCurrentKey = -1;
}

void EightPositionsKeyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (!key)
        return;
    const int note = key->GetNote();
    const bool white = IsWhiteKey(note);
    // The measurement must come before the velocity below, so that the first black press already
    // uses it. It runs once, and later presses reuse the ratio.
    if (!mBlackKeyRatioKnown && !white) {
        SetBlackKeyRatio(key->ComputeBlackKeyRatio());
        mBlackKeyRatioKnown = true;
    }
    // A glide measures its moves from the press.
    mLastDragX = event.getPosition().x + key->getX();
    mLastDragY = event.getPosition().y + key->getY();
    const float ratio =
        key->getHeight() > 0 ? static_cast<float>(event.getPosition().y) / static_cast<float>(key->getHeight()) : 0.0f;
    NoteOnMouse(note, VelocityFor(white, ratio));
}

void EightPositionsKeyboard::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    // Releases the held note rather than the component's own, because a glide may have moved on
    // while JUCE still reports the key first pressed.
    NoteOffMouse();
}

// Handles a glide. JUCE sends drag events to the key first pressed, with positions relative to it,
// so the key now under the mouse has to be looked up.
void EightPositionsKeyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* pressed = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (!pressed)
        return;
    const float s = mKeysToWidthRatio * mScaleKeysPosX;
    const juce::Point<int> local = event.getPosition();
    // The lookup needs keyboard coordinates, hence the scale; the comparisons below stay in
    // unscaled layer pixels, like mLastDragX and mLastDragY.
    const juce::Point<int> at(static_cast<int>(static_cast<float>(local.x + pressed->getX()) * s),
                              static_cast<int>(static_cast<float>(local.y + pressed->getY()) * s));
    auto* target = dynamic_cast<EightPositionsKeyboardKey*>(getComponentAt(at));
    if (!target)
        return;
    const auto n = static_cast<uint32_t>(target->GetNote());
    const auto m = static_cast<uint32_t>(mCurrentKey);
    const int x = local.x + pressed->getX();
    const int y = pressed->getY() - target->getY() + local.y;
    const bool targetWhite = IsWhiteKey(static_cast<int>(n));
    const bool currentWhite = IsWhiteKey(static_cast<int>(m));
    // The note changes when the mouse moved towards the target: right for a higher note, left for
    // a lower one, down from black to white, up from white to black. Going from 60 pressed at x =
    // 100 to 62 at x = 130 passes; returning to 60 then needs x below 130 or another matching
    // move. The same key never passes, so it is not struck again.
    const bool change = (n > m && x > mLastDragX) || (n < m && x < mLastDragX) ||
                        (targetWhite && !currentWhite && y > mLastDragY) ||
                        (!targetWhite && currentWhite && y < mLastDragY);
    if (!change)
        return;
    // Updated on a change of note and not on each move, so slow movements add up until they count.
    mLastDragX = x;
    mLastDragY = pressed->getY() + local.y;
    NV_LOG_LOC("gui_event", kLogNotice, "Drag kbd - release note ", mCurrentKey);
    // The old note must be released first, since NoteOnMouse overwrites mCurrentKey, by which
    // NoteOffMouse finds the key.
    NoteOffMouse();
    const float ratio =
        target->getHeight() > 0 ? static_cast<float>(y) / static_cast<float>(target->getHeight()) : 0.0f;
    const int velocity = VelocityFor(targetWhite, ratio);
    NV_LOG_LOC("gui_event", kLogNotice, "Drag event from ", pressed->GetNote(), " to ", n, "(velo:", velocity, ")");
    NoteOnMouse(static_cast<int>(n), velocity);
}

// Keeps pictures right however the key was toggled. The next key up is drawn differently while
// this one is down, so it is told as well; keys below are not.
void EightPositionsKeyboard::onSmartComponentToggled(SmartComponent* button)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(button);
    if (!key)
        return;
    const int n = key->GetNote();
    if (key->RefreshPositionIndex())
        key->UpdatePositionImage();
    PositionKey(n);
    const bool pressed = key->GetToggleState();
    const auto exists = [this](int note) { return mMapKeysInfos.count(static_cast<uint32_t>(note)) > 0; };
    int target = n + 1;
    if (!exists(target))
        return;
    const bool white = IsWhiteKey(n);
    // From a white key followed by a black one the news skips to the next white key: 60 tells 62,
    // while 64 tells 65 directly. A black key tells the white key right above it, so 61 tells 62.
    if (white && !IsWhiteKey(target)) {
        target = n + 2;
        if (!exists(target))
            return;
    }
    for (EightPositionsKeyboardKey* neighbour : {GetUpperKey(target), GetLowerKey(target)}) {
        if (!neighbour)
            continue;
        if (white)
            neighbour->SetPreviousWhitePressed(pressed);
        else
            neighbour->SetLowerBlackPressed(pressed);
    }
    // The setters changed the picture alone; the new position may have another left edge and size,
    // so the bounds have to follow.
    PositionKey(target);
}

} // namespace Norvane::JuceNorvaneLib
