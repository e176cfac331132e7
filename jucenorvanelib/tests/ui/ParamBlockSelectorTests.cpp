// The parameter block selector built from skins over the fake parameter
// layer: one block range and several, component and action targets, the
// children of a container with their exclusions, max-block, the signal after
// the re-binding, and the element's checks with their messages.
#include "SkinTestKit.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/UIBuilder.h"
#include "actions/ParamBlockSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// This id lies outside the envelope ids 200 to 243 and the oscillator ids 500 to 508, so no block
// shift in these tests can land on the selector's own parameter.
constexpr int32_t kSelector = 900;

std::string Label(const std::string& title, const std::string& param)
{
    return "<param-label title=\"" + title + "\" x=\"0\" y=\"0\" w=\"60\" h=\"20\" param=\"" + param +
           "\" min-val=\"0\" max-val=\"100\"/>";
}

// The tests share this skin and vary the selector element and the constants. Bindings start at 203
// for Decay, 205 for Sustain, 207 for Release, 501 for Osc, and 201 and 502 for Link. Stray is
// bound to 215, in the second envelope. Release sits two containers deep, in Inner within Box,
// which the exclusion test needs.
std::string Skin(const std::string& selector, const std::string& constants = "")
{
    return "<rootnode><constants>" + constants + "</constants><components x=\"0\" y=\"0\" w=\"300\" h=\"200\">" +
           Label("Decay", "ENV_1_DECAY") + Label("Stray", "ENV_2_DECAY") + Label("Osc", "OSC_1_B") +
           "<smartcomponent title=\"Box\" x=\"0\" y=\"40\" w=\"300\" h=\"100\">" + Label("Sustain", "ENV_1_SUSTAIN") +
           "<smartcomponent title=\"Inner\" x=\"0\" y=\"40\" w=\"300\" h=\"50\">" + Label("Release", "ENV_1_RELEASE") +
           "</smartcomponent></smartcomponent></components><actions>"
           "<view_linked title=\"Link\" mode=\"notified\"><multiple_params param=\"ENV_1_ATTACK_CURVE\"/>"
           "<multiple_params param=\"OSC_1_C\"/></view_linked>" +
           selector + "</actions></rootnode>";
}

class BlockSelectorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Four envelopes of 12 parameters from 200, three oscillators of 3 from 500.
        const char* envParams[] = {"ATTACK", "ATTACK_CURVE", "X", "DECAY", "Y", "SUSTAIN", "Z", "RELEASE"};
        // Ids advance by 12 per envelope while eight names are registered, so 208 to 211 stay
        // unused. The block size must therefore come from the distance between two blocks, 212 -
        // 200 = 12, and not from a count of parameters.
        for (int32_t env = 0; env < 4; ++env)
            for (int32_t i = 0; i < 8; ++i)
                mBuilder.AddContinuous(200 + env * 12 + i, "ENV_" + std::to_string(env + 1) + "_" + envParams[i],
                                       0.1f * i + 0.01f * env);
        for (int32_t osc = 0; osc < 3; ++osc)
            for (int32_t i = 0; i < 3; ++i)
                mBuilder.AddContinuous(500 + osc * 3 + i, "OSC_" + std::to_string(osc + 1) + "_" + "ABC"[i], 0.0f);
        mBuilder.AddDiscrete(kSelector, "EnvSelect", {"1", "2", "3", "4"}, 0.0f);
        // Serves the block size check: BIG_1_P and BIG_2_P are 3000000 ids apart, and 1000 blocks
        // of that size would span 3000000000 ids, more than an int32_t can hold.
        mBuilder.AddDiscrete(901, "BigSelect", std::vector<std::string>(1000, "b"), 0.0f);
        mBuilder.AddContinuous(10, "BIG_1_P");
        mBuilder.AddContinuous(3000010, "BIG_2_P");
    }

    // The selector element must carry the title "Sel", since it is looked up by that name. ASSERT
    // macros can't be used in a function that returns a value, so a missing selector throws, which
    // GoogleTest reports as a failure.
    ParamBlockSelector& Build(const std::string& selector)
    {
        EXPECT_TRUE(mBuilder.BuildUI(mFolder.Write("main_gui.xml", Skin(selector)), "", false))
            << mBuilder.GetErrorText();
        auto* built = dynamic_cast<ParamBlockSelector*>(mBuilder.FindAction("Sel"));
        if (!built)
            throw std::runtime_error("no selector: " + mBuilder.GetErrorText());
        TypedEntry entry;
        EXPECT_TRUE(built->GetSignal("BlockUpdated", entry));
        EXPECT_EQ(entry.mType, e_void_void);
        // The callback stores the id Decay is bound to at the moment of the signal, so a signal
        // sent before the re-binding would leave the old id in mSignalled.
        mConnection =
            boost::any_cast<Signal<void()>*>(entry.mContent)->connect([this] { mSignalled.push_back(Id("Decay")); });
        return *built;
    }
    // A separate builder receives the same parameters under the same ids, so a refused skin leaves
    // nothing behind in mBuilder or in the next case.
    std::string BuildError(const std::string& selector, const std::string& constants = "")
    {
        SkinTestBuilder builder;
        for (const auto& [id, parameter] : mBuilder.mParameters)
            builder.mParameters[id] = parameter;
        EXPECT_FALSE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(selector, constants)), "", false));
        return builder.GetErrorText();
    }
    // The cast result is dereferenced at once, so the name must belong to an existing component
    // that is an IViewControlled. A plain container such as Box doesn't qualify.
    IViewControlled& View(const char* name) { return *dynamic_cast<IViewControlled*>(mBuilder.FindComponent(name)); }
    int32_t Id(const char* name, int32_t binding = 0)
    {
        return static_cast<int32_t>(View(name).GetBindings().at(static_cast<size_t>(binding)).mParamId);
    }
    // Aims at the middle of the block's quarter of the range, away from the borders where rounding
    // could pick a neighbour: block 1 gives 1.5 / 4 = 0.375.
    void Select(int32_t block) { mBuilder.SetValue(2, kSelector, (static_cast<float>(block) + 0.5f) / 4.0f); }

    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
    // Declared after mBuilder and so destroyed before it, because the callback looks Decay up in
    // the builder.
    boost::signals2::scoped_connection mConnection;
    std::vector<int32_t> mSignalled;
};

// BLOCK_IDX stands for the block number. With 1 and 2 the name becomes ENV_1_ATTACK and
// ENV_2_ATTACK, whose ids 200 and 212 give the start and the size of the range.
const std::string kOneRange = R"(<param_block_selector title="Sel" param="EnvSelect"
    block-start-param="ENV_BLOCK_IDX_ATTACK"><smartcomponent title="Decay"/></param_block_selector>)";

TEST_F(BlockSelectorTest, OneRangeMovesEveryBindingByWholeBlocks)
{
    ParamBlockSelector& selector = Build(kOneRange);
    ASSERT_EQ(selector.GetBlockRanges().size(), 1u);
    EXPECT_EQ(selector.GetBlockRanges()[0].mFirst, 200);
    EXPECT_EQ(selector.GetBlockRanges()[0].mSize, 12);
    EXPECT_EQ(Id("Decay"), 203);

    // Going from block 1 straight to 2 shows that the shift is taken from the first block: 203 + 2
    // * 12 = 227, while adding it to the current 215 would give 239.
    for (const auto& [block, id] : std::vector<std::pair<int32_t, int32_t>>{{1, 215}, {2, 227}, {0, 203}}) {
        Select(block);
        EXPECT_EQ(Id("Decay"), id) << "block " << block;
        EXPECT_EQ(selector.GetCurrentBlock(), block);
        // The label shows the value of its new parameter.
        EXPECT_EQ(View("Decay").GetParameterController(id).GetId(), id);
    }
    // One signal per change, each after the re-binding.
    EXPECT_EQ(mSignalled, (std::vector<int32_t>{215, 227, 203}));
    Select(0);
    EXPECT_EQ(mSignalled.size(), 3u) << "the same block changes nothing";
    // Stray holds 215, the id Decay took for block 1, yet it doesn't move: a binding inside the
    // range is not enough, the view must be listed.
    EXPECT_EQ(Id("Stray"), 215) << "not a target";
}

