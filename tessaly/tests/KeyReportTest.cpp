// Key reports through the legacy adapter's outgoing queue: an all-notes-off
// over a long arpeggio reports more key-ups than the queue holds, and the
// queue keeps its bound.
#include "EngineFixture.h"

#include "ILegacyProcessor.h"

namespace {

using namespace TessalyTest;

// The overrides are bare stubs, since the test only needs the outgoing event list, which
// GetOutputMidiEvents inherits from the base class.
class Host : public Norvane::Legacy::ILegacyProcessor<2, 2, 44> {
  public:
    bool Setup(float*) override { return true; }
    bool GetParameter(uint32_t, float*) override { return false; }
    bool SetParameter(uint32_t, float) override { return false; }
    bool GetParameterInfo(uint32_t, Norvane::Processor::ParamInfo*) override { return false; }
    bool GetParameterInfoByIndex(uint32_t, uint32_t*, Norvane::Processor::ParamInfo*) override { return false; }
    uint32_t GetParameterCount() override { return 0; }
    void ProcessAudio(const float* const*, float* const*, int32_t, const Norvane::Processor::ProcessHeader*) override {}
    void StopSound() override {}
    void LoadDefaults() override {}
    void GetStateBlock(void** block, uint64_t* size) override
    {
        *block = nullptr;
        *size = 0;
    }
    void ApplyState() override {}
    void PlayNote(int32_t, int32_t, int32_t) override {}
    void PolyPressure(int32_t, int32_t) override {}
    void FormatParameterText(uint32_t) override {}
};

TEST(TessalyKeyReports, AllNotesOffOverALongArpeggioStaysWithinTheQueue)
{
    Engine a;
    auto host = std::make_unique<Host>();
    a.e->SetHostNotifier(host.get());
    a.Send(96, [](EngineCommand& c) {
        c.arpeggioOn = 1;
        c.arpeggioHold = 1;
        c.timeMs = 5.0f;
        c.arpeggioOctaves = 4;
        c.arpeggioRepeats = 1;
    });
    // A hundred keys over four octaves make up to 400 arpeggio notes, against the 128 reports read
    // back below. The blocks after keys 50 and 100 spread the key presses out.
    for (int32_t n = 21; n < 121; ++n) {
        a.On(n);
        if (n % 50 == 0)
            a.Block();
    }
    a.Block();
    Norvane::Processor::NorvaneMIDIPacket* list = nullptr;
    int32_t count = 0;
    // Collects the key-down reports first, so that the list checked below belongs to the
    // all-notes-off block.
    host->GetOutputMidiEvents(&list, &count);
    a.Off(-1);
    a.Block();
    ASSERT_TRUE(host->GetOutputMidiEvents(&list, &count));
    EXPECT_EQ(count, 128);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].mStatus, 0x80);
        // MIDI data bytes carry 7 bits. Key 120 raised by three octaves would be 156, so an
        // arpeggio note beyond the MIDI range would show here.
        EXPECT_LT(list[i].mData1, 128);
    }
    // The next block's reports start a fresh queue.
    a.On(60);
    a.Capture(30);
    ASSERT_TRUE(host->GetOutputMidiEvents(&list, &count));
    EXPECT_GE(count, 1);
    // The host is declared after the engine and so is destroyed before it; detaching it keeps the
    // engine from holding a dangling pointer.
    a.e->SetHostNotifier(nullptr);
}

} // namespace
