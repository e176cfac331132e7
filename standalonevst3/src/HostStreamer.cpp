/*
 * Turns each device block into one process call of the hosted VST3 processor. MIDI arrives in
 * handleIncomingMidiMessage, which follows clock, start and stop and queues messages in the
 * collector; the audio callback empties the collector through ConvertMessage into the event list
 * or controller edits, fills the process record and calls the plug-in. Commands from the message
 * thread wait in a lock-free queue that the callback drains after its block, so a connection made
 * there never changes under a running process call. Skipped blocks, caught exceptions and dropped
 * events are counted in AudioNotes and logged later by ReportAudioNotes.
 */
#include "HostStreamer.h"

#include "CLog.h"
#include "JackMidiInput.h"
#include "Vst3Plugin.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace Norvane::Standalone {

using namespace Steinberg;
using namespace Steinberg::Vst;

const char* HostStreamer::CommandName(int command)
{
    switch (command) {
    case CONNECT:
        return "CONNECT";
    case DISCONNECT:
        return "DISCONNECT";
    case RECONNECT:
        return "RECONNECT";
    default:
        return "ERROR";
    }
}

HostStreamer::HostStreamer()
{
    // The collector needs some rate before its first use; Connect replaces this one with the
    // device's.
    mCollector.reset(44100.0);
    // Room for a block's messages (a full list of three-byte messages, a few
    // sysex besides), so collecting them allocates nothing.
    mMidiBlock.ensureSize(static_cast<size_t>(kMaxEvents) * 16);
}

HostStreamer::~HostStreamer()
{
    // No lock is taken here, so the device callback must have ended before the streamer is
    // destroyed.
    mPrevious = mCurrent;
    mCurrent = nullptr;
    mConnected = false;
    FreeBusBuffers();
}

void HostStreamer::ClearOutputs(float* const* outputs, int count, int numSamples)
{
    // The channel array and its single entries may both be null: JUCE passes null for a channel
    // that is not active.
    if (!outputs || numSamples <= 0)
        return;
    for (int c = 0; c < count; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(numSamples));
}

void HostStreamer::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputChannelData,
                                                    int numOutputChannels, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    bool processed = false;
    // Runs before the connection is tested, so clock, start and stop from JACK are followed even
    // while no plug-in plays.
    TakeJackMidi();
    if (!mCurrent || !mConnected.load()) {
        // Nothing plays: what MIDI came in is dropped, not kept for later.
        mCollector.removeNextBlockOfMessages(mMidiBlock, std::max(numSamples, 1));
        mMidiBlock.clear();
        ClearOutputs(outputChannelData, numOutputChannels, numSamples);
    } else {
        CollectMidi(numSamples);
        IComponent* component = mCurrent->GetComponent();
        if (!component || !mCurrent->GetController() || !mProcessor) {
            mNotes.mNoPlugin.fetch_add(1, std::memory_order_relaxed);
            ClearOutputs(outputChannelData, numOutputChannels, numSamples);
        } else if (numSamples > mProcessSetup.maxSamplesPerBlock || numSamples <= 0) {
            // The processor and its buffers were set up for maxSamplesPerBlock frames, so a longer
            // block is muted instead of processed. Its events stay in the list and go out with the
            // next processed block.
            mNotes.mLongBlock.store(numSamples, std::memory_order_relaxed);
            mNotes.mLongBlockMax.store(mProcessSetup.maxSamplesPerBlock, std::memory_order_relaxed);
            mNotes.mLongBlocks.fetch_add(1, std::memory_order_relaxed);
            ClearOutputs(outputChannelData, numOutputChannels, numSamples);
        } else {
            // At most the first two device channels, from the first output
            // bus on; any channel the device does not have writes to scratch.
            mData.AssignOutputs(outputChannelData, std::min(numOutputChannels, 2), numSamples);

            // The tempo is marked valid in every block, while the playing flag follows MIDI start
            // and stop. The sample position stays 0.
            mContext.state = ProcessContext::kTempoValid | (mPlaying.load() ? ProcessContext::kPlaying : 0);
            mContext.sampleRate = mProcessSetup.sampleRate;
            mContext.projectTimeSamples = 0;
            mContext.tempo = static_cast<double>(mTempo.load());

            // Events kept from a skipped block stay inside this one.
            mEvents.ClampOffsets(numSamples);
            mData.numSamples = numSamples;
            mData.numInputs = 0;
            // Offers the first output bus alone, or none when the component reports no audio
            // output.
            mData.numOutputs = std::min<int32>(1, component->getBusCount(kAudio, kOutput));
            mData.inputParameterChanges = mCurrent->GetInputParameterChanges();
            mData.processContext = &mContext;
            // An exception must not travel up into the device's callback thread, so it ends here
            // and is only noted.
            try {
                mProcessor->process(mData);
            } catch (const std::exception& e) {
                mNotes.KeepException(e.what());
            } catch (...) {
                mNotes.KeepException("(unknown)");
            }
            processed = true;
        }
    }
    // What did not fit the list of a block was refused (note-ons before
    // releases); ReportAudioNotes says how many, off the audio thread.
    mNotes.mDropped.store(mEvents.GetDropped(), std::memory_order_relaxed);
    // A block that threw counts as processed too: its events are cleared and not sent a second
    // time.
    if (processed)
        mEvents.clear();
    // Comes last because a command may release the processor and the buffers that the block above
    // has just used.
    HandleCommands();
}

