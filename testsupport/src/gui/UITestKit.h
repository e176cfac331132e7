#pragma once
// Test kit of the user interface, shared by the interface's test programs
// (link pv_gui_testsupport): skin XML parsed from strings, the fake parameter
// layer (FakeParameters.h) and a UI builder that serves its controllers. The program's JUCE GUI
// set-up and its log thresholds come with the kit (GuiTestEnvironment.cpp).
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/UIBuilder.h"
#include "FakeParameters.h"

#include "CException.h"
#include "LogCapture.h"

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::Test {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// The message of the exception that f throws: a CException's text without its
// "(location::Line n)" suffix, another exception's what(); "<no exception>"
// when f returns.
template <typename F> std::string ThrownMessage(F&& f)
{
    try {
        f();
    } catch (const CException& e) {
        const std::string text = e.what();
        return text.substr(0, text.rfind('('));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// The program's log thresholds (the interface's categories at debug) with
// others on top for a scope, e.g. "gui warning\n" around a large expansion.
class ScopedLogThresholds {
  public:
    explicit ScopedLogThresholds(const std::string& thresholds);
    ~ScopedLogThresholds();
    ScopedLogThresholds(const ScopedLogThresholds&) = delete;
    ScopedLogThresholds& operator=(const ScopedLogThresholds&) = delete;
};

// A skin document parsed from a string; the text lives as long as the document.
class XmlFromString {
  public:
    explicit XmlFromString(std::string text) : mText(std::move(text))
    {
        mDocument.parse<rapidxml::parse_default>(mText.data());
    }
    XmlFromString(const XmlFromString&) = delete;
    XmlFromString& operator=(const XmlFromString&) = delete;

    UI::XmlDocument& Document() { return mDocument; }
    // The first element of the document.
    UI::XmlNode* Root() const { return mDocument.first_node(); }
    // The first element of that name, depth-first in document order; null when none.
    UI::XmlNode* Find(const std::string& name) const { return Find(&mDocument, name); }

  private:
    static UI::XmlNode* Find(const UI::XmlNode* parent, const std::string& name)
    {
        for (UI::XmlNode* child = parent->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            if (std::string(child->name(), child->name_size()) == name)
                return child;
            if (UI::XmlNode* found = Find(child, name))
                return found;
        }
        return nullptr;
    }

    std::string mText;
    UI::XmlDocument mDocument;
};

// A bound view that records what the parameter layer calls it back with.
class RecordingView : public UI::IViewControlled {
  public:
    using UI::IViewControlled::IViewControlled;
    ~RecordingView() override = default;

    void UpdateViewFromModel(int32_t paramId) override { mUpdates.push_back(paramId); }
    void SetGhostValue(int32_t paramId, float value) override { mGhosts.emplace_back(paramId, value); }

    std::vector<int32_t> mUpdates;
    std::vector<std::pair<int32_t, float>> mGhosts;
};

// What the test builder serves. A virtual base of the builder, so that it is
// there before the builder's constructor runs and after its destructor ends
// (the builder checks the MIDI manager first and deletes its own controllers
// last), and so that a class deriving from the builder can keep it alive past
// its other bases too.
struct TestUIBuilderParts : FakeParameterTable {
    FakeMidiAssignments mMidi;
};

// A builder over a table of parameters (id -> parameter) that makes fake
// controllers over it. Names of the table give their ids (internal with bit
// 31); another name gives -1, or throws while mStrictNames is set, as the
// controller's builder does under its debug flag.
class TestUIBuilder : public virtual TestUIBuilderParts, public UI::UIBuilder {
  public:
    explicit TestUIBuilder(int32_t slot = 0, JuceNorvaneLib::IPresetManager* presetManager = nullptr,
                           UI::ViewComp* rootView = nullptr)
        : UIBuilder(presetManager, &mMidi, rootView, slot)
    {
    }

    JuceNorvaneLib::IParameterController* CreateParameterController(int32_t paramId, UI::SmartComponent* owner,
                                                                    UI::IViewControlled* view) override
    {
        mCreatedIds.push_back(paramId);
        return new FakeParameterController(*this, paramId, view);
    }
    void RebindParameterController(JuceNorvaneLib::IParameterController* controller, int32_t paramId) override
    {
        if (auto* fake = dynamic_cast<FakeParameterController*>(controller))
            fake->Rebind(paramId);
    }

    uint32_t GetParamIdFromName(const std::string& componentName, const std::string& paramName, bool& internal) override
    {
        const int32_t id = FindId(paramName);
        if (id != -1) {
            internal = (static_cast<uint32_t>(id) & kInternalIdBit) != 0;
            return static_cast<uint32_t>(id);
        }
        if (mStrictNames)
            throw CException(std::string(internal ? "Internal" : "Vst") + " Parameter (name:" + paramName +
                                 ",idx:-1) not defined for component " + componentName,
                             "Norvane::Test::TestUIBuilder::GetParamIdFromName", __LINE__);
        return 0xFFFFFFFFu;
    }

    bool mStrictNames = false;
};

} // namespace Norvane::Test
