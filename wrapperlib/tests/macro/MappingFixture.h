/*
 * Gives each test a mapping manager that has already loaded its product and instrument. SetUp
 * fills the descriptor tables first, then writes the mapping file, builds the parameter slots from
 * those tables, and last lets the manager load the mappings, which refer to both. The tables are
 * reached through Table() and not owned by the fixture, so they are reset before being filled.
 * Tests then work through the small helpers, which turn names into ids, set values and read back
 * bases and targets.
 */
#pragma once
// The product and one instrument with macros, single mappings and their
// mapping file, loaded into a mapping manager over the parameter manager double.
//
// Product (slot 0): Macro1 (mappings __Mapped__0-1, amounts MacroAmount1-2),
// Macro2 (__Mapped__2-3, amounts MacroAmount3-4), Knob1 (single, __HW_Mapped__0),
// Gain, LinkA and LinkB (single mappings inside slot 0), AnyKnob (single, mapped
// into slot 1 through a family of "any" slot).
// Instrument Pelloran (slots 1 and 2): Cutoff, Resonance, Drive, Attack.
#include "MacroTestSupport.h"

namespace MacroTest {

// The instrument's index, used both for Table() and for the proxy. It is not a slot number,
// although slot 2 exists too: slot 1 also holds instrument 2.
constexpr int32_t kPelloran = 2;

// A family name is the stem of the numbered mapping parameters in the tables: "Link" goes with
// Link0 and Link1, "AnyMap" with AnyMap0. Rename a family here and in both tables together.
inline const char* kFixtureMappingFile = R"(<?xml version="1.0"?>
<rootnode>
  <param name="__Mapped__" dest_slot="current" prefix_slot1="1:" prefix_slot2="2:">
    <instrument name="Pelloran"><dest name="Cutoff"/><dest name="Resonance"/></instrument>
  </param>
  <param name="__HW_Mapped__" dest_slot="current" default_mapping="0" prefix_slot1="1:" prefix_slot2="2:">
    <instrument name="Pelloran"><dest name="Drive"/><dest name="Attack" selectable="0"/></instrument>
  </param>
  <param name="Link" dest_slot="0" default_mapping="0"><dest name="Gain"/></param>
  <param name="AnyMap" dest_slot="any"><dest name="Attack"/></param>
</rootnode>
)";

inline void BuildProductTable()
{
    InstrumentParamDesc& product = Table(0);
    // The name and number give the first mapping and how many follow: Macro1 takes two from
    // __Mapped__0, so Macro2 has to begin at __Mapped__2.
    ParamDescriptor macro1 = Mappable("Macro1", "__Mapped__0", "MacroAmount1", 2);
    macro1.mDisplayName = "Macro 1";
    ParamDescriptor macro2 = Mappable("Macro2", "__Mapped__2", "MacroAmount3", 2);
    macro2.mDisplayName = "Macro 2";
    ParamDescriptor knob = Mappable("Knob1", "__HW_Mapped__0", "", 1);
    knob.mDisplayName = "Knob 1";
    product.AddDescriptor(macro1, false);
    product.AddDescriptor(macro2, false);
    product.AddDescriptor(knob, false);
    product.AddDescriptor(Host("Gain"), false);
    // Not assignable themselves: an assignment passes on to what they drive.
    ParamDescriptor linkA = Mappable("LinkA", "Link0", "", 1, 0);
    ParamDescriptor linkB = Mappable("LinkB", "Link1", "", 1, 0);
    linkA.mMapAssignable = linkB.mMapAssignable = false;
    product.AddDescriptor(linkA, false);
    product.AddDescriptor(linkB, false);
    product.AddDescriptor(Mappable("AnyKnob", "AnyMap0", "", 1, 1), false);

    AddMandatory(product);
    product.AddInternalDescriptor(Internal("MapAssignModeOn"));
    product.AddInternalDescriptor(Internal("MapControllerTab"));
    // Both lists have an off entry followed by one entry per macro, so entry n belongs to macro n.
    // A third macro needs a new entry in each.
    product.AddInternalDescriptor(Discrete("Macro Edited", {"None", "Macro 1", "Macro 2"}));
    product.AddInternalDescriptor(Discrete("MacroAssignIndex", {"Off", "1", "2"}));
    product.AddInternalDescriptor(Internal("CurrentMapAssignTargetParamId", -1.0f));
    for (int k = 1; k <= 3; ++k)
        product.AddInternalDescriptor(Internal("ControllerTabSelect" + std::to_string(k)));
    product.AddInternalDescriptor(MacroNameParam("MacroName1"));
    product.AddInternalDescriptor(MacroNameParam("MacroName2"));
    product.AddInternalDescriptor(MappingParam("Link0"));
    product.AddInternalDescriptor(MappingParam("Link1"));
    // Two macros with two mappings each make four. The instrument table repeats these names
    // because a macro can have destinations in the product as well as in a part.
    for (int k = 0; k < 4; ++k)
        product.AddInternalDescriptor(MappingParam("__Mapped__" + std::to_string(k)));
}

