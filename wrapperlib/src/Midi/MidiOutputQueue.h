#pragma once
// Sends the messages of the MIDI output manager from a worker thread, so that
// the pause the hardware needs between two actions never holds the message
// thread. Batches go out in the order they were posted.
#include "Midi/MidiOutputPorts.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Norvane::WrapperLib {

// Logs the bytes (category "midi", debug) and sends them at once.
void SendMidiMessage(IMidiOutputPort& port, const juce::MidiMessage& message);

class MidiOutputQueue {
  public:
    // The pause after a batch that asks for one; the default sleeps 1 ms.
    using Pause = std::function<void()>;

    explicit MidiOutputQueue(Pause pause = Pause());
    // Sends what is still queued, then ends the worker.
    ~MidiOutputQueue();
    MidiOutputQueue(const MidiOutputQueue&) = delete;
    MidiOutputQueue& operator=(const MidiOutputQueue&) = delete;

    void Post(std::shared_ptr<IMidiOutputPort> port, std::vector<juce::MidiMessage> messages, bool pauseAfter);
    // Drops the batches still queued for that port (it is being closed).
    void Discard(const IMidiOutputPort* port);
    // Returns once every batch posted before the call has been sent.
    void WaitUntilIdle();

  private:
    struct Batch {
        std::shared_ptr<IMidiOutputPort> mPort;
        std::vector<juce::MidiMessage> mMessages;
        bool mPauseAfter = false;
    };

    void Run();

    Pause mPause;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<Batch> mBatches;
    bool mSending = false;
    bool mStop = false;
    std::thread mWorker; // started by the first Post
};

} // namespace Norvane::WrapperLib
