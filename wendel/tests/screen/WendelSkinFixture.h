/*
 * Each test starts with a running GUI framework and a fresh builder whose product hook leads to
 * the production element function. A test composes component text with the static helpers, passes
 * it to Build, which wraps it in a complete skin and loads it from a file, then finds the widgets
 * by title and drives them through the parameter ids. A test that builds more than once calls
 * Reset in between.
 */
#pragma once
// The eight-voice synthesizer's widgets built from fixture skins: the test
// builder with the screen's element hook and the LFO and step parameters of
// the fake parameter layer.
#include "GalaxyScreen.h"
#include "StepSlider.h"
#include "WendelUIBuilder.h"
#include "SkinTestKit.h"

#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Norvane::Test {

using Wendel::GalaxyScreen;
using Wendel::StepSlider;

constexpr int32_t kLfoX = 10;
constexpr int32_t kLfoY = 11;
constexpr int32_t kAxisX = 12;
constexpr int32_t kAxisY = 13;
constexpr int32_t kSteps = 20;
// Five choices, so a slider with four children over this parameter is refused and one with five is
// built.
constexpr int32_t kFiveSteps = 21;
// Continuous, for the case where the step slider refuses its parameter.
constexpr int32_t kLevel = 22;

class WendelSkin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        JuceNorvaneLib::StartGuiFramework();
        Reset();
    }
    void TearDown() override
    {
        mBuilder.reset();
        JuceNorvaneLib::StopGuiFramework();
    }
    // Replaces the builder with its error text, recorded edits and parameters; widget pointers
    // taken from an earlier build must not be used afterwards.
    void Reset()
    {
        mBuilder = std::make_unique<SkinTestBuilder>(1);
        // The hook looks up mBuilder when it is called, so it works on the builder current at that
        // moment. It drops the title argument because the element function reads the title from
        // the node.
        for (const char* element : {"galaxy-screen", "stepslider"})
            mBuilder->mProductComponents[element] = [this](UI::XmlNode* node, const std::string&) {
                return Wendel::BuildWendelComponent(node, *mBuilder);
            };
        // Both LFOs rest at 0.5, the middle of the display: at size 200 that is 184 * 0.5 + 8 =
        // 100.
        mBuilder->AddContinuous(kLfoX, "LFO1 Out", 0.5f);
        mBuilder->AddContinuous(kLfoY, "LFO2 Out", 0.5f);
        mBuilder->AddContinuous(kAxisX, "Axis X", 1.0f);
        mBuilder->AddContinuous(kAxisY, "Axis Y", 0.0f);
        mBuilder->AddDiscrete(kSteps, "Osc Octave", {"32'", "16'", "8'", "4'"});
        mBuilder->AddDiscrete(kFiveSteps, "Osc Wave", {"Saw", "Square", "Pulse", "Tri", "Noise"});
        mBuilder->AddContinuous(kLevel, "Osc Level", 0.5f);
    }
    bool Build(const std::string& components, int width = 400, int height = 300)
    {
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><predefined-styles><predefined-style title="GalaxyStyle" background-color="ff10141c" axis-color="ff8fd0ff"/></predefined-styles>
  <components x="0" y="0" w=")" + std::to_string(width) +
                                 "\" h=\"" + std::to_string(height) + "\">" + components +
                                 "</components></rootnode>";
        return mBuilder->BuildUI(mFolder.Write("wendel_gui.xml", skin), "", true);
    }
    // Non-empty params replace the whole list, so a test can pass too few; an empty string gives
    // the four defaults, LFOs first and then axes.
    static std::string Galaxy(int size = 200, const std::string& params = "")
    {
        return "<galaxy-screen title=\"Galaxy\" x=\"0\" y=\"0\" w=\"" + std::to_string(size) + "\" h=\"" +
               std::to_string(size) + "\" predefined-style=\"GalaxyStyle\" fontsize=\"12\">" +
               (params.empty() ? std::string("<multiple_params param=\"LFO1 Out\"/><multiple_params param=\"LFO2 Out\"/>"
                                             "<multiple_params param=\"Axis X\"/><multiple_params param=\"Axis Y\"/>")
                               : params) +
               "</galaxy-screen>";
    }
    // A step slider of count labels, each stepWidth wide, over the parameter.
    static std::string Steps(const std::string& param, int count, int stepWidth = 40)
    {
        // The children tile the slider's full width: four steps of 40 give 160, with step 2 from
        // 80 to 120. The style asks for a vertical fader so that a test can show the widget stays
        // a horizontal bar.
        std::string text = "<stepslider title=\"Steps\" x=\"10\" y=\"10\" w=\"" + std::to_string(count * stepWidth) +
                           "\" h=\"30\" param=\"" + param +
                           "\" style=\"kVerticalFader\" border-color=\"ffe6d45a\" border-thickness=\"2\">";
        for (int i = 0; i < count; ++i)
            text += "<smartcomponent title=\"Step" + std::to_string(i) + "\" x=\"" + std::to_string(i * stepWidth) +
                    "\" y=\"4\" w=\"" + std::to_string(stepWidth) + "\" h=\"22\" text=\"" + std::to_string(i + 1) +
                    "\" fontsize=\"12\" text-justify=\"c\" text-color=\"ffd8dce4\"/>";
        return text + "</stepslider>";
    }
    // The id must be one that Reset registered, as the lookup's result is dereferenced unchecked.
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }

    // Declared before the builder and kept across Reset, so successive builds write their skin
    // under the same name in one folder.
    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
};

} // namespace Norvane::Test
