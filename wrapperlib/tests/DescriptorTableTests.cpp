/*
 * Checks the parameter tables, the slot-aware proxy over them, the processor list and the product
 * name tables. A table keeps VST and internal parameters in two lists and tells them apart by
 * kInternalParamBit in the id; the proxy adds 60000 per slot on top of that. The table array and
 * the processor list are singletons that outlive a test, so tests refill or restore what they
 * change. Failed lookups are often checked twice, by their neutral result and by the line that a
 * LogCapture created beforehand has seen.
 */
#include "CException.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Norvane::WrapperLib;

namespace {

// Leaves every field but the two names at its default, so mName alone tells a found descriptor
// from the empty-named one that a failed lookup returns.
ParamDescriptor Named(const std::string& name)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    return d;
}

// Fills the table of an instrument id with a few VST and internal parameters.
InstrumentParamDesc& FillTable(uint32_t id, int vst, int internal)
{
    // The result of GetTable is dereferenced unchecked, so id must be below kProductCount; beyond
    // that GetTable returns null.
    InstrumentParamDesc& table = *InstrumentParamDescArray::GetInstance().GetTable(id);
    // The table is shared by the whole process, so whatever an earlier test put there has to go
    // first. Assigning in place keeps the table's address, which other holders of the pointer rely
    // on.
    table = InstrumentParamDesc();
    for (int i = 0; i < vst; ++i)
        table.AddDescriptor(Named("v" + std::to_string(i)), false);
    for (int i = 0; i < internal; ++i)
        table.AddInternalDescriptor(Named("i" + std::to_string(i)));
    return table;
}

} // namespace

// Ids are list positions: "a" is VST parameter 0, and "b" is internal parameter 0 with id
// kInternalParamBit. A lookup out of range returns a usable placeholder descriptor and logs, with
// separate messages for the two lists.
TEST(InstrumentParamDesc, LookupsAndOutOfRange)
{
    PvTest::LogCapture log;
    InstrumentParamDesc table;
    table.AddDescriptor(Named("a"), false);
    table.AddInternalDescriptor(Named("b"));
    EXPECT_EQ(table.GetDescriptor(0).mName, "a");
    EXPECT_EQ(table.GetDescriptor(kInternalParamBit).mName, "b");
    int32_t id = 0;
    ASSERT_TRUE(table.FindParamId("b", id));
    EXPECT_EQ(static_cast<uint32_t>(id), kInternalParamBit);
    EXPECT_FALSE(table.FindParamId("c", id));

    // Internal index 1 is one past the single internal parameter. The placeholder has no name and
    // a default value of 0.5.
    const ParamDescriptor& missing = table.GetDescriptor(kInternalParamBit | 1u);
    EXPECT_TRUE(missing.mName.empty());
    EXPECT_EQ(missing.mData.GetFloat(), 0.5f);
    EXPECT_TRUE(log.Contains("out of range internal param idx "));
    EXPECT_TRUE(table.GetDescriptor(7).mName.empty());
    EXPECT_TRUE(log.Contains("out of range vst param id "));

    // All bits set means that no helper has been added yet; callers must test for it before doing
    // arithmetic with the index.
    EXPECT_EQ(table.GetFirstMIDICCHelperVstIndex(), 0xFFFFFFFFu);
    EXPECT_TRUE(log.Contains("First midi helper index is not initialized "));
    // The second argument marks a MIDI helper. "a" holds index 0, so h0 gets index 1, and adding
    // h1 at index 2 must not move the recorded first index.
    table.AddDescriptor(Named("h0"), true);
    table.AddDescriptor(Named("h1"), true);
    EXPECT_EQ(table.GetFirstMIDICCHelperVstIndex(), 1u);
}