TEST_F(BlockSelectorTest, SeveralRangesMoveEachBindingByItsOwnBlockSize)
{
    // Two ranges are given by repeating one attribute, so the XML reader has to keep duplicates.
    Build(R"(<param_block_selector title="Sel" param="EnvSelect" block-start-param="ENV_BLOCK_IDX_ATTACK"
        block-start-param="OSC_BLOCK_IDX_A"><smartcomponent title="Decay"/><smartcomponent title="Osc"/>
        <action title="Link"/></param_block_selector>)");
    auto& link = *dynamic_cast<IViewControlled*>(mBuilder.FindAction("Link"));
    // Block 1 adds 12 to a binding in the envelope range and 3 to one in the oscillator range,
    // even within one action: Link goes from 201 to 213 and from 502 to 505.
    Select(1);
    EXPECT_EQ(Id("Decay"), 215);
    EXPECT_EQ(Id("Osc"), 504);
    EXPECT_EQ(link.GetBindings()[0].mParamId, 213u);
    EXPECT_EQ(link.GetBindings()[1].mParamId, 505u);
    // 502 + 2 * 3 = 508 is the last oscillator parameter, so the selector's fourth value would
    // have no oscillator to move to.
    Select(2);
    EXPECT_EQ(link.GetBindings()[1].mParamId, 508u);
    EXPECT_EQ(mSignalled.size(), 2u);
}

TEST_F(BlockSelectorTest, MaxBlockIgnoresTheBlocksFromItOn)
{
    ParamBlockSelector& selector = Build(R"(<param_block_selector title="Sel" param="EnvSelect" max-block="3"
        block-start-param="ENV_BLOCK_IDX_ATTACK"><smartcomponent title="Decay"/></param_block_selector>)");
    Select(2);
    EXPECT_EQ(Id("Decay"), 227);
    // With max-block at 3, blocks 0 to 2 are followed. Block 3 keeps the binding and the current
    // block as they were and sends no signal.
    Select(3);
    EXPECT_EQ(Id("Decay"), 227);
    EXPECT_EQ(selector.GetCurrentBlock(), 2);
    EXPECT_EQ(mSignalled.size(), 1u);
}

TEST_F(BlockSelectorTest, ChildrenOfAContainerExceptTheExcludedSubtree)
{
    ParamBlockSelector& selector = Build(R"(<param_block_selector title="Sel" param="EnvSelect"
        block-start-param="ENV_BLOCK_IDX_ATTACK"><smartcomponent title="Box" include-children="1" exclude="Inner"/>
        </param_block_selector>)");
    // Sustain is the one target left, as Inner is excluded together with its content.
    EXPECT_EQ(selector.GetTargetCount(), 1u);
    Select(3);
    EXPECT_EQ(Id("Sustain"), 241);
    EXPECT_EQ(Id("Release"), 207) << "excluded with its container";
}

TEST_F(BlockSelectorTest, ADeletedTargetIsSkipped)
{
    Build(R"(<param_block_selector title="Sel" param="EnvSelect" block-start-param="ENV_BLOCK_IDX_ATTACK">
        <smartcomponent title="Decay"/><smartcomponent title="Box" include-children="1"/></param_block_selector>)");
    // The callback reads Decay, which the next line deletes, so it must not run again.
    mConnection.disconnect();
    delete mBuilder.FindComponent("Decay");
    // The change has to pass over the deleted target and still reach the others. Inner is not
    // excluded here, so Release moves too, from 207 to 219.
    Select(1);
    EXPECT_EQ(Id("Sustain"), 217);
    EXPECT_EQ(Id("Release"), 219);
}