// The exchange lets a single caller write the buffer, so the text never changes once it is
// published. A text longer than 159 characters is cut, and a null one becomes empty.
void HostStreamer::AudioNotes::KeepException(const char* what) noexcept
{
    // The first text is kept for the report; later ones are only counted.
    if (!mExceptionKept.exchange(true, std::memory_order_acq_rel)) {
        std::strncpy(mException, what ? what : "", sizeof(mException) - 1);
        mException[sizeof(mException) - 1] = 0;
        // The release store pairs with the acquire load in ReportAudioNotes: whoever sees true
        // also sees the finished text.
        mExceptionReady.store(true, std::memory_order_release);
    }
    mExceptions.fetch_add(1, std::memory_order_relaxed);
}

void HostStreamer::ReportAudioNotes()
{
    // Each counter only grows, and its Seen partner holds the value last reported. With 7 counted
    // and 4 seen, the record says 3 and Seen becomes 7, so nothing has to be reset on the audio
    // thread.
    AudioNotes& n = mNotes;
    if (const uint64_t c = n.mNoPlugin.load(std::memory_order_relaxed); c != n.mNoPluginSeen) {
        NV_LOG("process", kLogError, "HOST no component or controller: ", c - n.mNoPluginSeen, " blocks skipped");
        n.mNoPluginSeen = c;
    }
    if (const uint64_t c = n.mLongBlocks.load(std::memory_order_relaxed); c != n.mLongBlocksSeen) {
        NV_LOG("process", kLogError, "HOST block of ", n.mLongBlock.load(std::memory_order_relaxed),
               " samples is longer than ", n.mLongBlockMax.load(std::memory_order_relaxed), ": ",
               c - n.mLongBlocksSeen, " blocks skipped");
        n.mLongBlocksSeen = c;
    }
    if (const uint64_t c = n.mExceptions.load(std::memory_order_relaxed); c != n.mExceptionsSeen) {
        // The count can be visible before the text is ready, or the text can still be in the
        // writing; the stand-by word is logged then.
        const char* what = n.mExceptionReady.load(std::memory_order_acquire) ? n.mException : "(unknown)";
        NV_LOG("process", kLogError, "HOST exception catch ", what, " (", c - n.mExceptionsSeen, " blocks)");
        n.mExceptionsSeen = c;
    }
    if (const uint32_t c = n.mDropped.load(std::memory_order_relaxed); c != n.mDroppedSeen) {
        NV_LOG("midi", kLogWarning, "HOST ", c - n.mDroppedSeen, " MIDI events did not fit the block and were dropped");
        n.mDroppedSeen = c;
    }
}