// The name index views the descriptors' own names: it must find every name
// after the lists grew (short names live inside the moved descriptors), in a
// copy whose source is gone, and after a move; a name added again names the
// later parameter, whichever list it went to.
TEST(InstrumentParamDesc, NameIndexFollowsGrowthCopiesAndMoves)
{
    // Held in an optional so that the source can be destroyed mid-test while its copies live on.
    std::optional<InstrumentParamDesc> source(std::in_place);
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        source->AddDescriptor(Named("v" + std::to_string(i)), false);
        source->AddInternalDescriptor(Named("i" + std::to_string(i)));
    }
    // Both names already exist in the other list. "v7" now names internal parameter 300 and "i9"
    // names VST parameter 300, as each list held 300 entries before.
    source->AddInternalDescriptor(Named("v7"));
    source->AddDescriptor(Named("i9"), false);

    auto expectAll = [&](const InstrumentParamDesc& table) {
        // 602 descriptors were added, but the index has 600 names, because the two repeated names
        // replace entries instead of adding new ones.
        ASSERT_EQ(table.GetNameIndex().size(), static_cast<size_t>(2 * count));
        for (int i = 0; i < count; ++i) {
            int32_t id = -1;
            const std::string vst = "v" + std::to_string(i);
            ASSERT_TRUE(table.FindParamId(vst, id)) << vst;
            EXPECT_EQ(id, i == 7 ? static_cast<int32_t>(kInternalParamBit | count) : i);
            const std::string internal = "i" + std::to_string(i);
            ASSERT_TRUE(table.FindParamId(internal, id)) << internal;
            EXPECT_EQ(id, i == 9 ? count : static_cast<int32_t>(kInternalParamBit | static_cast<uint32_t>(i)));
        }
        // The reverse check: each indexed name must equal the name of the descriptor its id leads
        // to, which fails if a view still points at storage that has moved or been freed.
        for (const auto& [name, id] : table.GetNameIndex())
            EXPECT_EQ(name, table.GetDescriptor(static_cast<uint32_t>(id)).mName);
    };
    expectAll(*source);

    InstrumentParamDesc copy = *source;
    InstrumentParamDesc assigned;
    // Gives the target an entry of its own, so that the check further down can show that
    // assignment replaces the old index and does not merge into it.
    assigned.AddDescriptor(Named("gone"), false);
    assigned = *source;
    // Destroyed before the copies are examined; an index that still viewed the source's strings
    // would now be reading freed memory.
    source.reset();
    expectAll(copy);
    expectAll(assigned);
    int32_t id = -1;
    EXPECT_FALSE(assigned.FindParamId("gone", id));

    const InstrumentParamDesc moved = std::move(copy);
    expectAll(moved);
}

// Descriptors without mapping names or versioned lists hold no extras; a copy
// shares them until one side changes its own.
TEST(ParamDescriptor, ExtrasAreOptionalAndCopiedOnChange)
{
    ParamDescriptor plain;
    EXPECT_EQ(plain.mExtras, nullptr);
    EXPECT_TRUE(plain.MappingParamName().empty());
    EXPECT_TRUE(plain.AmountParamName().empty());
    EXPECT_TRUE(plain.VersionedItemLists().empty());

    ParamDescriptor mapped;
    mapped.EditExtras().mMappingParamName = "Map_1";
    mapped.EditExtras().mVersionedItemLists.push_back({"1", {"a", "b"}, {0, 1}});
    ParamDescriptor copy = mapped;
    // Comparing the pointers shows that copying a descriptor shares the extras block and does not
    // duplicate it.
    EXPECT_EQ(copy.mExtras, mapped.mExtras);
    // EditExtras gives the copy its own block before the write. The new block starts with the
    // shared content, so the versioned list is still there afterwards although only the mapping
    // name was changed.
    copy.EditExtras().mMappingParamName = "Map_2";
    EXPECT_EQ(mapped.MappingParamName(), "Map_1");
    EXPECT_EQ(copy.MappingParamName(), "Map_2");
    ASSERT_EQ(copy.VersionedItemLists().size(), 1u);
    EXPECT_EQ(copy.VersionedItemLists()[0].mTexts[1], "b");

    // DropEmptyExtras releases a block only if nothing is set in it: the cleared copy goes back to
    // null, while mapped keeps its block because it still has a name and a list.
    copy.EditExtras() = ParamDescriptorExtras();
    copy.DropEmptyExtras();
    EXPECT_EQ(copy.mExtras, nullptr);
    mapped.DropEmptyExtras();
    EXPECT_NE(mapped.mExtras, nullptr);
}