TEST_F(BlockSelectorTest, TheElementIsChecked)
{
    // A target has to start in the first block of a range. The 215 of Stray is past 200 to 211 and
    // outside 500 to 502, so the message lists both ranges.
    const std::string badTarget =
        "ParamBlockSelector 'Sel': Bad parameter in target \"Stray\":\n"
        "  Got param ENV_2_DECAY (id 215).\n"
        "  But expected a param between ENV_1_ATTACK (id 200) and ENV_2_ATTACK (id 212).\n"
        "  or between OSC_1_A (id 500) and OSC_2_A (id 503).\n"
        "  You might want to add \"Stray\" to the exclude list, or check the block-start-param attributes.\n";
    // The message may be any part of the error text, and rows without constants can leave the last
    // member out.
    struct Case {
        std::string mSelector;
        std::string mMessage;
        std::string mConstants = {};
    };
    const std::string open = R"(<param_block_selector title="Sel" param="EnvSelect" )";
    // In the overlap case both blocks hold 12 ids, so 200 to 211 and 203 to 214 collide.
    const std::vector<Case> cases = {
        {open + R"(block-start-param="ENV_1_ATTACK"/>)",
         "Sel: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute the block "
         "size."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_BLOCK_IDX"/>)",
         "Sel: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"/>)", "Constant BLOCK_IDX conflicts with macro BLOCK_IDX",
         R"(<string name="BLOCK_IDX" value="3"/>)"},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK" block-start-param="ENV_2_BLOCK_IDX"/>)",
         "Sel: bad parameter. 'ENV_2_1' is greater than 'ENV_2_2'"},
        {open + "/>", "Sel: param_block_selector needs at least one block-start-param attribute."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK" block-start-param="OSC_BLOCK_IDX_A">
             <smartcomponent title="Stray"/></param_block_selector>)",
         badTarget},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"><smartcomponent title="Nope"/></param_block_selector>)",
         "Sel: smartcomponent Nope not found."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"><smartcomponent title="Box"/></param_block_selector>)",
         "Sel: if include-children is false, smartcomponent \"Box\" must be a IViewControlled."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"><smartcomponent title="Decay" exclude="X"/>
             </param_block_selector>)",
         "Sel: exclude is accepted only if include-children is true"},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"><action title="Link" include-children="0"/>
             </param_block_selector>)",
         "Sel: include-children is not accepted on actions."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"><action title="Nope"/></param_block_selector>)",
         "Sel: action Nope not found."},
        {open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK" block-start-param="ENV_BLOCK_IDX_DECAY">
             <smartcomponent title="Decay"/></param_block_selector>)",
         "Sel: blocks managed by the same param_block_selector can't overlap !"},
        {R"(<param_block_selector title="Sel" param="BigSelect" block-start-param="BIG_BLOCK_IDX_P"/>)",
         "Sel: Block size is way too big, there must be a problem in the parameters you gave."},
    };
    for (const Case& c : cases) {
        const std::string error = BuildError(c.mSelector, c.mConstants);
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << c.mMessage << "\ngot: " << error;
    }

    // The skin refuses the constant itself; a context that holds it is refused here.
    mBuilder.GetContext().mConstants["BLOCK_IDX"] = "3";
    XmlFromString element(open + R"(block-start-param="ENV_BLOCK_IDX_ATTACK"/>)");
    // Create is called directly, without the skin loader. The message must begin with this text,
    // where the table above accepts it anywhere.
    EXPECT_EQ(ThrownMessage([&] { delete ParamBlockSelector::Create(element.Root(), "Sel", mBuilder.GetContext()); })
                  .find("Sel: macro BLOCK_IDX is already defined. Can't use param_block_selector :("),
              0u);
}

} // namespace
