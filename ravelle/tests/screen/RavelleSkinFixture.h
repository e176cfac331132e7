/*
 * Turns short skin texts into a live modulation panel for a test to drive. Reset fills a new
 * builder with numbered parameters, Layers and Rows write the XML, and Build saves it to a file
 * and gives that to BuildUI. The shared element leaves its caches in the builder, where the
 * panel's factory picks them up, so it has to be built before the panel. Id, SetSlot and Value
 * then reach the slots through the same numbering that Reset used.
 */
#pragma once
// The matrix synthesizer's screen built from fixture skins: the test builder
// with the screen's shared component and panel, the modulation slots of two
// layers in the fake parameter table, and helpers to reach signals and slots.
#include "ModulationsCache.h"
#include "ModulationsDestPanel.h"
#include "RavelleUIBuilder.h"
#include "SkinTestKit.h"

#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::Test {

using JuceNorvaneLib::ModulationsCache;
using JuceNorvaneLib::ModulationsDestPanel;
using JuceNorvaneLib::MultiModulationsCache;

// Items of the slots' sources and destinations (item 0 is "none").
inline const std::vector<std::string> kSources{"none", "LFO 1", "LFO 2", "Env 1", "Velocity"};
inline const std::vector<std::string> kDestinations{"none", "Pitch", "Cutoff", "Resonance", "Amp", "Pan"};
// The two layers start 100 ids apart, room for 25 slots of four parameters before layer one would
// run into layer two. The row parameters, 50 to 52, lie below both.
constexpr int32_t kLayerOneFirst = 100;
constexpr int32_t kLayerTwoFirst = 200;
constexpr int32_t kRowSource = 50;
constexpr int32_t kRowAmount = 51;
constexpr int32_t kRowQuantize = 52;

