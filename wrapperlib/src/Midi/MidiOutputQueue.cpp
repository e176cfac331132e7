/*
 * Hands batches of MIDI messages to a single worker thread. Post appends under mMutex and Run
 * takes from the front, then sends and pauses with the mutex released. mSending marks the batch
 * that has left the deque but is not finished, so the queue is idle only when mBatches is empty
 * and mSending is false.
 */
#include "Midi/MidiOutputQueue.h"

#include "CLog.h"

#include <chrono>
#include <cstdio>

namespace Norvane::WrapperLib {

void SendMidiMessage(IMidiOutputPort& port, const juce::MidiMessage& message)
{
    CLog& log = CLog::GetInstance();
    if (log.IsLogged("midi", kLogDebug)) {
        std::string bytes;
        const uint8_t* data = message.getRawData();
        for (int i = 0; i < message.getRawDataSize(); ++i) {
            // Two hexadecimal digits, a blank and the terminator fill the four bytes exactly: 0x9f
            // becomes "9f ".
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%02x ", data[i]);
            bytes += hex;
        }
        log.LogAccepted("midi", kLogDebug, bytes);
    }
    port.SendMessageNow(message);
}

MidiOutputQueue::MidiOutputQueue(Pause pause) : mPause(std::move(pause))
{
    if (!mPause)
        mPause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
}

MidiOutputQueue::~MidiOutputQueue()
{
    {
        // The flag is set under the lock, otherwise the worker could test its wait condition, miss
        // the change and sleep through the wake-up.
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mWorker.joinable())
        mWorker.join();
}

void MidiOutputQueue::Post(std::shared_ptr<IMidiOutputPort> port, std::vector<juce::MidiMessage> messages,
                           bool pauseAfter)
{
    // An empty batch that asks for a pause is kept: it spaces what was posted before it from what
    // follows.
    if (port == nullptr || (messages.empty() && !pauseAfter))
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mBatches.push_back({std::move(port), std::move(messages), pauseAfter});
        // Testing and starting under the lock keeps two first posts from each starting a worker.
        if (!mWorker.joinable())
            mWorker = std::thread([this] { Run(); });
    }
    mWake.notify_one();
}

void MidiOutputQueue::Discard(const IMidiOutputPort* port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // This reaches only waiting batches. One the worker has already taken is still sent, and its
    // own reference keeps the port alive.
    std::erase_if(mBatches, [port](const Batch& batch) { return batch.mPort.get() == port; });
    if (mBatches.empty() && !mSending)
        mIdle.notify_all();
}

void MidiOutputQueue::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mBatches.empty() && !mSending; });
}

void MidiOutputQueue::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        // mStop ends the loop only once the deque is empty, so the join in the destructor waits
        // for the remaining batches.
        mWake.wait(lock, [this] { return mStop || !mBatches.empty(); });
        if (mBatches.empty()) {
            if (mStop)
                return;
            continue;
        }
        Batch batch = std::move(mBatches.front());
        mBatches.pop_front();
        mSending = true;
        lock.unlock();
        // An exception that left the thread function would end the process. Here it costs the rest
        // of this batch, and the worker goes on with the next.
        try {
            for (const juce::MidiMessage& message : batch.mMessages)
                SendMidiMessage(*batch.mPort, message);
            if (batch.mPauseAfter)
                mPause();
        } catch (const std::exception& e) {
            NV_LOG("midi", kLogError, "MIDI output failed: ", e.what());
        } catch (...) {
            NV_LOG("midi", kLogError, "MIDI output failed");
        }
        // The port is released here, off the lock, when this batch held its last reference.
        batch = Batch();
        lock.lock();
        mSending = false;
        if (mBatches.empty())
            mIdle.notify_all();
    }
}

} // namespace Norvane::WrapperLib