void HostStreamer::TakeJackMidi()
{
    JackMidiInput* input = mJackMidi.load();
    if (!input)
        return;
    // The collector places messages by this same millisecond clock, expressed in seconds. All
    // messages drained in one call share one time stamp.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    input->Drain([&](const uint8_t* bytes, int size) {
        handleIncomingMidiMessage(nullptr, juce::MidiMessage(bytes, size, now));
    });
}

void HostStreamer::CollectMidi(int numSamples)
{
    // The collector wants a positive length, so an empty block still asks for one sample. The
    // buffer is cleared after the loop but keeps its storage for the next block.
    mCollector.removeNextBlockOfMessages(mMidiBlock, std::max(numSamples, 1));
    for (const auto metadata : mMidiBlock)
        ConvertMessage(metadata.getMessage(), metadata.samplePosition);
    mMidiBlock.clear();
}

// Controllers bypass the event list: they become parameter edits of the current plug-in, with the
// value already scaled to 0..1.
void HostStreamer::SendController(int channel, int controller, double value)
{
    if (mCurrent)
        mCurrent->MidiCCToParameter(channel, controller, value);
}

void HostStreamer::ConvertMessage(const juce::MidiMessage& message, int sampleOffset)
{
    const int size = message.getRawDataSize();
    const uint8_t* raw = message.getRawData();
    // One-byte messages, such as the clock ticks that handleIncomingMidiMessage also queues, end
    // here: the code below reads a second byte.
    if (size < 2)
        return;
    const uint8_t s = raw[0];
    const uint8_t kind = s & 0xF0;
    if (size > 3 && kind != 0xF0)
        return;
    const uint8_t d1 = raw[1];
    const uint8_t d2 = size > 2 ? raw[2] : 0;
    const int16 channel = static_cast<int16>(s & 0x0F);
    constexpr double k7 = 1.0 / 127.0;
    // Two 7-bit halves reach at most 127 * 128 + 127 = 16383, so full scale maps to 1.0.
    constexpr double k14 = 1.0 / 16383.0;

    Event e{};
    e.busIndex = 0;
    e.sampleOffset = sampleOffset;
    e.flags = 0;
    switch (kind) {
    case 0x90:
        // A note-on with velocity 0 is a release by MIDI convention and falls through to the
        // note-off case. Velocity 100 gives 100 / 127, about 0.79.
        if (d2 > 0) {
            e.type = Event::kNoteOnEvent;
            e.noteOn.channel = channel;
            e.noteOn.pitch = d1;
            e.noteOn.velocity = static_cast<float>(d2 * k7);
            break;
        }
        [[fallthrough]];
    case 0x80:
        e.type = Event::kNoteOffEvent;
        e.noteOff.channel = channel;
        e.noteOff.pitch = d1;
        e.noteOff.velocity = static_cast<float>(d2 * k7);
        break;
    case 0xA0:
        e.type = Event::kPolyPressureEvent;
        e.polyPressure.channel = channel;
        e.polyPressure.pitch = d1;
        e.polyPressure.pressure = static_cast<float>(d2 * k7);
        break;
    case 0xB0:
        // Controllers 1 and 33 are the coarse and fine halves of the modulation wheel. Each half
        // is remembered per channel, and either one sends the combined value: coarse 64 with fine
        // 0 gives 8192 / 16383, about 0.5.
        if (d1 == 1) {
            mModWheelMsb[channel] = d2;
            SendController(channel, 1, (mModWheelMsb[channel] * 128 + mModWheelLsb[channel]) * k14);
        } else if (d1 == 33) {
            mModWheelLsb[channel] = d2;
            SendController(channel, 1, (mModWheelMsb[channel] * 128 + mModWheelLsb[channel]) * k14);
        } else {
            SendController(channel, d1, d2 * k7);
        }
        return;
    case 0xC0:
        // VST3 has no program change event, so it travels as raw bytes in a data event. The event
        // holds just a pointer, which is why the bytes sit in a member and not on the stack.
        mProgramChange = {0xC0, d1, 0};
        e.type = Event::kDataEvent;
        e.data.type = DataEvent::kMidiSysEx;
        e.data.size = 3;
        e.data.bytes = mProgramChange.data();
        break;
    case 0xD0:
        SendController(channel, kAfterTouch, d1 * k7);
        return;
    case 0xE0:
        // Pitch bend sends its low half first, so the second data byte is the coarse one. The
        // centre, bytes 0 and 64, gives 8192 / 16383, about 0.5.
        SendController(channel, kPitchBend, (d2 * 128 + d1) * k14);
        return;
    case 0xF0:
        // The copy must fit the fixed buffer: 256 bytes pass, 257 are refused whole instead of
        // being cut.
        if (static_cast<size_t>(size) > kSysexBytes) {
            NV_LOG("midi", kLogError, "Sysex data size ", size, " is superior to max allowed ", kSysexBytes);
            return;
        }
        std::memcpy(mSysex.data(), raw, static_cast<size_t>(size));
        mSysex[0] = 0xF0;
        e.type = Event::kDataEvent;
        e.data.type = DataEvent::kMidiSysEx;
        e.data.size = static_cast<uint32>(size);
        e.data.bytes = mSysex.data();
        break;
    default:
        return;
    }
    // A full list drops the event: 50 per block.
    mEvents.addEvent(e);
}

