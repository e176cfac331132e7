// The instrument screens as the bundle ships them ("<label>_gui.xml" in
// data/resources), each built by the builder an instrument slot gets, under
// strict names, over the parameters of the instrument's own content file:
// every page lies inside the screen with no part outside its frame or over
// its neighbour and every name fits; every parameter a factory preset sets
// has a control, and each preset's values put every step field and switch on
// one of its named positions. Each page is kept as a snapshot at 100 % and
// 150 % (build/jucenorvanelib/snapshots/<product>_<page>_<size>.png).
#include "SkinTestKit.h"

#include "DeclarativeUI/IViewControlled.h"
#include "LookAndFeel/GuiFramework.h"
#include "Preset/PatchDescription.h"
#include "widgets/Button.h"
#include "widgets/ButtonControlled.h"
#include "widgets/ParamLabel.h"
#include "widgets/TabbedGroup.h"
#include "widgets/sliders/SliderViews.h"

#include "ImageProbes.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
namespace JNL = Norvane::JuceNorvaneLib;
namespace fs = std::filesystem;

const std::string kResources = std::string(PV_DATA_DIR) + "/resources/";
const std::string kPresets = std::string(PV_DATA_DIR) + "/presets/";

struct Instrument {
    const char* mProduct; // the folder of its factory presets
    const char* mLabel;   // its content and skin files
    const char* mPrefix;  // the titles of its screen
    // Parameters a preset holds that the screen has no control for.
    std::vector<std::string> mUnbound;
};

