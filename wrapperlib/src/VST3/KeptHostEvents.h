#pragma once
// The host's note events of the blocks that do not reach the engines (an
// engine, a state or a preset loading, the audio held by a control thread),
// kept and handed to the engines, in order, by the next block that reaches
// them, so that no note played during a load is lost, cut or left hanging:
//   - a note-on is kept until then and sounds at the start of that block;
//   - a note-off whose note-on is kept cancels it; one for a key that the
//     engines hold from before the keeping is kept as a release of that key,
//     which the next block hands on first (it precedes whatever else was kept
//     for the key);
//   - after a load, the keys still held that the engines were given before
//     it are struck again (a note-off, then a note-on at the key's velocity),
//     so the new preset sounds them and the old voices end.
// Data events of at most kDataBytes bytes (program changes) are kept with a
// copy of their bytes; longer ones and events that point to host text are
// not kept. Audio thread only; every buffer is a member, nothing allocates,
// locks or waits.
#include <pluginterfaces/vst/ivstevents.h>

#include <array>
#include <cstdint>

namespace Norvane::WrapperLib {

class KeptHostEvents : public Steinberg::Vst::IEventList {
  public:
    static constexpr int32_t kCapacity = 512;
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kPitches = 128;
    static constexpr uint32_t kDataBytes = 4;

    KeptHostEvents() = default;
    KeptHostEvents(const KeptHostEvents&) = delete;
    KeptHostEvents& operator=(const KeptHostEvents&) = delete;

    // A block whose events do not reach the engines: keeps them.
    void Keep(Steinberg::Vst::IEventList* events) noexcept;
    // A block that reaches the engines: the list they read, which is the
    // block's own list when nothing was kept and no key is to be struck again,
    // else this object (what was kept, at offset 0, then the block's own
    // events). restrike: a load happened since the engines last read events.
    Steinberg::Vst::IEventList* Release(Steinberg::Vst::IEventList* events, bool restrike) noexcept;
    // A list without events, for a block that runs the engines while notes are kept.
    Steinberg::Vst::IEventList* Empty() noexcept
    {
        mHost = nullptr;
        mOutCount = 0;
        return this;
    }
    // A list the engines read: the keys it pressed and released.
    void Delivered(Steinberg::Vst::IEventList* events) noexcept;

    bool HasKept() const noexcept { return mKeptCount > 0 || mReleaseCount > 0; }
    // Note-ons that found no room.
    uint32_t GetDropped() const noexcept { return mDropped; }
    // Velocity of a key the engines were last given as held; 0 when up.
    float GetHeldVelocity(int32_t channel, int32_t pitch) const noexcept;

    // IEventList: read-only.
    Steinberg::int32 PLUGIN_API getEventCount() override;
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by the processor, never by a reference count.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    struct Kept {
        Steinberg::Vst::Event mEvent;
        uint8_t mBytes[kDataBytes];
        bool mLive;
    };
    void KeepEvent(const Steinberg::Vst::Event& e) noexcept;
    static bool KeyOf(const Steinberg::Vst::Event& e, int32_t& channel, int32_t& pitch) noexcept;
    static bool IsNoteOn(const Steinberg::Vst::Event& e) noexcept;
    static bool IsNoteOff(const Steinberg::Vst::Event& e) noexcept;
    void AddOut(const Steinberg::Vst::Event& e) noexcept;

    std::array<Kept, kCapacity> mKept{};
    int32_t mKeptCount = 0;
    // Keys whose note-off came for a note the engines were already given.
    bool mRelease[kChannels][kPitches] = {};
    int32_t mReleaseCount = 0;
    float mHeld[kChannels][kPitches] = {};
    uint32_t mDropped = 0;
    // The list handed out: the kept events, then the block's own.
    static constexpr int32_t kOutCapacity = kCapacity + 2 * kChannels * kPitches;
    std::array<Steinberg::Vst::Event, kOutCapacity> mOut{};
    int32_t mOutCount = 0;
    Steinberg::Vst::IEventList* mHost = nullptr;
};

} // namespace Norvane::WrapperLib
