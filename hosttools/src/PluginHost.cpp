/*
 * Loads a VST3 plug-in through JUCE and drives it offline: it renders notes, shows the editor, and
 * reads or edits the saved state. Load must succeed before the calls that render or that get or
 * set the state, as they use mInstance unchecked. Render works through RenderBlock and RenderMidi,
 * which calls the plug-in. State edits unpack JUCE's XML blob, change one of two parts and pack it
 * again.
 */
#include "PluginHost.h"

#include "ContentNames.h"
#include "HostX11.h"
#include "StateArchiveTexts.h"

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

namespace PvHost {

std::vector<Note> MakePhrase(double sampleRate)
{
    std::vector<Note> notes;
    // At 48000 Hz a note lasts 9600 frames: the four start at 0, 9600, 19200 and 28800, and the
    // last ends at 38400.
    const int length = static_cast<int>(sampleRate * 0.2);
    const int pitches[] = {48, 55, 60, 64};
    for (int i = 0; i < 4; ++i)
        notes.push_back({i * length, length, pitches[i], 0.8f});
    return notes;
}

PluginHost::PluginHost()
{
    PrepareX11();
    mFormats.addFormat(new juce::VST3PluginFormat());
}

PluginHost::~PluginHost()
{
    Unload();
}

std::vector<juce::PluginDescription> PluginHost::Scan(const std::string& bundlePath, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat format;
    format.findAllTypesForFile(found, juce::String(bundlePath));
    std::vector<juce::PluginDescription> result;
    for (auto* description : found)
        result.push_back(*description);
    if (result.empty())
        error = "no plug-in class found in " + juce::String(bundlePath);
    return result;
}

bool PluginHost::Load(const std::string& bundlePath, double sampleRate, int maxBlock, juce::String& error)
{
    // The old plug-in goes first, so a failed Load leaves no instance rather than the previous
    // one.
    Unload();
    const auto descriptions = Scan(bundlePath, error);
    if (descriptions.empty())
        return false;
    mSampleRate = sampleRate;
    mMaxBlock = maxBlock;
    mBundlePath = bundlePath;
    mInstance = mFormats.createPluginInstance(descriptions.front(), sampleRate, maxBlock, error);
    if (!mInstance)
        return false;
    // Buses and offline mode are set before prepareToPlay, so that the plug-in is prepared with
    // them.
    mInstance->enableAllBuses();
    mInstance->setNonRealtime(true);
    mInstance->prepareToPlay(sampleRate, maxBlock);
    return true;
}

namespace {

// The host's window around a plug-in editor; closing it only hides it.
class HostEditorWindow : public juce::DocumentWindow {
  public:
    explicit HostEditorWindow(const juce::String& name)
        : DocumentWindow(name, juce::Colours::black, juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar(false);
    }
    void closeButtonPressed() override { setVisible(false); }
};

} // namespace

juce::AudioProcessorEditor* PluginHost::OpenEditor(int x, int y)
{
    if (!mInstance)
        return nullptr;
    // A further call returns the existing editor and leaves the window's position and visibility
    // as they are.
    if (mEditorWindow)
        return Editor();
    juce::AudioProcessorEditor* editor = mInstance->createEditorIfNeeded();
    if (!editor)
        return nullptr;
    mEditorWindow = std::make_unique<HostEditorWindow>(mInstance->getName());
    // The window now owns the editor and deletes it; true makes the window follow the editor's
    // size.
    mEditorWindow->setContentOwned(editor, true);
    mEditorWindow->setTopLeftPosition(x, y);
    mEditorWindow->setVisible(true);
    return editor;
}

juce::AudioProcessorEditor* PluginHost::Editor() const
{
    return mEditorWindow ? dynamic_cast<juce::AudioProcessorEditor*>(mEditorWindow->getContentComponent()) : nullptr;
}

void PluginHost::CloseEditor()
{
    mEditorWindow.reset();
}

void PluginHost::Unload()
{
    // An editor refers to its processor, so it must be destroyed before the instance.
    CloseEditor();
    if (mInstance) {
        mInstance->releaseResources();
        mInstance.reset();
    }
}

void PluginHost::RenderBlock(juce::AudioBuffer<float>& output, int64_t position, int frames,
                             const std::vector<Note>& notes)
{
    juce::MidiBuffer midi;
    // Offsets count from the block's start: in blocks of 512, a note starting at frame 9600 falls
    // in the block at 9216, at offset 384.
    for (const NoteEvent& e : NoteEventsInBlock(notes, position, frames))
        midi.addEvent(e.mOn ? juce::MidiMessage::noteOn(1, e.mPitch, e.mVelocity)
                            : juce::MidiMessage::noteOff(1, e.mPitch),
                      e.mOffset);
    RenderMidi(output, frames, midi);
}

void PluginHost::RenderMidi(juce::AudioBuffer<float>& output, int frames, const juce::MidiBuffer& midi)
{
    // processBlock reads inputs from and writes outputs to the same buffer, so it needs the larger
    // of the two counts; Render relies on at least two.
    const int channels = juce::jmax(2, mInstance->getTotalNumOutputChannels(), mInstance->getTotalNumInputChannels());
    output.setSize(channels, frames, false, false, true);
    // setSize may reuse the previous block's memory, so without this the plug-in would get old
    // output as its input.
    output.clear();
    juce::MidiBuffer events(midi);
    mInstance->processBlock(output, events);
}

void PluginHost::LeadIn(double seconds, int blockSize)
{
    juce::AudioBuffer<float> block;
    const int frames = static_cast<int>(mSampleRate * seconds);
    // Runs whole blocks only: 0.1 seconds at 48000 Hz are 4800 frames, which at 512 take 10
    // blocks. blockSize must be above 0 or the loop does not end. The pause gives other threads
    // real time to work between blocks.
    for (int at = 0; at < frames; at += blockSize) {
        RenderBlock(block, at, blockSize, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
}

juce::AudioBuffer<float> PluginHost::Render(const std::vector<Note>& notes, int totalFrames, int blockSize)
{
    juce::AudioBuffer<float> result(2, totalFrames);
    result.clear();
    juce::AudioBuffer<float> block;
    // The last block is cut short: 1000 frames at 512 give 512 and 488. A note's end at or past
    // totalFrames is not sent, so MakePhrase's last note at 48000 Hz needs more than 38400 frames
    // to be released.
    for (int64_t position = 0; position < totalFrames; position += blockSize) {
        const int frames = static_cast<int>(juce::jmin<int64_t>(blockSize, totalFrames - position));
        RenderBlock(block, position, frames, notes);
        for (int channel = 0; channel < 2; ++channel)
            result.copyFrom(channel, static_cast<int>(position), block, juce::jmin(channel, block.getNumChannels() - 1),
                            0, frames);
    }
    return result;
}

bool PluginHost::InstallFactoryLibrary(const std::string& bundlePath, const juce::File& presetsFolder,
                                       std::string& error)
{
    const juce::File source = juce::File(bundlePath).getChildFile("Contents/preset");
    // Whatever the folder held is lost, even when a later step fails.
    presetsFolder.deleteRecursively();
    if (!presetsFolder.createDirectory()) {
        error = "cannot make " + presetsFolder.getFullPathName().toStdString();
        return false;
    }
    // Only direct subfolders are copied, with their contents; loose files are left out. A failure
    // leaves the folders copied so far in place.
    for (const auto& entry : juce::RangedDirectoryIterator(source, false, "*", juce::File::findDirectories))
        if (!entry.getFile().copyDirectoryTo(presetsFolder.getChildFile(entry.getFile().getFileName()))) {
            error = "cannot copy " + entry.getFile().getFullPathName().toStdString();
            return false;
        }
    return true;
}

juce::MemoryBlock PluginHost::GetState()
{
    juce::MemoryBlock state;
    mInstance->getStateInformation(state);
    return state;
}

void PluginHost::SetState(const juce::MemoryBlock& state)
{
    mInstance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

namespace {

// One part of JUCE's state blob of a VST3 plug-in ("IComponent" or "IEditController").
juce::MemoryBlock StatePart(const juce::MemoryBlock& state, const char* part)
{
    // Stays empty when the blob cannot be unpacked or lacks the part. The text is in MemoryBlock's
    // own base64 form, so WithStatePart has to write it with toBase64Encoding.
    juce::MemoryBlock bytes;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize())))
        if (auto* element = xml->getChildByName(part))
            bytes.fromBase64Encoding(element->getAllSubText());
    return bytes;
}

} // namespace

juce::MemoryBlock PluginHost::ComponentState(const juce::MemoryBlock& state)
{
    return StatePart(state, "IComponent");
}

namespace {

// The state blob with one of its two parts ("IComponent", "IEditController")
// replaced; empty when the blob is not the host's state.
juce::MemoryBlock WithStatePart(const juce::MemoryBlock& state, const char* partName, const juce::MemoryBlock& part)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    if (!xml)
        return {};
    // A blob without that part is packed again with its content unchanged.
    if (auto* element = xml->getChildByName(partName)) {
        element->deleteAllTextElements();
        element->addTextElement(part.toBase64Encoding());
    }
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

} // namespace

juce::MemoryBlock PluginHost::WithComponentState(const juce::MemoryBlock& state, const juce::MemoryBlock& component)
{
    return WithStatePart(state, "IComponent", component);
}

juce::MemoryBlock PluginHost::WithControllerState(const juce::MemoryBlock& state, const juce::MemoryBlock& controller)
{
    return WithStatePart(state, "IEditController", controller);
}

juce::MemoryBlock PluginHost::WithSlotInstrument(const juce::MemoryBlock& component, int instrumentId, int slot)
{
    if (slot != 1 && slot != 2)
        return {};
    const std::string text(static_cast<const char*>(component.getData()), component.getSize());
    // The first identifier carries its class version; the second starts at
    // its two empty strings.
    static const std::regex first(R"( 2 (\d+) 0  0  (\d+) 0  \d+ )");
    static const std::regex second(R"(0  0  (\d+) 0  \d+ )");
    std::smatch match;
    // In a text such as " 2 7 0  0  12 0  5 1 0  0  34 0  6 " the first pattern captures 12 for
    // slot 1 and ends after the 5; the second then captures 34 for slot 2.
    if (!std::regex_search(text, match, first))
        return {};
    size_t at = static_cast<size_t>(match.position(2));
    size_t length = static_cast<size_t>(match.length(2));
    if (slot == 2) {
        // The second pattern would also fit the first identifier, so its search starts past that
        // match. The rest needs a variable because the match keeps iterators into it.
        const size_t from = static_cast<size_t>(match.position(0) + match.length(0));
        std::smatch next;
        const std::string rest = text.substr(from);
        if (!std::regex_search(rest, next, second))
            return {};
        at = from + static_cast<size_t>(next.position(1));
        length = static_cast<size_t>(next.length(1));
    }
    // The text is rebuilt because the number of digits may change: 12 replaced by 105 makes it one
    // byte longer.
    const std::string replaced = text.substr(0, at) + std::to_string(instrumentId) + text.substr(at + length);
    return juce::MemoryBlock(replaced.data(), replaced.size());
}

bool PluginHost::ChooseInstrument(int instrumentId, int slot)
{
    const juce::MemoryBlock state = GetState();
    const juce::MemoryBlock component = WithSlotInstrument(ComponentState(state), instrumentId, slot);
    // Empty for a slot other than 1 or 2 or a state the patterns do not match; the plug-in's state
    // has not been set by then.
    if (component.isEmpty())
        return false;
    const juce::MemoryBlock next = WithComponentState(state, component);
    if (next.isEmpty())
        return false;
    // The controller part goes back as it was read. True means the state was handed over, not that
    // the instrument has loaded.
    SetState(next);
    return true;
}

juce::MemoryBlock PluginHost::ControllerState(const juce::MemoryBlock& state)
{
    return StatePart(state, "IEditController");
}

namespace {

std::vector<std::string> IdentifierTexts(const juce::MemoryBlock& archive, size_t count)
{
    return PvHost::IdentifierTexts(std::string(static_cast<const char*>(archive.getData()), archive.getSize()), count);
}

} // namespace

std::string PluginHost::CurrentPresetName()
{
    const auto texts = IdentifierTexts(ControllerState(GetState()), 1);
    return texts.empty() ? std::string() : texts[0];
}

std::string PluginHost::CurrentPresetPack()
{
    const auto texts = IdentifierTexts(ControllerState(GetState()), 2);
    return texts.size() < 2 ? std::string() : texts[1];
}

std::pair<int, int> PluginHost::SlotInstruments(const juce::MemoryBlock& component)
{
    const std::string text(static_cast<const char*>(component.getData()), component.getSize());
    // The example text in WithSlotInstrument gives 12 and 34. The dot does not cross a line break,
    // so both identifiers must lie on one line.
    static const std::regex slots(R"( 2 7 0  0  (\d+) .*? 0  0  (\d+) )");
    std::smatch match;
    if (!std::regex_search(text, match, slots))
        return {-1, -1};
    return {std::stoi(match[1]), std::stoi(match[2])};
}

juce::AudioProcessorParameter* PluginHost::FindParameter(const juce::String& name) const
{
    if (!mInstance)
        return nullptr;
    // Titles are tried first, so a title equal to another parameter's internal name wins.
    for (auto* parameter : mInstance->getParameters())
        if (parameter->getName(1024) == name)
            return parameter;
    // An internal name at index 5 of the content file's list belongs to the parameter whose ID is
    // the text "5".
    const int64_t id = HostParameterId(BundleContentFile(mBundlePath), name.toStdString());
    if (id < 0)
        return nullptr;
    for (auto* parameter : mInstance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            hosted && hosted->getParameterID() == juce::String(id))
            return parameter;
    return nullptr;
}

std::string PluginHost::InternalName(const juce::AudioProcessorParameter& parameter) const
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter);
    if (!hosted)
        return {};
    const std::vector<std::string> names = HostParameterNames(BundleContentFile(mBundlePath));
    const int id = hosted->getParameterID().getIntValue();
    return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : std::string();
}

bool PluginHost::SetParameter(const juce::String& name, float normalised)
{
    auto* parameter = FindParameter(name);
    if (!parameter)
        return false;
    parameter->setValueNotifyingHost(normalised);
    return true;
}

bool PluginHost::WriteWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    // The output stream would append to an existing file, so the old one must go first.
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
    if (!stream)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(buffer.getNumChannels()), bits, {}, 0));
    if (!writer)
        return false;
    // The writer owns the stream once it has been created, and without the release both would
    // delete it. When no writer is made, the stream still belongs to this function.
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

float PluginHost::Peak(const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    // Magnitudes are absolute, so negative peaks count too; an empty buffer gives 0.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = juce::jmax(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    return peak;
}

} // namespace PvHost