// Linking ties a named VST parameter to a controller number. The last argument makes the link
// strict, which turns a missing parameter into an exception, but only once the table has a version
// text.
TEST(InstrumentParamDesc, ControllerLinksAndBindings)
{
    PvTest::LogCapture log;
    InstrumentParamDesc table;
    table.AddDescriptor(Named("VST3_CtrlModWheel"), false);
    table.AddInternalDescriptor(Named("x"));
    table.LinkParamToSteinbergId("VST3_CtrlModWheel", 1, false);
    table.LinkParamToSteinbergId("VST3_CtrlBreath", 2, false); // absent, not strict: nothing
    // The link is stored apart from the descriptor, whose flags and MIDI assignability stay as
    // they were.
    EXPECT_EQ(table.GetDescriptor(0).mVstFlags, 0);
    EXPECT_FALSE(table.GetDescriptor(0).mMidiAssignable);
    int32_t index = -1;
    // The return value is a status, not the index: 0 means found, with the position written to
    // index, and 1 means that no parameter is linked to the controller.
    EXPECT_EQ(table.FindVstIndexForController(1, index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(table.FindVstIndexForController(5, index), 1);

    // Strict only with a generated version text.
    table.LinkParamToSteinbergId("VST3_CtrlBreath", 2, true);
    table.SetVersionText("1.0.0");
    try {
        // The plain name exists, yet the strict link still throws, because it also demands the
        // slot variants and OnlySlot1_ is the first one reported.
        table.LinkParamToSteinbergId("VST3_CtrlModWheel", 1, true);
        FAIL() << "slot variants are required";
    } catch (const Norvane::CException& e) {
        // Searching backwards from position 0 can only match at the start, so this tests the
        // beginning of the message and lets any text follow.
        EXPECT_EQ(std::string(e.what()).rfind("The parameter OnlySlot1_VST3_CtrlModWheel has not been found. All VST3 "
                                              "should be defined in Polyvault.",
                                              0),
                  0u)
            << e.what();
    }

    // Internal parameter 0 and VST parameter 0 are both bound to engine id 77. The reverse lookup
    // can give one answer only, and it is the VST parameter, bound last.
    EXPECT_TRUE(table.SetDescriptorPlugInsBinding(kInternalParamBit, 77));
    EXPECT_TRUE(table.SetDescriptorPlugInsBinding(0, 77));
    int32_t local = -1;
    ASSERT_TRUE(table.FindLocalIdFromEngineId(77, local));
    EXPECT_EQ(local, 0);
    // Index 3 is past the end of both one-entry lists. A refused binding must leave no trace, so
    // engine id 9 stays unknown to the reverse lookup.
    EXPECT_FALSE(table.SetDescriptorPlugInsBinding(3, 9));
    EXPECT_FALSE(table.SetDescriptorPlugInsBinding(kInternalParamBit | 3u, 9));
    EXPECT_FALSE(table.FindLocalIdFromEngineId(9, local));

    // Maps a normalized value onto a list of discrete values. With three items the indices run
    // from 0 to 2, so 0.5 lands on index 1 and gives 20. A single item is returned for any
    // position, and an empty list gives 0.
    ParamDescriptor list;
    list.mDiscreteProcessorValues = {10, 20, 30};
    EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(list, 0.0f), 10);
    EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(list, 0.5f), 20);
    EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(list, 1.0f), 30);
    list.mDiscreteProcessorValues = {4};
    EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(list, 0.9f), 4);
    list.mDiscreteProcessorValues.clear();
    EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(list, 0.9f), 0);
}

