/*
 * Lets a test build widgets from a skin written as a string and then drive them through
 * parameters, mouse events, signals and slots. SetUp starts the GUI framework and calls Reset for
 * a fresh builder; a test then adds its parameters, calls Build and looks up the results by title.
 * The builder's hooks send the listed element names to the screen's own build functions. The
 * parameters must exist before Build, since the skin refers to them by name. TearDown releases the
 * builder before it stops the framework.
 */
#pragma once
// The FM screen's widgets built from fixture skins: the test builder with the
// screen's element hooks, parameters of the fake layer, and helpers to reach
// signals and slots by name.
#include "OperonElements.h"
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

class OperonSkin : public ::testing::Test {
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
    // A fresh builder with the screen's hooks (parameters are added again).
    void Reset()
    {
        // The old builder is destroyed here along with its parameters, so pointers obtained from
        // it must not be used after a Reset.
        mBuilder = std::make_unique<SkinTestBuilder>();
        // The hooks read mBuilder when an element is built, not when they are stored, so they act
        // on the builder current at that time.
        for (const char* element :
             {"algorithm-viewer", "algorithm-selector", "operator", "operatorcopyicon", "operonoriginallvlscl",
              "operonvumeter", "operonmultisegment", "syncedoperonmultisegment", "operondadsr", "operonnotecurveeditor",
              "msegpresetbrowser"})
            mBuilder->mProductComponents[element] = [this](UI::XmlNode* node, const std::string&) {
                return Norvane::Operon::BuildOperonComponent(node, *mBuilder);
            };
        for (const char* element :
             {"moddestmanager", "operatorcopyselector", "envelopepanelmanager", "msegpanelmanager",
              "hoveredwaveformdisplay", "env_tabbed_group", "unisonpolyconstrainer", "pandisabler", "pseudodisabler"})
            mBuilder->mProductActions[element] = [this](UI::XmlNode* node, const std::string&) {
                return Norvane::Operon::BuildOperonAction(node, *mBuilder);
            };
    }
    bool Build(const std::string& components, const std::string& actions = {}, int width = 900, int height = 600)
    {
        // The actions section follows the components because actions name components by their
        // title. Build returns false on a bad skin, and the reason is then in GetErrorText.
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w=")" + std::to_string(width) +
                                 "\" h=\"" + std::to_string(height) + "\">" + components + "</components><actions>" +
                                 actions + "</actions></rootnode>";
        return mBuilder->BuildUI(mFolder.Write("operon_gui.xml", skin), "", true);
    }
    template <typename T> T* Component(const std::string& name)
    {
        // Null when the component has another type than T, so tests can check both presence and
        // type with one call.
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    template <typename T> T* Action(const std::string& name) { return dynamic_cast<T*>(mBuilder->FindAction(name)); }

    // Connects f to a signal of that name and type.
    template <typename Sig> static void Connect(UI::Signals& source, const std::string& name, std::function<Sig> f)
    {
        UI::TypedEntry entry;
        ASSERT_TRUE(source.GetSignal(name, entry)) << name;
        (*boost::any_cast<UI::Signal<Sig>*>(entry.mContent)).connect(f);
    }
    // Sig has to be the slot's exact signature, such as void(int, int): the entry holds a
    // std::function, and the cast finds it only under that type. A signal's entry holds a pointer
    // instead, hence the different cast in Connect.
    template <typename Sig, typename... A> static void CallSlot(UI::Slots& target, const std::string& name, A... args)
    {
        UI::TypedEntry entry;
        ASSERT_TRUE(target.GetSlot(name, entry)) << name;
        (*boost::any_cast<std::function<Sig>>(&entry.mContent))(args...);
    }
    // The id must belong to a parameter that was added, because the result of Find is used
    // unchecked.
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }
    // Counts just the edits that write a data block; changes of plain values are left out.
    size_t DataWrites() const
    {
        size_t count = 0;
        for (const FakeEdit& edit : mBuilder->mEdits)
            count += edit.mKind == FakeEdit::kSetData ? 1 : 0;
        return count;
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
};

// "<multiple_params param=.../>" for each name.
inline std::string Params(const std::vector<std::string>& names)
{
    // The order of the names is kept, and widgets that tell their parameters apart by position
    // depend on it.
    std::string text;
    for (const std::string& name : names)
        text += "<multiple_params param=\"" + name + "\"/>";
    return text;
}

} // namespace Norvane::Test