// The normalised value of item index of a parameter of count items.
inline float ItemValue(int32_t index, size_t count)
{
    // Items spread evenly from 0 to 1, so item 3 of the five sources is 3 / 4 = 0.75 and item 1 of
    // the six destinations is 0.2. The count must be at least 2, or the divisor is zero.
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

// The test builder that also builds "multimodulations".
class RavelleTestBuilder : public SkinTestBuilder {
  public:
    RavelleTestBuilder() : SkinTestBuilder(1, &mPresets) {}
    bool BuildProductSharedComponent(UI::XmlNode* element) override
    {
        // The name is read with its length, since the parser's text need not end at the name. The
        // match is exact, letter case included, and other elements go to the base builder.
        if (std::string(element->name(), element->name_size()) != "multimodulations")
            return SkinTestBuilder::BuildProductSharedComponent(element);
        // A second "multimodulations" element replaces the first set of caches and destroys it, so
        // a panel built on the first must not be used after that.
        mModulations = Ravelle::BuildMultiModulations(element, *this);
        return true;
    }

    FakePresetManager mPresets;
    // Owned here and lent to the panel as a plain pointer. Null until a "multimodulations" element
    // has been built.
    std::unique_ptr<MultiModulationsCache> mModulations;
};

class RavelleSkin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        JuceNorvaneLib::StartGuiFramework();
        Reset();
    }
    void TearDown() override
    {
        // The builder goes first, because the components it holds need the interface framework
        // still running.
        mBuilder.reset();
        JuceNorvaneLib::StopGuiFramework();
    }
    // A fresh builder; slots of slotCount x slotSize parameters from each first id.
    void Reset(int32_t slotCount = 8, int32_t slotSize = 4)
    {
        // This destroys the previous builder with its parameters, so pointers a test took from it,
        // such as a panel, are no longer valid after a Reset.
        mBuilder = std::make_unique<RavelleTestBuilder>();
        // The factory captures the fixture and reads mModulations only when a panel is built.
        // Passing the pointer's value here would fix it at null, as no skin has been loaded yet.
        mBuilder->mProductComponents["modulations-dest-panel"] = [this](UI::XmlNode* node, const std::string&) {
            return Ravelle::BuildRavelleComponent(node, *mBuilder, mBuilder->mModulations.get());
        };
        for (const int32_t first : {kLayerOneFirst, kLayerTwoFirst})
            for (int32_t slot = 0; slot < slotCount; ++slot) {
                // A slot's parameters follow each other: source, destination, amount, then
                // quantize. With the default size of 4, slot 3 of layer one takes ids 112 to 115.
                // A size of 3 leaves quantize out and packs the slots closer, so Id must be given
                // the same size.
                const int32_t id = first + slot * slotSize;
                const std::string n = std::to_string(first) + "_" + std::to_string(slot);
                mBuilder->AddDiscrete(id, "Src " + n, kSources);
                mBuilder->AddDiscrete(id + 1, "Dest " + n, kDestinations);
                mBuilder->AddContinuous(id + 2, "Amount " + n, 0.5f, 0.5);
                if (slotSize > 3)
                    mBuilder->AddDiscrete(id + 3, "Quantize " + n, {"Off", "On"});
            }
        mBuilder->AddDiscrete(kRowSource, "Row Source", kSources);
        mBuilder->AddContinuous(kRowAmount, "Row Amount", 0.5f, 0.5);
        mBuilder->AddDiscrete(kRowQuantize, "Row Quantize", {"Off", "On"});
    }
    // The panel's rows as skin children.
    static std::string Rows(int32_t count, bool bis = true, bool quantize = true)
    {
        std::string rows;
        for (int32_t i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            const std::string y = std::to_string(10 + (i - 1) * 34);
            // Rows are 26 high and 34 apart, which leaves gaps of 8: row 1 starts at 10, row 2 at
            // 44, row 4 at 112. The "Dest_" in the titles matches the panel title "Dest" that
            // BuildPanel uses.
            rows += "<combobox title=\"Dest_Src" + n + "\" x=\"10\" y=\"" + y +
                    "\" w=\"120\" h=\"26\" param=\"Row Source\" fontsize=\"13\" bg-color=\"ff262c38\" "
                    "text-color=\"ffd8dce4\" text-justify=\"c\"/>";
            rows += "<fader title=\"Dest_Amount" + n + "\" x=\"140\" y=\"" + y +
                    "\" w=\"120\" h=\"26\" param=\"Row Amount\" style=\"kHorizontalBar\" bg-color=\"ff1c2028\" "
                    "fg-color=\"ff5ab4e8\"/>";
            if (bis)
                rows += "<fader title=\"Dest_Amount" + n + "_Bis\" x=\"270\" y=\"" + y +
                        "\" w=\"80\" h=\"26\" param=\"Row Amount\" style=\"kHorizontalBar\" bg-color=\"ff1c2028\" "
                        "fg-color=\"ffe6d45a\"/>";
            if (quantize)
                rows += "<buttoncontrolled title=\"Dest_Quantize" + n + "\" x=\"360\" y=\"" + y +
                        "\" w=\"40\" h=\"26\" param=\"Row Quantize\" toggle=\"1\" text=\"Q\" text-justify=\"c\" "
                        "fontsize=\"13\" bg-color=\"ff262c38\" text-color=\"ffd8dce4\"/>";
        }
        return rows;
    }
    // The slots of one layer, or of two: the array element and its group are one item each.
    static std::string Layers(int32_t slots = 8, bool quantize = true, int32_t layers = 2)
    {
        // One layer's element, whose param is the number of its first parameter, "100" or "200".
        // The slot count and quantize flag must agree with what Reset registered.
        const auto one = [&](int32_t first) {
            return "<modulations nb-slots=\"" + std::to_string(slots) + "\" quantize=\"" + (quantize ? "1" : "0") +
                   "\" param=\"" + std::to_string(first) + "\"/>";
        };
        if (layers == 1)
            return "<multimodulations title=\"mm\">" + one(kLayerOneFirst) + "</multimodulations>";
        return "<multimodulations title=\"mm\"><array>" + one(kLayerOneFirst) + "<group>" + one(kLayerTwoFirst) +
               "</group></array></multimodulations>";
    }
    // A skin of the shared components and the components.
    bool Build(const std::string& shared, const std::string& components, int width = 420, int height = 200)
    {
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><sharedcomponents>)" + shared + R"(</sharedcomponents>
  <components x="0" y="0" w=")" + std::to_string(width) +
                                 "\" h=\"" + std::to_string(height) + "\">" + components +
                                 "</components></rootnode>";
        // BuildUI reads the skin from a file, so the text is written first. A false result leaves
        // the reason in the builder's GetErrorText.
        return mBuilder->BuildUI(mFolder.Write("ravelle_gui.xml", skin), "", true);
    }
    // The panel of nbSrcMax rows over two layers of eight slots.
    ModulationsDestPanel* BuildPanel(int32_t nbSrcMax = 4, const std::string& shared = Layers())
    {
        // The height follows the spacing in Rows: four rows give 20 + 34 * 4 = 156, and the last
        // row ends at 138.
        const bool built = Build(shared, "<modulations-dest-panel title=\"Dest\" x=\"0\" y=\"0\" w=\"420\" h=\"" +
                                             std::to_string(20 + 34 * nbSrcMax) + "\" nb-src-max=\"" +
                                             std::to_string(nbSrcMax) + "\" bg-color=\"ff181c24\">" +
                                             Rows(nbSrcMax) + "</modulations-dest-panel>");
        // A failed build is recorded but does not stop the test here. The result is null if the
        // component found is not a ModulationsDestPanel, so callers check it before use.
        EXPECT_TRUE(built) << mBuilder->GetErrorText();
        return dynamic_cast<ModulationsDestPanel*>(mBuilder->FindComponent("Dest"));
    }

    // Slot parameters of layer one.
    static int32_t Id(int32_t slot, int32_t role, int32_t first = kLayerOneFirst, int32_t size = 4)
    {
        // The role is the offset inside the slot, 0 for the source up to 3 for quantize: Id(3, 1)
        // is 100 + 3 * 4 + 1 = 113.
        return first + slot * size + role;
    }
    // A slot written from outside the screen (host, preset): every listener told.
    void SetSlot(int32_t slot, int32_t source, int32_t destination, int32_t first = kLayerOneFirst)
    {
        // Two separate writes, source first, so between them the slot holds the new source with
        // its old destination.
        mBuilder->SetValue(1, Id(slot, 0, first), ItemValue(source, kSources.size()));
        mBuilder->SetValue(1, Id(slot, 1, first), ItemValue(destination, kDestinations.size()));
    }
    // The id must be one that Reset registered, as the parameter found is used without a check.
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }

    template <typename Sig> static void Connect(UI::Signals& source, const std::string& name, std::function<Sig> f)
    {
        // Sig must be exactly the type the signal was declared with, since the cast out of the
        // untyped entry accepts no near match. The assertion leaves only this helper, so the test
        // itself goes on after a missing name.
        UI::TypedEntry entry;
        ASSERT_TRUE(source.GetSignal(name, entry)) << name;
        (*boost::any_cast<UI::Signal<Sig>*>(entry.mContent)).connect(f);
    }
    template <typename Sig, typename... A> static void CallSlot(UI::Slots& target, const std::string& name, A... args)
    {
        // As in Connect, Sig must match the stored function's type exactly. It is given explicitly
        // and not deduced from the arguments, so a literal 1 can still be passed to a float
        // parameter.
        UI::TypedEntry entry;
        ASSERT_TRUE(target.GetSlot(name, entry)) << name;
        (*boost::any_cast<std::function<Sig>>(&entry.mContent))(args...);
    }

    SkinFolder mFolder;
    std::unique_ptr<RavelleTestBuilder> mBuilder;
};

} // namespace Norvane::Test
