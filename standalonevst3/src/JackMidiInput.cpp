/*
 * Runs a JACK client whose MIDI input feeds a lock-free ring that the audio callback empties.
 * Open() registers the port and callbacks and then activates the client; from there Process()
 * fills the ring on JACK's thread. When the server ends, ServerGone() only raises an atomic flag,
 * and the next IsServerRunning() or Open() closes the dead client. The other members are plain
 * fields, so opening, closing and asking belong on one thread.
 */
#include "JackMidiInput.h"

#include "JackLibrary.h"
#include "Vst3Host.h"

#include "CLog.h"

namespace Norvane::Standalone {

namespace {

constexpr auto kLookInterval = std::chrono::seconds(1);

} // namespace

std::string JackMidiInput::ClientName()
{
    return std::string(Vst3Host::kDisplayName) + " MIDI";
}

JackMidiInput::~JackMidiInput()
{
    Close();
}

bool JackMidiInput::IsServerRunning()
{
    // A client whose server went must be closed before the test below, which would otherwise
    // report a running server.
    if (mClient && mServerGone.load())
        Close();
    if (mClient)
        return true;
    const auto now = std::chrono::steady_clock::now();
    // mLooked marks whether mLastLook holds a real time yet. A call 0.4 s after a look returns the
    // stored answer; one 1.2 s after it probes again.
    if (mLooked && now - mLastLook < kLookInterval)
        return mServerSeen;
    mLooked = true;
    mLastLook = now;
    const JackLibrary& jack = JackLibrary::Get();
    mServerSeen = false;
    if (!jack.IsComplete())
        return false;
    jack_status_t status{};
    // Opening a short-lived client is the test itself; JackNoStartServer keeps the question from
    // launching a server.
    if (jack_client_t* probe = jack.mClientOpen(ClientName().c_str(), JackNoStartServer, &status)) {
        jack.mClientClose(probe);
        mServerSeen = true;
    }
    return mServerSeen;
}

bool JackMidiInput::Open()
{
    if (mClient && mServerGone.load())
        Close();
    if (mClient)
        return true;
    const JackLibrary& jack = JackLibrary::Get();
    if (!jack.IsComplete()) {
        NV_LOG("init", kLogWarning, "HOST no JACK library: the JACK MIDI input cannot open");
        return false;
    }
    jack_status_t status{};
    jack_client_t* client = jack.mClientOpen(ClientName().c_str(), JackNoStartServer, &status);
    if (!client) {
        NV_LOG("init", kLogWarning, "HOST no JACK server runs: the JACK MIDI input cannot open");
        mServerSeen = false;
        return false;
    }
    jack_port_t* port = jack.mPortRegister(client, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // The process callback has to be set before activation, as JACK refuses it on an active
    // client.
    if (!port || jack.mSetProcessCallback(client, &JackMidiInput::Process, this) != 0) {
        NV_LOG("init", kLogError, "HOST the JACK MIDI input port could not be made");
        jack.mClientClose(client);
        return false;
    }
    jack.mOnShutdown(client, &JackMidiInput::ServerGone, this);
    // The process thread reads the port from the activation on.
    mPort = port;
    mClient = client;
    mServerGone = false;
    if (jack.mActivate(client) != 0) {
        NV_LOG("init", kLogError, "HOST the JACK MIDI input could not be activated");
        // Clearing both members makes IsOpen() false again and lets a later Open() start afresh.
        mClient = nullptr;
        mPort = nullptr;
        jack.mClientClose(client);
        return false;
    }
    mServerSeen = true;
    NV_LOG("init", kLogNotice, "HOST JACK MIDI input open: ", GetPortName());
    return true;
}

void JackMidiInput::Close()
{
    if (!mClient)
        return;
    const JackLibrary& jack = JackLibrary::Get();
    // Closing a client waits for its process callback to end; one whose
    // server went is only freed.
    if (!mServerGone.load())
        jack.mDeactivate(mClient);
    jack.mClientClose(mClient);
    mClient = nullptr;
    mPort = nullptr;
    NV_LOG("init", kLogNotice, "HOST JACK MIDI input closed");
}

// The name is asked of JACK because the server may have altered the client name to keep it unique.
std::string JackMidiInput::GetPortName() const
{
    if (!mClient || !mPort)
        return {};
    const char* name = JackLibrary::Get().mPortName(mPort);
    return name ? name : std::string();
}

int JackMidiInput::Process(jack_nframes_t frames, void* self)
{
    auto& input = *static_cast<JackMidiInput*>(self);
    const JackLibrary& jack = JackLibrary::Get();
    void* buffer = input.mPort ? jack.mPortGetBuffer(input.mPort, frames) : nullptr;
    if (!buffer)
        return 0;
    const uint32_t count = jack.mMidiGetEventCount(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        // The size limit matches mBytes: a three-byte note-on passes, while a six-byte message
        // would run past the array and is skipped.
        if (jack.mMidiEventGet(&event, buffer, i) != 0 || !event.buffer || event.size < 1 || event.size > 3)
            continue;
        Message message{};
        for (size_t k = 0; k < event.size; ++k)
            message.mBytes[k] = event.buffer[k];
        message.mSize = static_cast<uint8_t>(event.size);
        // push() does not wait or allocate, so a full ring loses the new message and keeps the
        // older ones. This is the ring's only producer, and Drain() must stay its only consumer.
        input.mRing.push(message);
    }
    return 0;
}

void JackMidiInput::ServerGone(void* self)
{
    // JACK's own thread: the client is dead; the message thread frees it at its next look.
    static_cast<JackMidiInput*>(self)->mServerGone = true;
}

} // namespace Norvane::Standalone
