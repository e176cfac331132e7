// Assignment of destinations (touch, name, selector lists), the assignment
// modes, the hardware slot buttons, labels and what start-up cannot place.
#include "MappingFixture.h"

using namespace MacroTest;

TEST_F(MappingFixture, TouchAssignWritesTheMappingParameter)
{
    // This parameter follows the current destination, so it shows what the interface would point
    // at after each step.
    const uint32_t shown = Id("CurrentMapAssignTargetParamId");
    // Macro-assign mode on mapping index 1 ("2"), then Macro 1 chosen for editing.
    Set(Id("MacroAssignIndex"), 1.0f, kOriginController);
    // The macro list has an empty first item, then Macro1 and Macro2, so 0.5 selects Macro1 and
    // 1.0 selects Macro2.
    Set(Id("Macro Edited"), 0.5f, kOriginController);
    EXPECT_TRUE(mMapping.IsMacroAssignModeOn());
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), static_cast<int32_t>(Id("Macro1")));
    // Resonance is the second destination of Macro1, matching mapping index 1.
    EXPECT_FLOAT_EQ(Value(shown), static_cast<float>(Inst("Resonance")));

    mMapping.AssignTouchedParam(static_cast<int32_t>(Inst("Attack")));
    // The mapping parameter keeps a small number, 3 for Attack, while Target answers with the full
    // id that Inst also gives.
    EXPECT_EQ(mParams.Int(Inst("__Mapped__1")), 3);
    EXPECT_EQ(Target("Macro1", 1), static_cast<int32_t>(Inst("Attack")));
    EXPECT_FLOAT_EQ(Value(shown), static_cast<float>(Inst("Attack")));

    // A parameter of another slot is refused; the touched parameter is still shown.
    mMapping.AssignTouchedParam(static_cast<int32_t>(Id("Gain")));
    EXPECT_TRUE(mLog.Contains("Cannot assign parameter 0 to parameter 3 on slot 1")) << mLog.All();
    // The refusal leaves the earlier assignment in place, so the mapping still holds Attack.
    EXPECT_EQ(mParams.Int(Inst("__Mapped__1")), 3);
    EXPECT_FLOAT_EQ(Value(shown), static_cast<float>(Id("Gain")));

    // Without a mapping index nothing happens at all.
    Set(Id("MacroAssignIndex"), 0.0f, kOriginController);
    // Counting all writes, not those to one parameter, also proves that the shown destination was
    // not touched.
    const size_t writes = mParams.mWrites.size();
    mMapping.AssignTouchedParam(static_cast<int32_t>(Inst("Drive")));
    EXPECT_EQ(mParams.mWrites.size(), writes);
}

TEST_F(MappingFixture, EditedMacroBeyondTheNormalisedRangeTakesTheNearerEnd)
{
    // The processor may send any finite value for the edited macro and the
    // mapping index: beyond 1 they are the last item, as 1 is.
    Set(Id("MacroAssignIndex"), 6e35f, kOriginController);
    // A float such as 6e35 does not fit an integer, and converting it would be undefined, so the
    // value has to be limited before an item is worked out from it.
    Set(Id("Macro Edited"), 6e35f, kOriginController);
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), static_cast<int32_t>(Id("Macro2")));
    // A normal value after the extreme one shows that the limit does not stick.
    Set(Id("Macro Edited"), 0.5f, kOriginController);
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), static_cast<int32_t>(Id("Macro1")));
    EXPECT_FLOAT_EQ(Value(Id("CurrentMapAssignTargetParamId")), static_cast<float>(Inst("Resonance")));
    // Macro1 was already chosen in the step before, and a value far below 0 leaves it the current
    // target.
    Set(Id("Macro Edited"), -6e35f, kOriginController);
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), static_cast<int32_t>(Id("Macro1")));
}

