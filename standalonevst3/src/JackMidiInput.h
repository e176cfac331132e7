#pragma once
// A MIDI input on JACK, beside the system's MIDI inputs: a JACK client of the
// program's own ("Polyvault 3 MIDI") with one MIDI input port, "in", which
// other JACK clients (a keyboard's bridge, a sequencer) connect to, so that a
// machine with JACK and no ALSA sequencer can play the program. The settings
// panel lists it as "JACK MIDI In" while a JACK server runs; standalone.pref
// keeps it by that name, as it keeps the other inputs.
//
// Threads: the message thread opens, closes and asks; JACK's process thread
// only copies the port's messages of one to three bytes (system exclusive is
// left out) into a ring, dropping what does not fit; the audio callback takes
// them (Drain). Without the JACK library or a server nothing opens.
#include <boost/lockfree/spsc_queue.hpp>

#include <jack/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace Norvane::Standalone {

class JackMidiInput {
  public:
    static constexpr const char* kInputName = "JACK MIDI In";
    static constexpr const char* kPortName = "in";
    // The program's name and " MIDI".
    static std::string ClientName();

    JackMidiInput() = default;
    ~JackMidiInput();
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // A JACK server runs: true while the client is open, else the last look
    // (made at most once a second).
    bool IsServerRunning();
    // The client, its port, active. False, with a record, without a server.
    bool Open();
    void Close();
    // Open, and its server still there.
    bool IsOpen() const { return mClient != nullptr && !mServerGone.load(); }
    // "<client>:in" while open, else empty.
    std::string GetPortName() const;

    // The audio callback's side: each message that came since the last call, in order.
    template <typename Take> void Drain(Take&& take)
    {
        Message message;
        while (mRing.pop(message))
            take(message.mBytes, static_cast<int>(message.mSize));
    }

  private:
    struct Message {
        uint8_t mBytes[3];
        uint8_t mSize;
    };
    static int Process(jack_nframes_t frames, void* self);
    static void ServerGone(void* self);

    jack_client_t* mClient = nullptr;
    jack_port_t* mPort = nullptr;
    // Set by JACK's thread when the server went away under an open client.
    std::atomic<bool> mServerGone{false};
    boost::lockfree::spsc_queue<Message, boost::lockfree::capacity<1024>> mRing;
    bool mServerSeen = false;
    std::chrono::steady_clock::time_point mLastLook{};
    bool mLooked = false;
};

} // namespace Norvane::Standalone
