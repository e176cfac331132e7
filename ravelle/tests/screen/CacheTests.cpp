// The modulation caches over the fake parameter layer: the slot ids for slots
// of 3 and 4 parameters, the signals of a slot's source and destination only
// while the cache emits (and never for ids outside its list), the active
// caches, the link of each slot parameter across the layers, the array
// expansion, and the creation errors.
#include "RavelleSkinFixture.h"

#include "UITestKit.h"

#include "actions/ViewLinked.h"

#include <tuple>

namespace {

using namespace Norvane::Test;

// Builds skins that hold only the shared modulation layers, so the caches are driven without a
// panel. Values are written through the fake builder, and the effect is read back from signals,
// slot queries or the links that copy a parameter to the other layer.
class CacheTest : public RavelleSkin {
  protected:
    // The returned pointer belongs to the builder's mModulations and must not be used once that is
    // replaced. A failed build is reported with its error text but does not stop the calling test.
    MultiModulationsCache* BuildLayers(const std::string& shared = Layers())
    {
        EXPECT_TRUE(Build(shared, "")) << mBuilder->GetErrorText();
        return mBuilder->mModulations.get();
    }
};

TEST_F(CacheTest, SlotIdsFollowTheSlotSize)
{
    // Layer one starts at id 100, so parameter p of slot s is 100 + s * size + p: the amount (p =
    // 2) of slot 2 is 108 with three parameters per slot and 110 with four.
    for (const bool quantize : {false, true}) {
        Reset(8, quantize ? 4 : 3);
        MultiModulationsCache* modulations = BuildLayers(Layers(8, quantize, 1));
        ASSERT_NE(modulations, nullptr);
        ModulationsCache& cache = *modulations->GetCaches().at(0);
        const size_t size = quantize ? 4 : 3;
        EXPECT_EQ(cache.GetSlotSize(), static_cast<int32_t>(size));
        EXPECT_EQ(cache.GetSlotCount(), 8);
        ASSERT_EQ(cache.GetBindings().size(), 8 * size);
        for (size_t i = 0; i < cache.GetBindings().size(); ++i)
            EXPECT_EQ(cache.GetBindings()[i].mParamId, kLayerOneFirst + i);
        EXPECT_EQ(cache.GetSlotParamId(2, ModulationsCache::kAmount), quantize ? 110u : 108u);
        // Offset 3 exists only in slots of four. With three, 100 + 6 + 3 = 109 would be the source
        // of slot 3, so the answer has to be kNoParamId.
        EXPECT_EQ(cache.GetSlotParamId(2, ModulationsCache::kQuantize), quantize ? 111u : UI::kNoParamId);
        EXPECT_EQ(cache.GetSlotParamId(8, ModulationsCache::kSource), UI::kNoParamId);
        // One link per slot parameter.
        EXPECT_EQ(modulations->GetLinks().size(), 8 * size);
    }
}

TEST_F(CacheTest, SlotChangesAreReportedOnlyWhileEmitting)
{
    MultiModulationsCache* modulations = BuildLayers();
    ModulationsCache& cache = *modulations->GetCaches().at(0);
    std::vector<std::string> heard;
    Connect<void(int)>(cache, "OneDestinationChanged", [&](int slot) { heard.push_back("dest " + std::to_string(slot)); });
    Connect<void(int)>(cache, "OneSourceChanged", [&](int slot) { heard.push_back("src " + std::to_string(slot)); });

    mBuilder->SetValue(1, Id(3, 2), 0.9f); // amount
    mBuilder->SetValue(1, Id(3, 3), 1.0f); // quantize
    EXPECT_TRUE(heard.empty());
    // Slot 3 has its source at 112 and its destination at 113; (113 - 100) / 4 = 3 is the slot
    // number reported.
    mBuilder->SetValue(1, Id(3, 1), ItemValue(2, kDestinations.size()));
    mBuilder->SetValue(1, Id(3, 0), ItemValue(1, kSources.size()));
    EXPECT_EQ(heard, (std::vector<std::string>{"dest 3", "src 3"}));

    // Ids the cache does not hold (before, after and far past its list) are ignored.
    heard.clear();
    // The cache holds 32 ids, 100 to 131, so these are 99, 132, 200 and -5: both direct neighbours
    // of the list, the start of layer two and a negative id.
    for (const int32_t id : {kLayerOneFirst - 1, kLayerOneFirst + 32, kLayerTwoFirst, -5})
        cache.UpdateViewFromModel(id);
    EXPECT_TRUE(heard.empty());

    cache.SetEmitting(false);
    mBuilder->SetValue(1, Id(3, 1), ItemValue(4, kDestinations.size()));
    EXPECT_TRUE(heard.empty());
}

TEST_F(CacheTest, SetActiveChoosesTheCachesThatTakePart)
{
    struct Case {
        int32_t mIndex, mValue;
        bool mActive0, mActive1;
    };
    // Each case gives a parameter index and its value. Value 1 at index 1 picks cache 1, 0 at
    // index 1 leaves cache 0 active, and -1 at index 0 leaves no cache active.
    for (const Case& c : {Case{1, 1, false, true}, Case{1, 0, true, false}, Case{0, -1, false, false}}) {
        Reset();
        MultiModulationsCache* modulations = BuildLayers();
        modulations->SetActive(c.mIndex, c.mValue);
        const std::vector<ModulationsCache*> caches = modulations->GetCaches();
        const std::string label = std::to_string(c.mIndex) + ", " + std::to_string(c.mValue);
        EXPECT_EQ(modulations->IsActive(0), c.mActive0) << label;
        EXPECT_EQ(modulations->IsActive(1), c.mActive1) << label;
        EXPECT_EQ(caches[0]->IsEmitting(), c.mActive0) << label;
        EXPECT_EQ(caches[1]->IsEmitting(), c.mActive1) << label;
        // In the last case neither flag is set and null is expected, so users of GetActiveCache
        // have to handle null.
        EXPECT_EQ(modulations->GetActiveCache(), c.mActive0 ? caches[0] : c.mActive1 ? caches[1] : nullptr) << label;
        for (const auto& link : modulations->GetLinks())
            EXPECT_EQ(link->IsParamIdxActive(c.mIndex), c.mValue > 0) << label;
    }
}

TEST_F(CacheTest, ASlotParameterFollowsAcrossTheLayers)
{
    BuildLayers();
    mBuilder->SetValue(1, Id(5, 2), 0.8f);
    EXPECT_FLOAT_EQ(Value(Id(5, 2, kLayerTwoFirst)), 0.8f);
    // Not while a preset loads: the layers keep what the preset holds.
    mBuilder->mPresets.mLoading = true;
    // The loading flag counts at the time of the write, long after the links were made: layer one
    // gets 0.3 while layer two stays at 0.8.
    mBuilder->SetValue(1, Id(5, 2), 0.3f);
    EXPECT_FLOAT_EQ(Value(Id(5, 2, kLayerTwoFirst)), 0.8f);
}

TEST_F(CacheTest, SlotUseCountsTheSourceOrTheDestination)
{
    MultiModulationsCache* modulations = BuildLayers();
    ModulationsCache& cache = *modulations->GetCaches().at(0);
    EXPECT_EQ(cache.FindFirstFreeSlot(), 0);
    // Index 0 is "none" for sources and destinations alike. One of the two is enough to make a
    // slot used, so a half-filled slot is not handed out again.
    SetSlot(0, 0, 3); // no source, a destination
    SetSlot(1, 2, 0); // a source, no destination
    EXPECT_TRUE(cache.IsSlotUsed(0));
    EXPECT_TRUE(cache.IsSlotUsed(1));
    EXPECT_FALSE(cache.IsSlotUsed(2));
    EXPECT_EQ(cache.GetDestinationIndex(0), 3);
    EXPECT_EQ(cache.GetSourceIndex(1), 2);
    EXPECT_EQ(cache.FindFirstFreeSlot(), 2);
    EXPECT_EQ(cache.GetDestinationCount(), static_cast<int32_t>(kDestinations.size()));

    // Writes go through an edit gesture, with notification (the links then copy them to layer two).
    mBuilder->mEdits.clear();
    // With six destinations, item 5 is stored as 5 / (6 - 1) = 1.0. Slot 1 had a source but no
    // destination, so resetting the source frees it, while slot 2 becomes used.
    cache.SetDestination(2, 5);
    cache.ResetSource(1);
    EXPECT_FLOAT_EQ(Value(Id(2, 1)), 1.0f);
    EXPECT_FLOAT_EQ(Value(Id(1, 0)), 0.0f);
    std::vector<FakeEdit> own;
    for (const FakeEdit& edit : mBuilder->mEdits)
        if (edit.mParamId < kLayerTwoFirst)
            own.push_back(edit);
    // Each of the two calls gives a begin, a set and an end, so the set values sit at positions 1
    // and 4. The linked copies on layer two were filtered out by id.
    ASSERT_EQ(own.size(), 6u);
    EXPECT_EQ(own[0].mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(own[1].mParamId, Id(2, 1));
    EXPECT_TRUE(own[1].mFlag);
    EXPECT_EQ(own[2].mKind, FakeEdit::kEndEdit);
    EXPECT_EQ(own[4].mParamId, Id(1, 0));
    EXPECT_EQ(cache.FindFirstFreeSlot(), 1);
}

TEST_F(CacheTest, AnArrayGivesOneCachePerItem)
{
    // FIRST_ID is replaced by 1 and then by 2, so "FIRST_ID00" reads as 100 for the first cache
    // and 200 for the second.
    const std::string shared = R"(<multimodulations title="mm"><array>
        <replace src="FIRST_ID" from="1" to="2"/>
        <modulations nb-slots="8" quantize="1" param="FIRST_ID00"/></array></multimodulations>)";
    // The constant's own value "0" shows in neither result: the range of the replace element
    // supplies the value for each item.
    mBuilder->GetContext().mConstants["FIRST_ID"] = "0";
    const bool built = Build(shared, "");
    ASSERT_TRUE(built) << mBuilder->GetErrorText();
    const std::vector<ModulationsCache*> caches = mBuilder->mModulations->GetCaches();
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(caches[0]->GetSlotParamId(0, 0), static_cast<uint32_t>(kLayerOneFirst));
    EXPECT_EQ(caches[1]->GetSlotParamId(0, 0), static_cast<uint32_t>(kLayerTwoFirst));
}

TEST_F(CacheTest, CreationErrorsNameTheirCause)
{
    // In the second case, the valid layer beside the array does not make up for an array that
    // holds only a replace element.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<multimodulations title=\"mm\"/>", "Node (modulations) required not defined"},
        {"<multimodulations title=\"mm\"><modulations nb-slots=\"8\" param=\"100\"/>"
         "<array><replace src=\"X\" from=\"0\" to=\"0\"/></array></multimodulations>",
         "Node (modulations) required not defined"},
        {"<multimodulations title=\"mm\"><modulations param=\"100\"/></multimodulations>",
         "Attribute (nb-slots) required not defined"},
        {"<multimodulations title=\"mm\"><modulations nb-slots=\"8\" quantize=\"yes\" param=\"100\"/>"
         "</multimodulations>",
         "Invalid argument for attribute quantize in node modulations: required 0 or 1 instead of : yes"},
    };
    for (const auto& [shared, message] : cases) {
        Reset();
        mBuilder->GetContext().mConstants["X"] = "0";
        EXPECT_FALSE(Build(shared, "")) << shared;
        EXPECT_NE(mBuilder->GetErrorText().find(message), std::string::npos) << mBuilder->GetErrorText();
    }

