#pragma once
// The workstation's widgets built from fixture skins by the test builder,
// with the screen's element hook, over parameters of the fake layer.
#include "Tyndal2UIBuilder.h"

#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::Test {

inline const char* const kTyndalElements[] = {"AdditiveWaveformDisplay", "kbdrangeselector", "kbdruler",
                                              "timesliceselector", "timesliceline"};

class TyndalSkin : public ::testing::Test {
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
    // A fresh builder whose product hook is the screen's for every element
    // name given (the five by default).
    void Reset(const std::vector<std::string>& elements = {std::begin(kTyndalElements), std::end(kTyndalElements)})
    {
        mBuilder = std::make_unique<SkinTestBuilder>();
        for (const std::string& element : elements)
            mBuilder->mProductComponents[element] = [this](UI::XmlNode* node, const std::string&) {
                return Norvane::Tyndal::BuildTyndalComponent(node, *mBuilder);
            };
    }
    bool Build(const std::string& components, int width = 1280, int height = 400)
    {
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w=")" + std::to_string(width) +
                                 "\" h=\"" + std::to_string(height) + "\">" + components +
                                 "</components><actions></actions></rootnode>";
        return mBuilder->BuildUI(mFolder.Write("tyndal_gui.xml", skin), "", true);
    }
    template <typename T> T* Component(const std::string& name)
    {
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    template <typename Sig> static void Connect(UI::Signals& source, const std::string& name, std::function<Sig> f)
    {
        UI::TypedEntry entry;
        ASSERT_TRUE(source.GetSignal(name, entry)) << name;
        (*boost::any_cast<UI::Signal<Sig>*>(entry.mContent)).connect(f);
    }
    template <typename Sig, typename... A> static void CallSlot(UI::Slots& target, const std::string& name, A... args)
    {
        UI::TypedEntry entry;
        ASSERT_TRUE(target.GetSlot(name, entry)) << name;
        (*boost::any_cast<std::function<Sig>>(&entry.mContent))(args...);
    }
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }
    void Set(int32_t id, float value) { mBuilder->SetValue(0, id, value); }
    // Discrete parameters of n items "0".."n-1".
    FakeParameter& AddSteps(int32_t id, const std::string& name, int n, float value = 0.0f)
    {
        std::vector<std::string> items;
        for (int i = 0; i < n; ++i)
            items.push_back(std::to_string(i));
        return mBuilder->AddDiscrete(id, name, items, value);
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
};

// "<multiple_params param=.../>" for each name.
inline std::string Params(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "<multiple_params param=\"" + name + "\"/>";
    return text;
}

} // namespace Norvane::Test