TEST_F(MappingFixture, MapAssignOfASingleMappingByTouch)
{
    // The mode is entered by name here, so Knob1 is at once the current target and its id goes
    // into kParamIdCurrentMidiLearn.
    EXPECT_EQ(mMapping.StartMapAssign("Knob1"), -1);
    EXPECT_TRUE(mMapping.IsMapAssignModeOn());
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), static_cast<int32_t>(Id("Knob1")));
    EXPECT_FLOAT_EQ(Value(kParamIdCurrentMidiLearn), static_cast<float>(Id("Knob1")));
    mMapping.AssignTouchedParam(static_cast<int32_t>(Inst("Drive")));
    EXPECT_EQ(mParams.Int(Inst("__HW_Mapped__0")), 2);
    // The title of the knob changes along with the assignment, without a separate call.
    EXPECT_EQ(mParams.mTitles[Id("Knob1")], "1:Drive");
    EXPECT_EQ(mMapping.GetAllTargetsOfMappable(Id("Knob1")), std::vector<uint32_t>{Inst("Drive")});
    // The lookups from mappable to target and from target to mappable have to agree after an
    // assignment.
    EXPECT_EQ(mMapping.GetAllMappablesAndAmountsForMapped(Inst("Drive")), std::vector<uint32_t>{Id("Knob1")});

    // A touched single mapping that already drives a plain parameter shows that one.
    EXPECT_EQ(mMapping.ResolveAssignTarget(static_cast<int32_t>(Id("Knob1")), -5), static_cast<int32_t>(Inst("Drive")));
    // One whose first destination is a macro cannot be assigned.
    ASSERT_TRUE(mMapping.SetMappingByName("LinkA", "Macro1", 0, 0));
    EXPECT_TRUE(mMapping.IsFirstTargetAMacro(static_cast<int32_t>(Id("LinkA"))));
    // The second argument, 7 here and -5 above, differs from the expected result, so an
    // implementation that merely passed it through would fail.
    EXPECT_EQ(mMapping.ResolveAssignTarget(static_cast<int32_t>(Id("LinkA")), 7), -1);
}

TEST_F(MappingFixture, AssignmentModesExcludeEachOther)
{
    const uint32_t mapAssign = Id("MapAssignModeOn");
    const uint32_t macroAssign = Id("MacroAssignIndex");
    Set(mapAssign, 1.0f, kOriginController);
    EXPECT_TRUE(mMapping.IsMapAssignModeOn());
    // Switching the mode on by its parameter selects no mappable, hence -1, unlike StartMapAssign
    // with a name.
    EXPECT_FLOAT_EQ(Value(kParamIdCurrentMidiLearn), -1.0f);

    Set(kParamIdMidiAssign, 1.0f, kOriginController);
    // Both the mode and the parameter behind it must go off; otherwise the interface would still
    // show map assignment as active.
    EXPECT_FALSE(mMapping.IsMapAssignModeOn());
    EXPECT_FLOAT_EQ(Value(mapAssign), 0.0f);

    Set(macroAssign, 0.5f, kOriginController);
    EXPECT_TRUE(mMapping.IsMacroAssignModeOn());
    EXPECT_FLOAT_EQ(Value(kParamIdMidiAssign), 0.0f);

    // Set to 1 beforehand so that the return to 0 on entering map assignment can be seen below.
    Set(Id("Macro Edited"), 1.0f, kOriginController);
    Set(mapAssign, 1.0f, kOriginController);
    EXPECT_TRUE(mMapping.IsMapAssignModeOn());
    EXPECT_FALSE(mMapping.IsMacroAssignModeOn());
    EXPECT_FLOAT_EQ(Value(Id("Macro Edited")), 0.0f);
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), -1);

    mMapping.SetEditedMacroIndex(2);
    EXPECT_FLOAT_EQ(Value(Id("Macro Edited")), 0.25f);
    EXPECT_EQ(mMapping.GetEditedMacroIndex(), 2);
}