const Instrument kInstruments[] = {
    {"Corvell", "Corvell Zorv", "Corvell", {}},
    {"Brisant", "Brisant Zorv2", "Brisant", {}},
    {"Strumek", "Strumek Zorv", "Strumek", {}},
    // The keyboard follow's curves: their editor keeps its points in a curve
    // block of its own, which the content does not declare; the curves'
    // assignments and ranges have controls.
    {"Quillon",
     "Quillon Zorv2",
     "Quillon",
     {"Quillon_Kbd_Follow_values_1", "Quillon_Kbd_Follow_values_2", "Quillon_Kbd_Follow_values_3",
      "Quillon_Kbd_Follow_values_4", "Quillon_Kbd_Follow_values_5", "Quillon_Kbd_Follow_values_6"}},
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parameters of a content file, in its order: host parameters from 1,
// internal ones with the internal bit, each at its default position.
void AddContentParameters(const std::string& path, TestUIBuilder& builder)
{
    std::string text = ReadText(path);
    ASSERT_FALSE(text.empty()) << path;
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    rapidxml::xml_node<>* root = document.first_node("rootnode");
    ASSERT_NE(root, nullptr) << path;
    int32_t next = 1;
    for (const char* side : {"vst", "internal"}) {
        rapidxml::xml_node<>* list = root->first_node(side);
        ASSERT_NE(list, nullptr) << path << " " << side;
        for (rapidxml::xml_node<>* param = list->first_node("param"); param; param = param->next_sibling("param")) {
            const std::string name = param->first_attribute("name")->value();
            int32_t id = next++;
            if (std::string(side) == "internal")
                id = static_cast<int32_t>(static_cast<uint32_t>(id) | kInternalIdBit);
            if (rapidxml::xml_attribute<>* size = param->first_attribute("datasize")) {
                builder.AddData(id, name, static_cast<size_t>(std::stoul(size->value())));
                continue;
            }
            const rapidxml::xml_attribute<>* value = param->first_attribute("defaultvalnorm");
            const float position = value ? std::stof(value->value()) : 0.0f;
            builder.AddContinuous(id, name, position, position);
        }
    }
}

// Every component below the root, depth first.
void Collect(juce::Component* parent, std::vector<juce::Component*>& all)
{
    for (juce::Component* child : parent->getChildren()) {
        all.push_back(child);
        Collect(child, all);
    }
}

// Values of a preset description with those of its base first.
std::map<std::string, JNL::PatchValue> PresetValues(const JNL::PatchDescription& patch,
                                                    const std::map<std::string, JNL::PatchDescription>& byReference)
{
    std::map<std::string, JNL::PatchValue> values;
    if (!patch.mBase.empty()) {
        const auto base = byReference.find(patch.mBase);
        if (base != byReference.end())
            values = PresetValues(base->second, byReference);
    }
    for (const JNL::PatchValue& value : patch.mValues)
        values[value.mName] = value;
    return values;
}

class InstrumentScreen : public ::testing::TestWithParam<Instrument> {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        JNL::StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>(1, &mPresets);
        mBuilder->mStrictNames = true;
        AddContentParameters(kResources + GetParam().mLabel + ".xml", *mBuilder);
    }
    void TearDown() override
    {
        mBuilder.reset();
        JNL::StopGuiFramework();
    }
    bool Build()
    {
        const bool built = mBuilder->BuildUI(kResources + GetParam().mLabel + "_gui.xml", GetParam().mLabel, true);
        if (built)
            Collect(mBuilder->GetRootView(), mAll);
        return built;
    }
    // The pages: the children of the screen named "<prefix> Page <name>".
    std::vector<UI::SmartComponent*> Pages() const
    {
        std::vector<UI::SmartComponent*> pages;
        const std::string prefix = std::string(GetParam().mPrefix) + " Page ";
        for (juce::Component* child : mBuilder->GetRootView()->getChildren())
            if (child->getName().startsWith(prefix))
                pages.push_back(dynamic_cast<UI::SmartComponent*>(child));
        return pages;
    }
    // Shows a page as a click on its tab does: the tab's toggle flips, then
    // the screen's tab group hears it.
    void ShowPage(const std::string& name)
    {
        const std::string prefix = GetParam().mPrefix;
        auto* tab = dynamic_cast<JNL::Button*>(mBuilder->FindComponent(prefix + " Tab " + name));
        auto* group = dynamic_cast<JNL::TabbedGroup*>(mBuilder->FindAction(prefix + " Pages"));
        ASSERT_TRUE(tab && group) << name;
        tab->SetToggleState(!tab->GetToggleState());
        group->OnButtonClicked(tab);
    }
    // The factory presets of the instrument, by "<product>/<pack>/<name>".
    std::map<std::string, JNL::PatchDescription> FactoryPresets() const
    {
        std::map<std::string, JNL::PatchDescription> byReference;
        for (const std::string& file : JNL::ListPatchDescriptions(kPresets + GetParam().mProduct)) {
            const JNL::PatchDescription patch = JNL::ReadPatchDescription(file);
            byReference[JNL::PatchReference(patch)] = patch;
        }
        return byReference;
    }
    // A preset applied as the plug-in applies it: every parameter at its
    // default, then the preset's values. The values applied, by name.
    std::map<std::string, JNL::PatchValue> Apply(const JNL::PatchDescription& patch,
                                                 const std::map<std::string, JNL::PatchDescription>& presets)
    {
        for (auto& [id, parameter] : mBuilder->mParameters)
            if (!parameter.mIsData)
                mBuilder->SetValue(0, id, static_cast<float>(parameter.mDefault));
        const std::map<std::string, JNL::PatchValue> values = PresetValues(patch, presets);
        for (const auto& [name, value] : values) {
            const int32_t id = mBuilder->FindId(name);
            if (id != -1 && value.mKind == JNL::PatchValue::Kind::kNumber)
                mBuilder->SetValue(0, id, value.mNumber);
        }
        return values;
    }
    // The parameters the widgets bind, by name.
    std::map<std::string, std::vector<UI::IViewControlled*>> BoundByName() const
    {
        std::map<std::string, std::vector<UI::IViewControlled*>> bound;
        for (juce::Component* component : mAll)
            if (auto* view = dynamic_cast<UI::IViewControlled*>(component))
                for (const UI::ParamBinding& binding : view->GetBindings())
                    if (const FakeParameter* parameter = mBuilder->Find(static_cast<int32_t>(binding.mParamId)))
                        bound[parameter->mName].push_back(view);
        return bound;
    }

    // The slot's preset manager, which the preset name field listens to.
    FakePresetManager mPresets;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    std::vector<juce::Component*> mAll;
    ScopedResourcesFolder mFonts{PV_BUNDLE_MODULE_DIR};
};

