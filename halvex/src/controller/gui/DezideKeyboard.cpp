/*
 * Counts how far a fixed word has been typed on six keys and asks the engine for a sample at each
 * press. Key clicks arrive in onSmartComponentClicked and go on to KeyPressed, which moves
 * progress and picks the sound; presses beside the keys arrive in mouseDown. Both paths end in
 * PlaySound, which needs the contentFolder found by the constructor. The finished word starts the
 * timer, and tickCount tells its callback when to switch the error signal on and off.
 */
#include "DezideKeyboard.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Resources.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <random>

namespace Norvane {

using UI::ParametersAttributes;

namespace {

// KeyImage('N', true) gives "bitmap/bmp/__SIZE__/hw_keyboard/N_down.png"; the size marker stays in
// the text as it is.
std::string KeyImage(char upper, bool down)
{
    return std::string("bitmap/bmp/__SIZE__/hw_keyboard/") + upper + (down ? "_down.png" : ".png");
}

} // namespace

HalvexKey::HalvexKey(char upper, char lower)
    : Button(std::string("Halvex_KEY_") + upper, false), letter(lower)
{
    JuceNorvaneLib::ButtonToggleAttributes attributes;
    attributes.mImageOn = attributes.mImageHoverOn = KeyImage(upper, true);
    attributes.mImageOff = attributes.mImageHoverOff = KeyImage(upper, false);
    attributes.mToggle = false;
    attributes.mTriggerOnMouseDown = true;
    try {
        SetToggleAttributes(attributes);
    } catch (const std::exception& error) {
        // The keyboard's picture still shows the key; the press still plays.
        NV_LOG("gui", kLogWarning, "HalvexKey ", getName().toStdString(), ": ", error.what());
        // The failed call may not have applied mTriggerOnMouseDown, so the click on press is set
        // directly here.
        mClickOnMouseDown = true;
    }
}

HalvexKey::~HalvexKey() = default;

// The entries must stay in the order of kLetters: UpdateAfterChildrenLoading pairs key i with
// entry i by index and does not compare the letters.
const std::array<DezideKeyboard::KeyPlace, DezideKeyboard::kKeyCount>& DezideKeyboard::KeyPlaces()
{
    // Three staggered rows of 52 × 68 keys on a pitch of 56 pixels: the
    // letters sit where a typing keyboard has them.
    static const std::array<KeyPlace, kKeyCount> places = {{
        {'N', 334, 160, 52, 68},
        {'O', 456, 12, 52, 68},
        {'R', 176, 12, 52, 68},
        {'V', 222, 160, 52, 68},
        {'A', 26, 86, 52, 68},
        {'E', 120, 12, 52, 68},
    }};
    return places;
}

DezideKeyboard::DezideKeyboard(const std::string& name, UI::IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames)
    : UI::SmartComponent(name), UI::ISmartComponentListener(name),
      UI::IViewControlledWithParamList(generator, this, 2, {"SamplePath", "TrigPreview"}, paramIds, givenNames)
{
    const int32_t path = GetParamIdByRole(kSamplePath);
    // PlaySound writes the path as a block of bytes, which needs a data parameter; an unbound role
    // is accepted and passes this check.
    if (path >= 0 && !GetParameterController(path).IsData())
        throw CException(name + ": SamplePath must be a data parameter", __FILE__, __LINE__);
    for (int i = 0; i < kKeyCount; ++i) {
        const char upper = kLetters[i];
        // The key keeps the lower-case letter because kSequence is in lower case. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        keys[static_cast<size_t>(i)] =
            std::make_unique<HalvexKey>(upper, static_cast<char>(std::tolower(static_cast<unsigned char>(upper))));
        HalvexKey* key = keys[static_cast<size_t>(i)].get();
        addAndMakeVisible(key);
        AddChildComponent(key);
        key->AddListener(this);
    }
    RegisterSignal<void(const std::string&)>("PresetReady", &presetReady);
    RegisterSignal<void(int)>("HalvexError", &halvexError);
    std::string folder;
    // The folder is stored with its closing slash so that relative paths can be appended directly.
    // When the skin is not found it stays empty, which PlaySound takes as the sign to play
    // nothing.
    if (Resources::GetInstance().FindFile(kSkinFile, folder, false) && !folder.empty())
        contentFolder = folder.back() == '/' ? folder : folder + "/";
    else
        NV_LOG("gui", kLogWarning, "DezideKeyboard ", name, ": ", kSkinFile,
               " not found, the keys will play no sound");
}

DezideKeyboard::~DezideKeyboard()
{
    // The timer stops first, so that no tick arrives while the object is being taken apart.
    stopTimer();
    EndLife();
    UnregisterSignal<void(int)>("HalvexError", &halvexError);
    UnregisterSignal<void(const std::string&)>("PresetReady", &presetReady);
}

DezideKeyboard* DezideKeyboard::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes attributes(node, name, context);
    std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    const std::vector<std::string>& names =
        attributes.mParamTitles.size() == attributes.mParamIds.size() ? attributes.mParamTitles : attributes.mParamNames;
    auto keyboard = std::make_unique<DezideKeyboard>(name, context.mParameterControllerGenerator, ids, names);
    UI::ApplyToViewControlled(node, name, context, attributes, *keyboard, false);
    return keyboard.release();
}