inline void BuildInstrumentTable()
{
    InstrumentParamDesc& instrument = Table(kPelloran);
    ParamDescriptor cutoff = Host("Cutoff");
    cutoff.mUnitText = "Hz";
    instrument.AddDescriptor(cutoff, false);
    instrument.AddDescriptor(Host("Resonance"), false);
    instrument.AddDescriptor(Host("Drive"), false);
    instrument.AddDescriptor(Host("Attack"), false);
    AddMandatory(instrument);
    for (int k = 0; k < 4; ++k)
        instrument.AddInternalDescriptor(MappingParam("__Mapped__" + std::to_string(k)));
    instrument.AddInternalDescriptor(MappingParam("__HW_Mapped__0"));
    // Amounts count from 1 but mappings from 0: MacroAmount1 goes with __Mapped__0, MacroAmount4
    // with __Mapped__3.
    for (int k = 1; k <= 4; ++k)
        instrument.AddInternalDescriptor(AmountParam("MacroAmount" + std::to_string(k)));
    instrument.AddInternalDescriptor(MappingParam("AnyMap0"));
}

class MappingFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        UseResources();
        ResetTables();
        BuildProductTable();
        BuildInstrumentTable();
        WriteMappingFile(kFixtureMappingFile);
        // The proxy has to know the instrument before BuildSlot(1), which is given only the slot
        // number.
        mProxy.SetInstrumentIndexForSlot(1, kPelloran);
        mParams.BuildSlot(0);
        mParams.BuildSlot(1);
        mParams.mMapping = &mMapping;
        mMapping.Init(&mPresets);
        mMapping.LoadMainMapping(0);
        mMapping.LoadSlotMapping(1, kPelloran);
    }
    void TearDown() override { mMapping.ReloadAllSlots(); }

    // Slot 2 holds the same instrument; the preset becomes a multi preset.
    void LoadSecondPart()
    {
        // Set before the load, so that the manager, which got the preset manager in Init, already
        // finds a multi preset when it maps slot 2.
        mPresets.mMulti = 1;
        mProxy.SetInstrumentIndexForSlot(2, kPelloran);
        mParams.BuildSlot(2);
        mMapping.LoadSlotMapping(2, kPelloran);
    }

    uint32_t Id(const std::string& name, uint32_t slot = 0) const { return mParams.Id(slot, name); }
    uint32_t Inst(const std::string& name, uint32_t slot = 1) const { return mParams.Id(slot, name); }
    // A failed ASSERT_TRUE leaves only this helper; the calling test records the failure and runs
    // on.
    void Set(uint32_t id, float value, int32_t origin = kOriginHost)
    {
        ASSERT_TRUE(mParams.SetParam(origin, id, ParamValue(value)));
    }
    float Value(uint32_t id) { return mParams.Float(id); }
    float Base(uint32_t id) const
    {
        for (const auto& entry : mMapping.GetBaseValues())
            if (entry.mId == static_cast<int32_t>(id))
                return entry.mBase;
        // Marks an id without a base entry, far from the values the tests expect.
        return -100.0f;
    }
    // The n-th destination of a mappable, counted from 0, or -1 when the manager reports none.
    int32_t Target(const std::string& mappable, int32_t n = 0)
    {
        int32_t destination = -1;
        return mMapping.GetMappableTarget(static_cast<int32_t>(Id(mappable)), destination, n) ? destination : -1;
    }

    // The order matters: mParams refers to mProxy and mMapping points to both, so mMapping is
    // built after them and destroyed before them.
    TableGuard mTables;
    LogCapture mLog;
    InstrumentParamDescProxy mProxy;
    ParamManagerDouble mParams{mProxy};
    PresetManagerDouble mPresets;
    ParamMappingMgr mMapping{&mParams, &mProxy};
};

} // namespace MacroTest