// Every product id has its table from the start; tables never move.
// Processors of several plug-in instances bind the same shared table at once
// (the host's scan instance and the real one): every binder writes the same
// engine ids, and the table ends as if one had bound it.
TEST(InstrumentParamDesc, ConcurrentBindersOfOneTableAgree)
{
    constexpr int kCount = 300;
    constexpr int kBinders = 4;
    InstrumentParamDesc table;
    for (int i = 0; i < kCount; ++i) {
        table.AddDescriptor(Named("v" + std::to_string(i)), false);
        table.AddInternalDescriptor(Named("i" + std::to_string(i)));
    }
    // Gives every parameter its own engine id, even for VST and odd for internal: VST 5 becomes 10
    // and internal 5 becomes 11. Without duplicates the reverse lookup has exactly one right
    // answer.
    auto engineIdOf = [](uint32_t localId) {
        return static_cast<int32_t>((localId & ~kInternalParamBit) * 2 + ((localId & kInternalParamBit) ? 1 : 0));
    };
    std::vector<std::thread> binders;
    for (int b = 0; b < kBinders; ++b) {
        binders.emplace_back([&table, &engineIdOf, b] {
            // Each binder walks the table from a different place, as instances
            // that started at different moments would.
            for (int n = 0; n < 2 * kCount; ++n) {
                // The four binders start at 0, 97, 194 and 291 and wrap at 600, so each visits
                // every parameter exactly once but in a shifted order.
                const int k = (n + b * 97) % (2 * kCount);
                // Positions 0 to 299 are VST parameters and 300 to 599 internal ones; 305, for
                // instance, is internal parameter 5.
                const uint32_t localId =
                    k < kCount ? static_cast<uint32_t>(k) : (static_cast<uint32_t>(k - kCount) | kInternalParamBit);
                EXPECT_TRUE(table.SetDescriptorPlugInsBinding(localId, engineIdOf(localId)));
                // All four threads register the same ids, so these two containers must keep one
                // entry per id and withstand concurrent inserts.
                if (k % 3 == 0)
                    table.AddStreamParameter(static_cast<int32_t>(localId));
                if (k % 5 == 0)
                    table.AddEngineListener(static_cast<int32_t>(localId));
            }
        });
    }
    // The checks below read the containers directly, which is sound only after every writer has
    // finished.
    for (auto& binder : binders)
        binder.join();

    EXPECT_EQ(table.GetVstParamCount(), static_cast<size_t>(kCount));
    EXPECT_EQ(table.GetInternalParamCount(), static_cast<size_t>(kCount));
    // Counts the multiples of 3 and of 5 from 0 to 599, rounded up: 602 / 3 gives 200 and 604 / 5
    // gives 120. Entries repeated per binder would make the sizes four times as large.
    EXPECT_EQ(table.mStreamParameters.size(), static_cast<size_t>((2 * kCount + 2) / 3));
    EXPECT_EQ(table.mEngineListeners.size(), static_cast<size_t>((2 * kCount + 4) / 5));
    for (int k = 0; k < 2 * kCount; ++k) {
        const uint32_t localId =
            k < kCount ? static_cast<uint32_t>(k) : (static_cast<uint32_t>(k - kCount) | kInternalParamBit);
        EXPECT_EQ(table.GetDescriptor(localId).mEngineParamId, engineIdOf(localId)) << k;
        int32_t found = -1;
        ASSERT_TRUE(table.FindLocalIdFromEngineId(engineIdOf(localId), found)) << k;
        EXPECT_EQ(static_cast<uint32_t>(found), localId) << k;
        EXPECT_EQ(table.mStreamParameters.count(static_cast<int32_t>(localId)), k % 3 == 0 ? 1u : 0u) << k;
        EXPECT_EQ(table.mEngineListeners.count(static_cast<int32_t>(localId)), k % 5 == 0 ? 1u : 0u) << k;
    }
}