TEST_P(InstrumentScreen, BuildsWholeWithNothingOutsideItsFrameOrOverItsNeighbour)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    EXPECT_EQ(mBuilder->GetErrorText(), "");
    UI::SmartComponent* root = mBuilder->GetRootView();
    ASSERT_EQ(root->getWidth(), 1000);
    ASSERT_EQ(root->getHeight(), 532);
    const std::vector<UI::SmartComponent*> pages = Pages();
    ASSERT_FALSE(pages.empty());
    for (juce::Component* component : mAll) {
        juce::Component* parent = component->getParentComponent();
        const auto* smart = dynamic_cast<UI::SmartComponent*>(component);
        if (!smart || !component->isVisible() || parent == root)
            continue;
        const std::string name = component->getName().toStdString();
        EXPECT_TRUE(parent->getLocalBounds().contains(component->getBounds()))
            << name << " " << component->getBounds().toString() << " outside " << parent->getName();
        // Siblings apart, a value field inside its cell apart.
        for (juce::Component* other : parent->getChildren())
            if (other != component && other->isVisible() && dynamic_cast<UI::SmartComponent*>(other) &&
                other->getBounds().intersects(component->getBounds()) && name < other->getName().toStdString())
                ADD_FAILURE() << name << " overlaps " << other->getName();
        // A text drawn in a box narrower than the text would be cut.
        if (dynamic_cast<JNL::ParamLabel*>(component) == nullptr && !smart->GetText().empty()) {
            const float width = smart->GetFont().getStringWidthFloat(smart->GetText());
            EXPECT_LE(width, static_cast<float>(component->getWidth())) << name << " \"" << smart->GetText() << "\"";
        }
    }
    // The pictures show the instrument's first factory preset.
    const auto presets = FactoryPresets();
    ASSERT_FALSE(presets.empty());
    Apply(presets.begin()->second, presets);
    for (UI::SmartComponent* page : pages) {
        const juce::String title = page->getName().fromFirstOccurrenceOf(" Page ", false, false);
        ShowPage(title.toStdString());
        ASSERT_TRUE(page->isVisible()) << title;
        for (UI::SmartComponent* other : pages)
            EXPECT_TRUE(other == page || !other->isVisible()) << other->getName() << " beside " << title;
        const std::string name = title.toLowerCase().replace(" ", "_").toStdString();
        for (const float scale : {1.0f, 1.5f}) {
            const juce::Image shot = root->createComponentSnapshot(root->getLocalBounds(), true, scale);
            const std::string size = scale == 1.0f ? "100" : "150";
            WriteSnapshot(shot, std::string(GetParam().mProduct) + "_" + name + "_" + size);
            EXPECT_EQ(shot.getWidth(), static_cast<int>(1000 * scale));
        }
        // Every value label of the page shows a number.
        for (juce::Component* component : mAll)
            if (auto* label = dynamic_cast<JNL::ParamLabel*>(component); label && label->isShowing()) {
                const std::string text = label->GetText();
                EXPECT_TRUE(!text.empty() && text.find("nan") == std::string::npos &&
                            text.find("inf") == std::string::npos)
                    << label->getName() << " \"" << text << "\"";
            }
    }
}

TEST_P(InstrumentScreen, EveryFactoryPresetsValueHasAControlAndEveryStepFieldShowsItsPosition)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    const auto bound = BoundByName();
    const auto presets = FactoryPresets();
    ASSERT_FALSE(presets.empty());
    const std::set<std::string> unbound(GetParam().mUnbound.begin(), GetParam().mUnbound.end());
    for (const auto& [reference, patch] : presets) {
        SCOPED_TRACE(reference);
        for (const auto& [name, value] : Apply(patch, presets))
            EXPECT_TRUE(unbound.count(name) || bound.count(name)) << name << " has no control";
        for (juce::Component* component : mAll) {
            // A step field reads one of its names (none holds a '.'), never
            // the bare position ("0.56") it shows for a value off its steps.
            if (auto* field = dynamic_cast<JNL::TextSlider*>(component)) {
                const std::string text = field->GetText();
                EXPECT_TRUE(!text.empty() && text.find('.') == std::string::npos)
                    << field->getName() << " shows \"" << text << "\"";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, InstrumentScreen, ::testing::ValuesIn(kInstruments),
                         [](const ::testing::TestParamInfo<Instrument>& info) { return info.param.mProduct; });

} // namespace