    // Layers of different slot counts.
    Reset();
    // The six-slot layer sits in a group inside the array, so the size check has to cover nested
    // layers too.
    EXPECT_FALSE(Build("<multimodulations title=\"mm\"><array><modulations nb-slots=\"8\" param=\"100\"/><group>"
                       "<modulations nb-slots=\"6\" param=\"200\"/></group></array></multimodulations>",
                       ""));
    EXPECT_NE(mBuilder->GetErrorText().find("All ModulationCache should have the same size"), std::string::npos)
        << mBuilder->GetErrorText();

    // Caches of different slot counts, slots without an amount, no cache at all.
    FakeControllerGenerator generator(*mBuilder);
    // Builds a cache without going through a skin. The ids run from 100 without gaps, and slots *
    // size of them give the wanted slot count.
    const auto cache = [&](int32_t slots, int32_t size) {
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < slots * size; ++i)
            ids.push_back(static_cast<uint32_t>(kLayerOneFirst + i));
        return std::make_unique<ModulationsCache>(&generator, ids, size);
    };
    // The vector is taken by value and moved on, so the caller's list is empty afterwards and each
    // case fills its own.
    const auto make = [&](std::vector<std::unique_ptr<ModulationsCache>> caches) {
        return ThrownMessage([&] { MultiModulationsCache("mm", &mBuilder->mPresets, &generator, std::move(caches)); });
    };
    std::vector<std::unique_ptr<ModulationsCache>> different;
    different.push_back(cache(8, 4));
    different.push_back(cache(6, 4));
    EXPECT_EQ(make(std::move(different)), "All ModulationCache should have the same size");
    std::vector<std::unique_ptr<ModulationsCache>> pairs;
    // Two parameters per slot leave no room for an amount. The single cache accepts that; the
    // refusal comes from MultiModulationsCache.
    pairs.push_back(cache(8, 2));
    EXPECT_EQ(make(std::move(pairs)), "Modulations parameters should be stored with src / dest / amount");
    // An empty list is refused as well, so a constructed object holds at least one cache.
    EXPECT_EQ(make({}), "One ModulationCache is mandatory");
}

} // namespace