// Code keeps raw pointers to tables, so the array has its full size at once and a table's address
// must not change when its contents grow.
TEST(InstrumentParamDescArray, SizedForEveryProductUpFront)
{
    InstrumentParamDescArray& array = InstrumentParamDescArray::GetInstance();
    EXPECT_EQ(array.GetCount(), static_cast<size_t>(kProductCount));
    const InstrumentParamDesc* first = array.GetTable(0);
    const InstrumentParamDesc* last = array.GetTable(kProductCount - 1);
    // 3000 parameters force the lists inside the last table to reallocate; the table objects
    // themselves must stay where they are.
    FillTable(kProductCount - 1, 3000, 10);
    EXPECT_EQ(array.GetTable(0), first);
    EXPECT_EQ(array.GetTable(kProductCount - 1), last);
    // One past the last product gives null. Get differs from GetTable in refusing id 0, and agrees
    // with it for an ordinary id such as 5.
    EXPECT_EQ(array.GetTable(kProductCount), nullptr);
    EXPECT_EQ(array.Get(0), nullptr);
    EXPECT_EQ(array.Get(5), array.GetTable(5));
    // Empties the table again, because later tests in the same process see the same array.
    FillTable(kProductCount - 1, 0, 0);
}

// A global id is slot * 60000 + index, with kInternalParamBit carried over unchanged. So 60000 is
// VST parameter 0 of slot 1, and 120005 with the bit set is internal parameter 5 of slot 2.
TEST(InstrumentParamDescProxy, GlobalIds)
{
    PvTest::LogCapture log;
    FillTable(31, 8, 8);
    FillTable(32, 8, 8);
    InstrumentParamDescProxy proxy;
    ASSERT_TRUE(proxy.SetInstrumentIndexForSlot(1, 31));
    ASSERT_TRUE(proxy.SetInstrumentIndexForSlot(2, 32));
    EXPECT_EQ(proxy.GetDescriptorFromId(60000).mName, "v0");
    EXPECT_EQ(proxy.GetDescriptorFromId((2 * 60000 + 5) | kInternalParamBit).mName, "i5");
    EXPECT_EQ(InstrumentParamDescProxy::MakeGlobalId(2, kInternalParamBit | 5u), (2u * 60000 + 5) | kInternalParamBit);

    uint32_t slot = 0;
    // 200000 / 60000 gives 3, which is not a valid slot. The call returns false but still writes
    // the computed slot.
    EXPECT_FALSE(proxy.GetSlotIdFromParamId(200000, slot));
    EXPECT_EQ(slot, 3u);
    // The internal bit must be masked off before the division, otherwise this id would not come
    // out as slot 2.
    EXPECT_TRUE(proxy.GetSlotIdFromParamId(120007 | kInternalParamBit, slot));
    EXPECT_EQ(slot, 2u);

    InstrumentParamDesc& table = proxy.GetInstrumentParamDesc(1);
    // The binding uses the table-local id, without a slot offset; GlobalIdFromEngineId then adds
    // the 60000 of slot 1.
    ASSERT_TRUE(table.SetDescriptorPlugInsBinding(kInternalParamBit | 7u, 1234));
    uint32_t global = 0;
    ASSERT_TRUE(proxy.GlobalIdFromEngineId(1, 1234, global));
    EXPECT_EQ(global, (60000u + 7) | kInternalParamBit);
    EXPECT_FALSE(proxy.GlobalIdFromEngineId(1, 999, global));

    // Helper parameters take up 2080 consecutive indices from the first one, so offset 2079 is the
    // last inside. MidiHelperIndex reaches it with 15 * 130 + 129 = 2079.
    EXPECT_TRUE(IsMidiHelperParam(100, 100 + 2079));
    EXPECT_FALSE(IsMidiHelperParam(100, 100 + 2080));
    EXPECT_FALSE(IsMidiHelperParam(100, 99));
    EXPECT_EQ(MidiHelperIndex(100, 15, 129), 100u + 2079);
    // Slot 0 adds no prefix, so its names stay as they are.
    EXPECT_EQ(proxy.SlotPrefixedName(1, "Gain"), "_Slot1_Gain");
    EXPECT_EQ(proxy.SlotPrefixedName(0, "Gain"), "Gain");
    EXPECT_TRUE(std::regex_search("_Slot2_ab12_Gain", proxy.GetSlotNamePattern()));
}

