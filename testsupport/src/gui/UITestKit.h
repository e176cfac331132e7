#pragma once
// Test kit of the user interface, shared by the interface's test programs
// (link pv_gui_testsupport): skin XML parsed from strings, a parameter table
// with controllers over it, a UI builder that serves them, and a MIDI
// assignment manager that accepts the builder's check. The program's JUCE GUI
// set-up and its log thresholds come with the kit (GuiTestEnvironment.cpp).
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Midi/IMidiAssignmentManager.h"

#include "CException.h"
#include "LogCapture.h"

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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

// One parameter of the table that the test builder serves.
struct FakeParameter {
    std::string mName = {};
    float mValue = 0.0f;
    double mDefault = 0.0;
    std::vector<std::string> mItemNames = {}; // discrete when not empty
    std::string mUnit = {};
    bool mPresetParam = true;
};

// A controller over one entry of the table (an undefined parameter without one).
class FakeParameterController : public JuceNorvaneLib::IParameterController {
  public:
    FakeParameterController(int32_t id, FakeParameter* parameter, int& liveCount)
        : mId(id), mParameter(parameter), mLiveCount(liveCount)
    {
        ++mLiveCount;
    }
    ~FakeParameterController() override { --mLiveCount; }

    float GetValue() override { return mParameter ? mParameter->mValue : 0.0f; }
    JuceNorvaneLib::DataBlock GetDataValue() override { return {}; }
    std::string GetValueString() override { return {}; }
    bool IsDefined() override { return mParameter && !mParameter->mName.empty(); }
    bool IsDiscrete() override { return GetItemCount() > 0; }
    int32_t GetItemCount() override { return mParameter ? static_cast<int32_t>(mParameter->mItemNames.size()) : 0; }
    int32_t GetItemIndex() override
    {
        const int32_t count = GetItemCount();
        if (count < 1)
            return 0;
        const auto index = static_cast<int32_t>(std::trunc(static_cast<float>(count) * GetValue()));
        return index < 0 ? 0 : (index >= count ? count - 1 : index);
    }
    bool IsResetable() override { return true; }
    double GetDefaultValue() override { return mParameter ? mParameter->mDefault : 0.0; }
    int32_t GetProcessorParamId() override { return -1; }
    std::string GetName() override { return mParameter ? mParameter->mName : std::string(); }
    std::string GetParamName() override { return GetName(); }
    std::string GetValueText() override
    {
        if (GetItemCount() > 0)
            return mParameter->mItemNames[static_cast<size_t>(GetItemIndex())];
        return mParameter ? std::to_string(mParameter->mValue) + " " + mParameter->mUnit : std::string();
    }
    std::string GetUnitText() override { return mParameter ? mParameter->mUnit : std::string(); }
    std::vector<std::string> GetItemNames() override
    {
        return mParameter ? mParameter->mItemNames : std::vector<std::string>();
    }
    const MappingTools::Mapping& GetMapping() override { return mMapping; }
    bool IsMidiAssignable() override { return false; }
    bool IsMappable() override { return false; }
    bool IsAutomatable() override { return true; }
    bool ModifiesPreset() override { return true; }
    bool IsData() override { return false; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool SelectForLearn(bool unassign) override { return false; }
    void SetValue(float value, bool notify) override
    {
        if (mParameter)
            mParameter->mValue = value;
    }
    void SetData(JuceNorvaneLib::DataBlock data, bool notify) override {}
    int32_t GetId() override { return mId; }
    bool IsPresetParam() override { return mParameter ? mParameter->mPresetParam : true; }

  private:
    int32_t mId;
    FakeParameter* mParameter;
    int& mLiveCount;
    MappingTools::Mapping mMapping;
};

// Accepts the builder's check of the 16 x 130 assignment table unless told otherwise.
class FakeMidiAssignmentManager : public JuceNorvaneLib::IMidiAssignmentManager {
  public:
    bool IsAftertouch(int controller) override { return controller == 128; }
    bool IsPitchBend(int controller) override { return controller == 129; }
    bool CheckMIDIAssignmentConfig(int channels, int controllers) override
    {
        return mAccept && channels == 16 && controllers == 130;
    }
    bool IsMIDIAssignModeOn() override { return false; }
    uint32_t GetMIDIAssignParamId() override { return JuceNorvaneLib::kMidiAssignParamId; }
    uint32_t GetMIDIAssignmentChangedParamId() override { return JuceNorvaneLib::kMidiAssignmentChangedParamId; }
    std::string GetParamName(int paramId) override { return {}; }

    bool mAccept = true;
};

// What the test builder serves. A base of the builder, so that it is there
// before the builder's constructor runs and after its destructor ends (the
// builder checks the MIDI manager first and deletes its own controllers last).
struct TestUIBuilderParts {
    FakeMidiAssignmentManager mMidi;
    std::map<int32_t, FakeParameter> mParameters;
    std::vector<int32_t> mCreatedIds;
    // Controllers created and not yet deleted.
    int mLiveControllers = 0;
};

// A builder over a table of parameters (id -> parameter); names of the table
// give their ids, other names fall back to the base rule (decimal ids).
class TestUIBuilder : public TestUIBuilderParts, public UI::UIBuilder {
  public:
    explicit TestUIBuilder(int32_t slot = 0, JuceNorvaneLib::IPresetManager* presetManager = nullptr)
        : UIBuilder(presetManager, &mMidi, nullptr, slot)
    {
    }

    JuceNorvaneLib::IParameterController* CreateParameterController(int32_t paramId, UI::SmartComponent* owner,
                                                                    UI::IViewControlled* view) override
    {
        mCreatedIds.push_back(paramId);
        const auto found = mParameters.find(paramId);
        return new FakeParameterController(paramId, found == mParameters.end() ? nullptr : &found->second,
                                           mLiveControllers);
    }
    void RebindParameterController(JuceNorvaneLib::IParameterController* controller, int32_t paramId) override {}

    uint32_t GetParamIdFromName(const std::string& componentName, const std::string& paramName, bool& internal) override
    {
        for (const auto& [id, parameter] : mParameters)
            if (parameter.mName == paramName)
                return static_cast<uint32_t>(id);
        return UIBuilder::GetParamIdFromName(componentName, paramName, internal);
    }
};

} // namespace Norvane::Test