void DezideKeyboard::UpdateAfterChildrenLoading()
{
    // Key bounds scale with the component: at 286 by 116 both factors are 0.5, so the N key at
    // (334, 160) lands at (167, 80) with a size of 26 by 34. Without a size the factor is 1 and
    // the picture's own coordinates are used.
    const double sx = getWidth() > 0 ? getWidth() / static_cast<double>(kPictureWidth) : 1.0;
    const double sy = getHeight() > 0 ? getHeight() / static_cast<double>(kPictureHeight) : 1.0;
    for (int i = 0; i < kKeyCount; ++i) {
        const KeyPlace& place = KeyPlaces()[static_cast<size_t>(i)];
        HalvexKey& key = Key(i);
        const juce::Rectangle<int> bounds = juce::Rectangle<double>(place.x * sx, place.y * sy, place.w * sx,
                                                                    place.h * sy)
                                                .toNearestInt();
        key.setBounds(bounds);
        if (getWidth() > 0 && getHeight() > 0)
            SetChildRelBounds(&key, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    }
}

std::string DezideKeyboard::FactorySound(unsigned index) const
{
    // The remainder keeps the number between 0 and 2 for any index: 7 gives data1.bin.
    return "other/Factory/data" + std::to_string(index % 3) + ".bin";
}

void DezideKeyboard::PlaySound(const std::string& relative)
{
    if (contentFolder.empty()) {
        NV_LOG("gui", kLogWarning, "DezideKeyboard ", getName().toStdString(), ": no content folder, ", relative,
               " not played");
        return;
    }
    const std::string path = contentFolder + relative;
    const int32_t pathId = GetParamIdByRole(kSamplePath);
    // The engine's sample paths hold kPathBytes bytes with their zero: a
    // longer path would be refused there.
    if (path.size() + 1 > kPathBytes) {
        NV_LOG("gui", kLogWarning, "DezideKeyboard ", getName().toStdString(), ": the path ", path, " is longer than ",
               kPathBytes - 1, " bytes, not played");
        return;
    }
    // A slot connected to presetReady may delete this keyboard, so the watch is taken before the
    // signal and asked before any member is used again.
    const JuceNorvaneLib::LifeWatch self = GetLifeWatch();
    presetReady(contentFolder + "other/Factory/Max Filter Max Level");
    if (!self.IsAlive())
        return;
    if (pathId != -1) {
        // The block includes the closing zero, so a path of 20 bytes is sent as 21. It is written
        // before the trigger is raised, so that the preview finds the new path in place.
        std::vector<char> bytes(path.begin(), path.end());
        bytes.push_back('\0');
        SetParamData(pathId, JuceNorvaneLib::DataBlock{bytes.data(), static_cast<int32_t>(bytes.size())}, true);
    }
    if (self.IsAlive() && GetParamIdByRole(kTrigPreview) != -1)
        SetParamValue(GetParamIdByRole(kTrigPreview), 1.0f, false);
}

// Progress is the number of letters already matched. A right letter plays the factory sound of the
// new count, so the first three matches play data1, data2 and data0; the last letter sets the
// count back to 0 and starts the half-second timer.
void DezideKeyboard::KeyPressed(char letter)
{
    const size_t length = std::strlen(kSequence);
    // The remainder keeps the index inside the word whatever value the public member progress
    // holds.
    if (letter != kSequence[progress % length]) {
        // A wrong key can still begin a new attempt: after "n", "o", "n" the count is 1, not 0,
        // and the next "o" is accepted.
        progress = letter == kSequence[0] ? 1 : 0;
        PlaySound(FactorySound(progress));
        halvexError(0);
        tickCount = 0;
        stopTimer();
        return;
    }
    if (progress + 1 == length) {
        progress = 0;
        PlaySound("other/Factory/nkJo.log");
        tickCount = 0;
        startTimer(500);
        return;
    }
    ++progress;
    PlaySound(FactorySound(progress));
}

void DezideKeyboard::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    for (const auto& key : keys)
        if (key.get() == component) {
            KeyPressed(key->letter);
            return;
        }
}

void DezideKeyboard::mouseDown(const juce::MouseEvent& event)
{
    // The base handler may run code that deletes this component, so its life is checked before the
    // count is touched.
    const JuceNorvaneLib::LifeWatch self = GetLifeWatch();
    UI::SmartComponent::mouseDown(event);
    if (!self.IsAlive())
        return;
    progress = 0;
    // One generator, seeded once, serves all keyboards; it has no lock and relies on the message
    // thread.
    static std::minstd_rand random{std::random_device{}()};
    PlaySound(FactorySound(static_cast<unsigned>(random())));
    halvexError(0);
    tickCount = 0;
    stopTimer();
}

// With a tick each 500 ms, the first finds tickCount at 0 and raises the signal at 0.5 s. The
// tenth finds 9, lowers it at 5 s and stops the timer.
void DezideKeyboard::timerCallback()
{
    if (tickCount == 0)
        halvexError(1);
    if (tickCount > 8) {
        halvexError(0);
        stopTimer();
    }
    ++tickCount;
}

} // namespace Norvane