// Failed slot lookups log and answer neutrally; the logger keeps flushing.
TEST(InstrumentParamDescProxy, FailedSlotLookupsAreNeutral)
{
    PvTest::LogCapture log;
    FillTable(31, 2, 2);
    InstrumentParamDescProxy proxy;
    proxy.SetInstrumentIndexForSlot(1, 31);
    // An index of -1 leaves the slot valid but without a table, a different failure from a slot
    // that does not exist.
    proxy.SetInstrumentIndexForSlot(2, -1);

    // 180000 / 60000 is slot 3, beyond the last slot.
    EXPECT_TRUE(proxy.GetDescriptorFromId(180000).mName.empty());
    EXPECT_TRUE(log.Contains("out of range slot id "));
    EXPECT_EQ(proxy.GetVstParamCount(2), 0u);
    EXPECT_TRUE(proxy.GetDescriptorFromId(120000).mName.empty());
    EXPECT_TRUE(log.Contains("slot 2 is not mapped to an InstrumentParamDesc"));
    // Slot 1 has two VST parameters, at indices 0 and 1, so index 2 is the first one out of range.
    EXPECT_TRUE(proxy.GetDescriptorFromId(60000 + 2).mName.empty());
    EXPECT_TRUE(log.Contains("InstrumentParamDescProxy: out of range vst param index "));
    EXPECT_TRUE(proxy.IsInvalidIndex(1, 2, false));
    EXPECT_FALSE(proxy.IsInvalidIndex(1, 1, false));
    EXPECT_EQ(proxy.GetInternalParamCount(7), 0u);
    uint32_t global = 0;
    EXPECT_FALSE(proxy.GlobalIdFromEngineId(2, 1, global));
    EXPECT_FALSE(proxy.SetInstrumentIndexForSlot(3, 1));

    proxy.SetInstrumentIndexForSlot(1, 500); // no such instrument
    EXPECT_EQ(proxy.GetVstParamCount(1), 0u);
    EXPECT_TRUE(proxy.GetDescriptor(1, 0).mName.empty());

    // This accessor returns a reference and has no neutral answer to give, so it throws both for
    // the unmapped slot 2 and for the nonexistent slot 3.
    EXPECT_THROW(proxy.GetInstrumentParamDesc(2), std::out_of_range);
    EXPECT_THROW(proxy.GetInstrumentParamDesc(3), std::out_of_range);
    EXPECT_TRUE(CLog::GetInstance().IsFlushTaskRunning());
}

TEST(ProcessorDescriptors, ListAndLookups)
{
    PvTest::LogCapture log;
    ProcessorDescriptors& list = ProcessorDescriptors::GetInstance();
    // Takes a copy, not a reference, since Reset empties the list on the next line. The copy is
    // put back at the end so that other tests find the singleton unchanged.
    const auto saved = list.GetDescriptors();
    list.Reset();
    EXPECT_TRUE(list.AddDescriptor("./mixer.so", "Mixer", true));
    // A refused descriptor uses up no id: the next accepted one gets 1, right after the mixer's 0.
    EXPECT_FALSE(list.AddDescriptor("./x.so", "", false));
    EXPECT_TRUE(log.Contains("empty id or type of descriptor"));
    EXPECT_TRUE(list.AddDescriptor("Pelloran Zorv3/pelloranProcessor.so", "Pelloran", false));
    EXPECT_TRUE(list.AddDescriptor("Pelloran Zorv3/other.so", "Other", false));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.ToString(), "ProcessorDescriptor idx0 Type:./mixer.so Name:Mixer Id:0\n"
                               "ProcessorDescriptor idx1 Type:Pelloran Zorv3/pelloranProcessor.so Name:Pelloran Id:1\n"
                               "ProcessorDescriptor idx2 Type:Pelloran Zorv3/other.so Name:Other Id:2\n");
    // Two entries live in this folder, and the lookup by path returns the first one added.
    EXPECT_EQ(list.GetDescriptorByPath("Pelloran Zorv3").mProcessorId, 1);
    EXPECT_EQ(list.GetDescriptorByName("Other").mProcessorId, 2);
    EXPECT_EQ(list.GetDescriptorByName("None").mProcessorId, -1);
    EXPECT_FALSE(list.HasDescriptor("None"));
    // Valid ids here are 0 to 2. Both sides of that range give the descriptor whose id is -1,
    // which is also the answer for unknown names and paths.
    EXPECT_EQ(list.GetDescriptorById(-1).mProcessorId, -1);
    EXPECT_EQ(list.GetDescriptorById(3).mProcessorId, -1);
    EXPECT_TRUE(log.Contains("parameter not found"));
    EXPECT_EQ(list.GetDescriptorByPath("Tessaly").mProcessorId, -1);
    EXPECT_TRUE(log.Contains("The processor fullname has not been found in any libpath xml tags for Tessaly"));
    list.Reset(saved);
}