TEST_F(MappingFixture, HardwareSlotButtonsSelectAPart)
{
    const uint32_t tab = Id("MapControllerTab");
    const uint32_t button1 = Id("ControllerTabSelect2");
    const uint32_t button2 = Id("ControllerTabSelect3");
    // A press just marks the button as held; the part is selected on release. The parameter ending
    // in 3 answers to index 2.
    Set(button2, 1.0f, kOriginController);
    EXPECT_TRUE(mMapping.IsSelectButtonHeld(2));
    Set(button2, 0.0f, kOriginController);
    EXPECT_FALSE(mMapping.IsSelectButtonHeld(2));
    EXPECT_EQ(mPresets.mBrowser.mSelectedParts, std::vector<int32_t>{2});
    // Part 2 becomes 2 * 0.33333334 on the tab parameter. The comparison is exact, so the mapping
    // must compute the value in the same way.
    EXPECT_EQ(mParams.LastWrite(tab)->mValue.GetFloat(), 2.0f * 0.33333334f);
    // The text comes from the browser double and is passed on to the display.
    EXPECT_EQ(mPresets.mDisplay.mTexts, std::vector<std::string>{"Part"});

    // Both part buttons together select nothing; the tab is only written again.
    Set(button1, 1.0f, kOriginController);
    Set(button2, 1.0f, kOriginController);
    Set(button1, 0.0f, kOriginController);
    // Read after the first release and while the other button is still down, so the last write can
    // be compared with the value the tab already had.
    const float current = Value(tab);
    Set(button2, 0.0f, kOriginController);
    // The single entry is the selection from the first press and release.
    EXPECT_EQ(mPresets.mBrowser.mSelectedParts.size(), 1u);
    EXPECT_FLOAT_EQ(mParams.LastWrite(tab)->mValue.GetFloat(), current);

    // A release without a press writes nothing.
    const size_t tabWrites = mParams.WritesTo(tab);
    Set(button1, 0.0f, kOriginController);
    EXPECT_EQ(mParams.WritesTo(tab), tabWrites);

    // A part edited while its button is held: the release selects nothing.
    Set(button1, 1.0f, kOriginController);
    // The flag lasts for one release: it suppresses the selection and is cleared by it.
    mMapping.SetPartEditedWhileHeld(true);
    Set(button1, 0.0f, kOriginController);
    EXPECT_EQ(mPresets.mBrowser.mSelectedParts.size(), 1u);
    EXPECT_FALSE(mMapping.IsPartEditedWhileHeld());

    // Refused while a mapping is assigned.
    Set(Id("MapAssignModeOn"), 1.0f, kOriginController);
    Set(button1, 1.0f, kOriginController);
    EXPECT_TRUE(mLog.Contains("Cannot process hw event to select slot : mapping in progress"));
    // The press was refused, so it must not count as held; a later release would otherwise select
    // a part.
    EXPECT_FALSE(mMapping.IsSelectButtonHeld(1));
}

