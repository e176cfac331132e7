// The host events kept through a load, on their own: what the engines' next
// list holds, whatever the keeping had to refuse.
#include "HostBlock.h"
#include "VST3/KeptHostEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace WL = Norvane::WrapperLib;
namespace Vst = Steinberg::Vst;
using BridgeTests::EventList;

// One line per event: "on 60 0.5", "off 60", "data c0 05".
std::vector<std::string> Lines(Vst::IEventList& list)
{
    std::vector<std::string> lines;
    for (Steinberg::int32 i = 0; i < list.getEventCount(); ++i) {
        Vst::Event e{};
        EXPECT_EQ(list.getEvent(i, e), Steinberg::kResultOk);
        if (e.type == Vst::Event::kNoteOnEvent)
            lines.push_back("on " + std::to_string(e.noteOn.pitch) + " " +
                            std::to_string(e.noteOn.velocity).substr(0, 3));
        else if (e.type == Vst::Event::kNoteOffEvent)
            lines.push_back("off " + std::to_string(e.noteOff.pitch));
        else if (e.type == Vst::Event::kDataEvent) {
            std::string line = "data";
            char hex[4];
            for (uint32_t b = 0; b < e.data.size; ++b)
                std::snprintf(hex, sizeof(hex), " %02x", e.data.bytes[b]), line += hex;
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

TEST(KeptHostEvents, TheNextListHoldsReleasesStrikesAndWhatWasKeptInOrder)
{
    auto kept = std::make_unique<WL::KeptHostEvents>();
    EventList played;
    played.Add(EventList::NoteOn(50, 0.5f, 7));
    played.Add(EventList::NoteOn(52, 0.25f));
    played.Add(EventList::NoteOn(55, 0.25f));
    EXPECT_EQ(kept->Release(&played, false), &played) << "nothing kept: the host's own list";
    kept->Delivered(&played);

    EventList during;
    uint8_t program[2] = {0xC0, 0x05};
    uint8_t sysex[8] = {0xF0, 1, 2, 3, 4, 5, 6, 0xF7};
    during.Add(EventList::NoteOff(52, 0.0f, 30));            // began before: a release, first
    during.Add(EventList::NoteOn(55, 0.5f));                 // struck again, then released:
    during.Add(EventList::NoteOff(55));                      // the held key still ends
    during.Add(EventList::NoteOn(60, 0.75f, 100));           // kept at offset 0
    during.Add(EventList::Data(program, 2, 5, 0));           // its bytes copied
    during.Add(EventList::Data(sysex, sizeof(sysex), 9, 0)); // too long to keep
    during.Add(EventList::NoteOn(62, 0.5f, 200));
    during.Add(EventList::NoteOn(62, 0.0f, 300)); // velocity 0 cancels its note-on
    kept->Keep(&during);
    // The host's block is over: its list and bytes are gone.
    during.Clear();
    program[1] = 0x7F;
    EXPECT_TRUE(kept->HasKept());

    EventList next;
    next.Add(EventList::NoteOn(64, 0.5f, 40));
    Vst::IEventList* list = kept->Release(&next, true);
    ASSERT_EQ(list, kept.get());
    const std::vector<std::string> expected = {"off 50",    "on 50 0.5",  "off 52",   "off 55",
                                               "on 60 0.7", "data c0 05", "on 64 0.5"};
    EXPECT_EQ(Lines(*list), expected);
    // The kept events start the block; the block's own keep their offsets.
    Vst::Event e{};
    ASSERT_EQ(list->getEvent(4, e), Steinberg::kResultOk);
    EXPECT_EQ(e.sampleOffset, 0);
    ASSERT_EQ(list->getEvent(6, e), Steinberg::kResultOk);
    EXPECT_EQ(e.sampleOffset, 40);
    kept->Delivered(list);
    EXPECT_FALSE(kept->HasKept());
    EXPECT_EQ(kept->GetHeldVelocity(0, 52), 0.0f);
    EXPECT_EQ(kept->GetHeldVelocity(0, 60), 0.75f);
    EXPECT_EQ(kept->Release(&next, false), &next);
}

// More notes than the keeping holds: the rest are refused and counted, and
// every note-off still comes through, so no key is left sounding.
TEST(KeptHostEvents, AFullKeepingStillReleasesEveryKey)
{
    auto kept = std::make_unique<WL::KeptHostEvents>();
    EventList held;
    held.Add(EventList::NoteOn(10, 1.0f));
    kept->Delivered(&held);
    EventList during;
    for (int32_t i = 0; i < WL::KeptHostEvents::kCapacity + 5; ++i)
        during.Add(EventList::NoteOn(static_cast<int16_t>(20 + i % 50), 0.5f));
    during.Add(EventList::NoteOff(10));
    kept->Keep(&during);
    EXPECT_EQ(kept->GetDropped(), 5u);
    EventList empty;
    Vst::IEventList* list = kept->Release(&empty, false);
    const std::vector<std::string> lines = Lines(*list);
    ASSERT_EQ(lines.size(), static_cast<size_t>(WL::KeptHostEvents::kCapacity) + 1);
    EXPECT_EQ(lines.front(), "off 10");
}