void HostStreamer::ClockTick(double seconds)
{
    // MIDI clock runs at 24 ticks per quarter note, so the tempo is worked out once per beat and
    // the ticks between are only counted.
    if (++mClockTicks < 24)
        return;
    const double duration = seconds - mLastBeatTime;
    mLastBeatTime = seconds;
    // Ticks 0.5 s apart per beat give 60 / 0.5 = 120. A time stamp that stands still or runs back
    // stores 0 and avoids a division by zero.
    mTempoSamples[static_cast<size_t>(mNextTempoSample)] = duration > 0.0 ? static_cast<float>(60.0 / duration) : 0.0f;
    mNextTempoSample = (mNextTempoSample + 1) % 4;
    // The mean over the last four beats smooths jitter: one beat at 140 after three at 120 yields
    // 125, and a new tempo is reached in full after four beats.
    mTempo = (mTempoSamples[0] + mTempoSamples[1] + mTempoSamples[2] + mTempoSamples[3]) / 4.0f;
    mClockTicks = 0;
}

void HostStreamer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size <= 0)
        return;
    const uint8_t first = message.getRawData()[0];
    if (size == 1 && first == 0xF8)
        ClockTick(message.getTimeStamp());
    // Song position, song select and tune request stay out of the queue. The first two are longer
    // than one byte and would otherwise reach the system exclusive case of ConvertMessage.
    if (first == 0xF2 || first == 0xF3 || first == 0xF6)
        return;
    if (first == 0xFA)
        mPlaying = true;
    else if (first == 0xFC)
        mPlaying = false;
    mCollector.addMessageToQueue(message);
}

void HostStreamer::PostCommand(Command inCmd)
{
    NV_LOG("fakehost", kLogNotice, "HOST command posted: ", CommandName(inCmd));
    // The observer is called before the push, so it also hears of a command that a full queue then
    // refuses.
    if (mPostObserver)
        mPostObserver(inCmd);
    if (!mCommandFifo.push(inCmd))
        NV_LOG("init", kLogError,
               "assert fail  => mCommandFifo.push(inCmd)\nat file : ", ::Norvane::LogTools::SourceFileName(__FILE__),
               " +", __LINE__, "\nCmd:", CommandName(inCmd));
}

void HostStreamer::HandleCommands()
{
    // Empties the whole queue in posting order, so a DISCONNECT and the RECONNECT after it can
    // both take effect between two blocks.
    Command command;
    while (mCommandFifo.pop(command)) {
        switch (command) {
        case CONNECT:
            Connect();
            break;
        case DISCONNECT:
            Disconnect();
            break;
        case RECONNECT:
            // Without a remembered plug-in the pending one is connected.
            if (mPrevious)
                mPending = mPrevious;
            Connect();
            break;
        default:
            NV_LOG_ASSERT("init", command <= RECONNECT, "unknown command ", static_cast<int>(command));
            break;
        }
    }
}