TEST_F(MappingFixture, LabelsAndSelectableDestinations)
{
    // These labels live on the stack and the mapping is given their addresses, so they have to be
    // removed before the test returns.
    LabelDouble whole(-1, false);
    LabelDouble first(0, true);
    LabelDouble second(1, false);
    LabelDouble knob(-1, true);
    mMapping.AddComponentListener("Macro1", &whole);
    mMapping.AddComponentListener("Macro1", &first);
    mMapping.AddComponentListener("Macro1", &second);
    mMapping.AddComponentListener("Knob1", &knob);
    mMapping.AddComponentListener("Gain", &knob); // not a mappable: not kept
    // The texts are read after a preset change, which makes the mapping fill in the registered
    // labels.
    mPresets.ChangePreset();
    EXPECT_EQ(whole.mText, "Macro 1");
    EXPECT_EQ(first.mText, "1:Cutoff");
    EXPECT_EQ(second.mText, "Resonance");
    EXPECT_EQ(knob.mText, "-");

    ParamValue name;
    name.SetData("Bright", 6);
    ASSERT_TRUE(mParams.SetParam(kOriginController, Id("MacroName1"), name));
    // A new macro name reaches the label for the whole macro, while labels of its individual
    // mappings keep showing their destinations.
    EXPECT_EQ(whole.mText, "Bright");
    EXPECT_EQ(first.mText, "1:Cutoff");
    EXPECT_EQ(mParams.mTitles[Id("Macro1")], "Bright");

    using Choices = std::vector<ParamMappingMgr::Choice>;
    // Each choice pairs the plain name with the text to show. Cutoff and Resonance both carry
    // "1:", so the prefix does not number the mappings, and "-" at the end stands for no
    // destination.
    EXPECT_EQ(mMapping.GetSelectableDestinations("Macro1", true),
              (Choices{{"Cutoff", "1:Cutoff"}, {"Resonance", "1:Resonance"}, {"-", "-"}}));
    EXPECT_EQ(mMapping.GetSelectableDestinations("Knob1", false), (Choices{{"Drive", "Drive"}, {"-", "-"}}));
    EXPECT_TRUE(mMapping.GetSelectableDestinations("Gain", false).empty());
    // A destination chosen off the page is offered too once the slot is loaded again.
    ASSERT_TRUE(mMapping.SetMappingByName("Macro1", "Attack", 0, 1));
    mPresets.ChangePreset();
    EXPECT_EQ(first.mText, "1:Attack");
    EXPECT_EQ(mMapping.GetSelectableDestinations("Macro1", false),
              (Choices{{"Cutoff", "Cutoff"}, {"Resonance", "Resonance"}, {"Attack", "Attack"}, {"-", "-"}}));
    int32_t macro = 0;
    // The last two arguments are the mapping index and the slot of the destination: Drive is in
    // slot 1, while Knob1 below is a parameter of slot 0.
    ASSERT_TRUE(mMapping.SetMappingByName("Knob1", "Drive", 0, 1));
    ASSERT_TRUE(mMapping.SetMappingByName("LinkA", "Knob1", 0, 0));
    EXPECT_FALSE(mMapping.GetMacroIndex(static_cast<int32_t>(Id("LinkA")), macro));
    // Macros are counted from 1, so Macro2 gives 2. LinkA ends at Drive by way of Knob1, meets no
    // macro and gives false.
    ASSERT_TRUE(mMapping.GetMacroIndex(static_cast<int32_t>(Id("Macro2")), macro));
    EXPECT_EQ(macro, 2);

    mMapping.RemoveComponentListener("Macro1", &first);
    // Clearing the slot empties the text of a registered label, and the removed one keeps its last
    // text, which proves that it is no longer called.
    mMapping.ClearSlot(1);
    EXPECT_EQ(whole.mText, "");
    EXPECT_EQ(first.mText, "1:Attack");
    // Widgets leave before they go.
    mMapping.RemoveComponentListener("Macro1", &whole);
    mMapping.RemoveComponentListener("Macro1", &second);
    mMapping.RemoveComponentListener("Knob1", &knob);
}

// ---------------------------------------------------------------------------
// Start-up with what cannot be placed

namespace {

// Leaves Init to each test, so that the mapping file and the tables can be varied before the
// mapping reads them.
class MappingStartUp : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The order matters: logging and folders, then empty tables, then the two builders, and
        // finally BuildSlot, which can create parameters only from a filled table.
        UseResources();
        ResetTables();
        BuildProductTable();
        BuildInstrumentTable();
        mParams.BuildSlot(0);
        mParams.mMapping = &mMapping;
    }
    // One test also calls Terminate itself, so it has to bear being called twice.
    void TearDown() override { mMapping.Terminate(); }
    uint32_t Id(uint32_t slot, const std::string& name) const { return mParams.Id(slot, name); }

    // Members are built from top to bottom and destroyed in reverse: the guard saves the tables
    // first and restores them last, and the mapping goes before the manager and proxy it points
    // to.
    TableGuard mTables;
    LogCapture mLog;
    InstrumentParamDescProxy mProxy;
    ParamManagerDouble mParams{mProxy};
    PresetManagerDouble mPresets;
    ParamMappingMgr mMapping{&mParams, &mProxy};
};

} // namespace