TEST(ProductTable, LabelsIdsAndParts)
{
    EXPECT_EQ(GetProductLabel(1), "Polyvault 3");
    EXPECT_EQ(GetProductLabel(2), "Pelloran Zorv3");
    EXPECT_EQ(GetProductLabel(8), "Quillon Zorv2");
    EXPECT_EQ(GetProductLabel(17), "Corvell Zorv");
    EXPECT_EQ(GetProductLabel(19), "Dummy Vst3");
    EXPECT_EQ(GetProductLabel(10), "Flintel Zorv");
    // Ids that stand for no product give empty text and do not fail.
    EXPECT_EQ(GetProductLabel(0), "");
    EXPECT_EQ(GetProductLabel(34), "");
    EXPECT_EQ(GetProductName(40), "");
    EXPECT_EQ(GetProductFolderName(27), "Ormond Dovetail Zorv");
    EXPECT_EQ(GetProductIdFromName("Vestrin"), 16);
    EXPECT_EQ(GetProductIdFromLabel("Vestrin Zorv2"), 28);
    EXPECT_EQ(GetProductIdFromLabel("Polyvault 3"), 1);
    EXPECT_EQ(GetProductIdFromLabel(""), 0);
    EXPECT_EQ(GetProductIdFromName(""), 0);
    EXPECT_EQ(GetHostProductId(), 1);
    EXPECT_EQ(GetProductCategoryName(4), "Multi");
    EXPECT_EQ(GetProductCategoryName(5), "");

    std::string prefix, label;
    GetMultiPartNames(0, 1, prefix, label);
    EXPECT_EQ(prefix, "");
    EXPECT_EQ(label, "");
    GetMultiPartNames(1, 7, prefix, label);
    EXPECT_EQ(prefix, "PROG1_");
    EXPECT_EQ(label, "Lower");
    // The prefix counts parts from zero while the label counts from one, so part 0 yields
    // "Voice0_" and "Voice 1".
    GetMultiPartNames(0, 26, prefix, label);
    EXPECT_EQ(prefix, "Voice0_");
    EXPECT_EQ(label, "Voice 1");
}

// The positions in these arrays are part of their contract, so inserting a name in the middle
// breaks this test.
TEST(ProductHeader, NameLists)
{
    EXPECT_STREQ(kReservedInternalNames[0], "__Mapped__0");
    EXPECT_STREQ(kReservedInternalNames[1], "__HW_Mapped__0");
    EXPECT_STREQ(kWellKnownInternalNames[12], "Mono");
    EXPECT_STREQ(kWellKnownInternalNames[10], "GUI Size");
    EXPECT_STREQ(kWellKnownInternalNames[2], "SlotChoice1");
    const std::string accepted = kAcceptedNameCharacters;
    EXPECT_EQ(accepted.size(), 74u);
    EXPECT_NE(accepted.find(' '), std::string::npos);
    EXPECT_NE(accepted.find('\''), std::string::npos);
    // Walks the refused characters up to the terminating zero; no character may be in both sets.
    for (const char* c = kRefusedNameCharacters; *c; ++c)
        EXPECT_EQ(accepted.find(*c), std::string::npos) << *c;
}