// Remembering the plug-in is what lets a later RECONNECT find it: with A connected, mPrevious
// becomes A and mCurrent null, and RECONNECT makes A pending again.
void HostStreamer::Disconnect()
{
    // With nothing connected the remembered plug-in stays.
    if (mCurrent)
        mPrevious = mCurrent;
    mCurrent = nullptr;
    FreeBusBuffers();
    mConnected = false;
}

// Drops the processor reference taken by queryInterface in Connect. Calling it again is harmless,
// as the pointer is null by then.
void HostStreamer::FreeBusBuffers()
{
    mData.Unprepare();
    mData.inputEvents = nullptr;
    if (mProcessor) {
        mProcessor->release();
        mProcessor = nullptr;
    }
}

bool HostStreamer::Connect()
{
    if (!mPending)
        return false;
    // A plug-in that is already connected is left as it is, so a changed rate or buffer size
    // reaches it only after a DISCONNECT.
    if (mPending == mCurrent && mConnected.load())
        return true;
    // FreeBusBuffers below gives up the member's reference to the old processor, yet that
    // processor must still be stopped afterwards. The extra reference keeps it alive until then,
    // and each exit from here on has to call release.
    Vst3Plugin* toDeactivate = mConnected.load() ? mCurrent : nullptr;
    IAudioProcessor* oldProcessor = toDeactivate ? mProcessor : nullptr;
    if (oldProcessor)
        oldProcessor->addRef();
    mCurrent = mPending;

    auto release = [&] {
        if (oldProcessor)
            oldProcessor->release();
    };
    IComponent* component = mCurrent->GetComponent();
    const double rate = mConnectRate.load();
    // Written as a negated comparison so that NaN is refused as well as 0, the value before
    // SetDeviceSetup has run.
    if (!component || !mCurrent->GetController() || !(rate > 0.0)) {
        release();
        return false;
    }
    NV_LOG("init", kLogDebug, "HOST Connecting\n\tsample rate: ", rate, "\n\tbuffer size: ", mConnectBufferSize.load());

    FreeBusBuffers();
    void* obj = nullptr;
    if (component->queryInterface(IAudioProcessor::iid, &obj) != kResultOk || !obj) {
        NV_LOG("init", kLogError, "HOST the component is no audio processor");
        release();
        return false;
    }
    mProcessor = static_cast<IAudioProcessor*>(obj);
    // The plug-in plays blocks of any length; a device whose blocks are longer
    // than the usual 4096 frames (a JACK period of 8192) gets records that
    // hold its blocks rather than silence.
    const int maxBlock = std::max(kMaxBlock, mConnectBufferSize.load());
    mData.Prepare(*component, maxBlock);
    mData.inputEvents = &mEvents;
    mEvents.clear();
    // The collector follows the device's rate from now on.
    mCollector.reset(rate);

    // maxBlock set here is also the limit the audio callback tests each block against, so it must
    // match the length given to Prepare.
    mProcessSetup = {kRealtime, kSample32, maxBlock, rate};
    if (mProcessor->setupProcessing(mProcessSetup) != kResultOk)
        NV_LOG("init", kLogError, "HOST the plug-in refused the processing set-up (", rate, " Hz, ", maxBlock,
               " frames): it stays silent at this rate");
    mConnected = true;

    bool partial = true;
    // The old plug-in is stopped before the new one starts, and is deactivated only if it agreed
    // to stop processing. A refusal changes nothing but the return value: the new one is started
    // all the same.
    if (toDeactivate) {
        if (oldProcessor && oldProcessor->setProcessing(false) == kResultOk) {
            if (IComponent* old = toDeactivate->GetComponent())
                old->setActive(false);
        } else {
            partial = false;
        }
    }
    release();
    // VST3 fixes this order: set up processing while inactive, then activate, then start
    // processing.
    if (component->setActive(true) != kResultOk)
        return false;
    const bool processing = mProcessor->setProcessing(true) == kResultOk;
    return partial && processing;
}

} // namespace Norvane::Standalone
