#pragma once
// One piece of a host block longer than an engine record holds: the frames
// [start, start + length) of the host's process data, seen as a block of its
// own. The first bus of each direction is cut to the piece's frames; the
// events and parameter points are those whose offsets fall in the piece,
// counted from its start; the transport stands at the piece's first frame.
// What lies before the host block goes with the first piece and what lies
// beyond it with the last, so the slots place them as they would in one
// block. A piece is a view of the host's data, made again for each piece
// without allocating; it is valid while the host's data is.
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <cstdint>

namespace Norvane::WrapperLib {

class HostBlockPiece {
  public:
    // Channels of a bus a piece carries; the slots read two.
    static constexpr int32_t kMaxChannels = 32;
    // Events of one piece; the slots take fewer per block.
    static constexpr int32_t kMaxEvents = 4096;

    HostBlockPiece() = default;
    HostBlockPiece(const HostBlockPiece&) = delete;
    HostBlockPiece& operator=(const HostBlockPiece&) = delete;

    // The piece of `host` from frame `start`, `length` frames long (both
    // within the host block).
    const Steinberg::Vst::ProcessData& Cut(const Steinberg::Vst::ProcessData& host, int32_t start,
                                           int32_t length) noexcept;

  private:
    // Offsets of the piece: [mStart, mEnd), widened to the block's far sides.
    struct Window {
        int32_t mStart = 0;
        int32_t mEnd = 0;
        bool mFirst = true;
        bool mLast = true;
        bool Holds(int32_t offset) const { return (mFirst || offset >= mStart) && (mLast || offset < mEnd); }
    };

    class Events : public Steinberg::Vst::IEventList {
      public:
        void Bind(Steinberg::Vst::IEventList* host, const Window& window) noexcept;
        Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
        Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

      private:
        Steinberg::Vst::IEventList* mHost = nullptr;
        Window mWindow;
        int32_t mCount = 0;
        int32_t mIndices[kMaxEvents] = {};
    };

    class Queue : public Steinberg::Vst::IParamValueQueue {
      public:
        void Bind(Steinberg::Vst::IParamValueQueue* host, const Window& window) noexcept;
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

      private:
        Steinberg::Vst::IParamValueQueue* mHost = nullptr;
        Window mWindow;
        int32_t mCount = 0;
        // Points come in the order of their offsets, as hosts give them: the
        // piece's points are then one run from mFirst on. Otherwise each is
        // looked for.
        bool mOrdered = true;
        int32_t mFirst = 0;
    };

    class Changes : public Steinberg::Vst::IParameterChanges {
      public:
        void Bind(Steinberg::Vst::IParameterChanges* host, const Window& window) noexcept;
        Steinberg::int32 PLUGIN_API getParameterCount() override;
        // The queue stays valid until kQueueViews further queues are asked
        // for: readers take one queue at a time.
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                      Steinberg::int32&) override
        {
            return nullptr;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

      private:
        static constexpr int32_t kQueueViews = 16;
        Steinberg::Vst::IParameterChanges* mHost = nullptr;
        Window mWindow;
        Queue mViews[kQueueViews];
        int32_t mNext = 0;
    };

    static void CutBus(const Steinberg::Vst::AudioBusBuffers& host, int32_t start, Steinberg::Vst::AudioBusBuffers& bus,
                       float** channels) noexcept;

    Steinberg::Vst::ProcessData mData;
    Steinberg::Vst::ProcessContext mContext{};
    Steinberg::Vst::AudioBusBuffers mOutputBus;
    Steinberg::Vst::AudioBusBuffers mInputBus;
    float* mOutputChannels[kMaxChannels] = {};
    float* mInputChannels[kMaxChannels] = {};
    Events mEvents;
    Changes mChanges;
};

} // namespace Norvane::WrapperLib