TEST_F(MappingStartUp, MappablesWithoutFamilyAreLoggedAndLeftOut)
{
    WriteMappingFile("<rootnode><param name=\"__Mapped__\" dest_slot=\"current\">"
                     "<instrument name=\"Pelloran\"><dest name=\"Cutoff\"/></instrument></param></rootnode>");
    mMapping.Init(&mPresets);
    EXPECT_TRUE(mLog.Contains("Couldn't find parameter __HW_Mapped__ in the list of mapped parameters.")) << mLog.All();
    EXPECT_TRUE(mLog.Contains("Couldn't find parameter Link in the list of mapped parameters."));
    // What remains are the two macros of the "__Mapped__" family; the mappables of the two logged
    // families are left out.
    EXPECT_EQ(mMapping.GetMappables().size(), 2u);
    EXPECT_EQ(mMapping.GetMacros().size(), 2u);
    EXPECT_EQ(mMapping.GetMacroNameParams().size(), 2u);
    EXPECT_EQ(mPresets.mListeners.size(), 1u);
    EXPECT_TRUE(mParams.Listens(Id(0, "MapControllerTab"), &mMapping));
    mMapping.Terminate();
    EXPECT_TRUE(mPresets.mListeners.empty());
    EXPECT_FALSE(mParams.Listens(Id(0, "MapControllerTab"), &mMapping));
}

TEST_F(MappingStartUp, WithoutMappingFileNothingIsMapped)
{
    boost::system::error_code error;
    // The error_code form does not throw, so it makes no difference whether an earlier test left a
    // file behind.
    boost::filesystem::remove(MappingFilePath(), error);
    mMapping.Init(&mPresets);
    EXPECT_TRUE(mMapping.GetMappables().empty());
    const size_t writes = mParams.mWrites.size();
    // Loading a slot still succeeds when there is nothing to map, and it must write no parameter.
    EXPECT_TRUE(mMapping.LoadSlot(1, kPelloran));
    EXPECT_EQ(mParams.mWrites.size(), writes);
    EXPECT_FALSE(mParams.Listens(Id(0, "MapControllerTab"), &mMapping));
}

TEST_F(MappingStartUp, CountsOfMacrosNamesAndEditedItemsAreChecked)
{
    // A third macro: three macros, two name parameters, "Macro Edited" with two macros.
    Table(0).AddDescriptor(Mappable("Macro3", "__Mapped__4", "", 2), false);
    // SetUp built slot 0 before Macro3 was added, so it is built again to give the new macro a
    // parameter object.
    mParams.BuildSlot(0);
    WriteMappingFile(kFixtureMappingFile);
    mMapping.Init(&mPresets);
    EXPECT_TRUE(mLog.Contains("There is 3 macro parameters, but there is 2 parameters to give the name of these "
                              "macros. These numbers should be equal."))
        << mLog.All();
    EXPECT_EQ(mMapping.GetMacroNameParams().size(), 3u);
    // The list of names is as long as the list of macros, with -1 where a macro has no name
    // parameter, so one index serves both.
    EXPECT_EQ(mMapping.GetMacroNameParams()[2], -1);

    ASSERT_TRUE(mParams.SetParam(kOriginController, Id(0, "MacroAssignIndex"), ParamValue(0.5f)));
    // Setting the edited macro triggers the check of the list against the macros. The mismatch is
    // logged and the choice still goes through, with 0.5 giving Macro1.
    ASSERT_TRUE(mParams.SetParam(kOriginController, Id(0, "Macro Edited"), ParamValue(0.5f)));
    EXPECT_TRUE(mLog.Contains("The parameter Macro Edited has 2 macros, but there are actually 3 macro parameters "
                              "defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
                              "nb_mapping=\"X\", X > 1)"))
        << mLog.All();
    EXPECT_EQ(mMapping.GetCurrentAssignTarget(), static_cast<int32_t>(Id(0, "Macro1")));
}
