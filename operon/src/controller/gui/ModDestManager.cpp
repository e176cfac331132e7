/*
 * Opens and closes the zones of a modulation panel from two directions: a press on a combo box
 * turns its parameter's integer value into a zone, and a click on a panel button goes by that
 * button's toggle state. Create builds the manager from an XML node, looks the components up by
 * title and hooks the listener. Combo box j and parameter id j belong together purely by order.
 * Buttons and zones of a group share one index, with slot 0 for the part numbered 1. Components
 * are held as watched pointers and tested for null before use, because they can go away before the
 * manager does.
 */
#include "ModDestManager.h"

#include "OperonParams.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "widgets/Button.h"

#include "CException.h"
#include "xml_tools.h"

#include <cmath>
#include <memory>

namespace Norvane::Operon {

using JuceNorvaneLib::Button;

int IntegerValue(JuceNorvaneLib::IParameterController& controller)
{
    // A discrete parameter answers with its item index. Otherwise the normalised value is mapped
    // to its range and truncated toward zero, so 3.9 gives 3 and -0.5 gives 0.
    if (controller.GetItemCount() > 0)
        return controller.GetItemIndex();
    return static_cast<int>(std::trunc(controller.GetMapping().PositionToValue(controller.GetValue())));
}

namespace {

std::string TitleOf(const UI::XmlNode* child, const UI::UIBuilderContext& context)
{
    const UI::XmlAttribute* title = child->first_attribute("title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    return UI::ResolveConstant(XmlTools::AttributeValue(title), context.mConstants);
}

} // namespace

// The returned pointer is owned by the caller. Until the release at the end a unique_ptr holds the
// manager, so a throw halfway destroys it and its destructor unhooks the listeners added so far.
ModDestManager* ModDestManager::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes attributes(node, name, context);
    std::vector<uint32_t> ids = ParamIdList(attributes);
    auto manager = std::make_unique<ModDestManager>(name, &builder, ids);
    UI::ViewComp* root = context.mViewComponent;
    for (const UI::XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        // Text and comment nodes are siblings of the elements in rapidxml, so they have to be
        // passed over before the name is read.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = UI::ElementName(child);
        if (element == "maincomp") {
            const std::string title = TitleOf(child, context);
            // Without a root view the lookup yields null and ends in the same exception as an
            // unknown title.
            UI::SmartComponent* main = root ? root->GetChildComponent(title, true, 0) : nullptr;
            if (!main)
                NV_THROW("The ModDestManager main component " + title + " has not been found.");
            manager->SetMainComponent(main);
        } else if (element == "combobox") {
            const std::string title = TitleOf(child, context);
            UI::SmartComponent* combobox = root ? root->GetChildComponent(title, true, 0) : nullptr;
            if (!combobox)
                NV_THROW("The ModDestManager combobox " + title + " has not been found.");
            manager->AddCombobox(combobox);
        }
    }
    // ShowDestinationOf uses a combo box's position as an index into the id list, so both lists
    // must have the same length.
    if (manager->mComboboxes.size() != ids.size())
        NV_THROW("[ModDestManager] combobox number does not match param list size");
    return manager.release();
}

ModDestManager::ModDestManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& ids)
    : ISmartComponentListener(name), IViewControlled(generator, ids, nullptr), mName(name), mIds(ids)
{
}

ModDestManager::~ModDestManager()
{
    // Only components in mListened carry this listener; the zones, the label and the main
    // component are watched without being listened to.
    EndLife();
    for (const Watched& entry : mListened)
        if (UI::SmartComponent* component = entry.Get())
            component->RemoveListener(this);
}

// Registers for the component's events and records it in mListened, which the destructor and
// onSmartComponentDeleted walk to unhook. A null component is not recorded and gives back a
// watched pointer to null.
ModDestManager::Watched ModDestManager::Listen(UI::SmartComponent* component)
{
    Watched watched(component);
    if (component) {
        component->AddListener(this);
        mListened.push_back(watched);
    }
    return watched;
}

void ModDestManager::AddCombobox(UI::SmartComponent* combobox)
{
    mComboboxes.push_back(Listen(combobox));
}

// Part names are built from the main component's own name: for one called "Dest", the first
// operator has "Dest_Op1", "Dest_Op1Pitch", "Dest_Op1Env" and the zones "Dest_Op1ZoneComp",
// "Dest_Op1CoarseZoneComp" and "Dest_Op1EnvZoneComp". Renaming the main component therefore means
// renaming its parts.
void ModDestManager::SetMainComponent(UI::SmartComponent* main)
{
    mMain = Watched(main);
    const std::string m = main->getName().toStdString();
    const auto find = [main](const std::string& name, const char* message) {
        UI::SmartComponent* component = main->GetChildComponent(name, true, 0);
        if (!component)
            NV_THROW(message);
        return component;
    };
    const auto button = [this, &find](const std::string& name, const char* message) {
        return Listen(dynamic_cast<Button*>(find(name, message)));
    };
    const auto zone = [&find](const std::string& name, const char* message) { return Watched(find(name, message)); };
    // The label is looked up without the throwing helper, so a panel may do without it;
    // ShowDestinationOf tests for it.
    mLabel = Watched(main->GetChildComponent(m + "_DestLabel", true, 0));
    for (int k = 1; k <= kOperators; ++k) {
        const std::string op = m + "_Op" + std::to_string(k);
        const size_t i = static_cast<size_t>(k - 1);
        mOpButtons[i] = button(op, "ModDestManager: Op Button not found.");
        mPitchButtons[i] = button(op + "Pitch", "ModDestManager: Coarse Button not found.");
        mEnvButtons[i] = button(op + "Env", "ModDestManager: Env Button not found.");
        mOpZones[i] = zone(op + "ZoneComp", "ModDestManager: Op Zone not found.");
        mCoarseZones[i] = zone(op + "CoarseZoneComp", "ModDestManager: Coarse Zone not found.");
        mEnvZones[i] = zone(op + "EnvZoneComp", "ModDestManager: Env Zone not found.");
    }
    for (int k = 1; k <= kLfos; ++k) {
        const std::string lfo = m + "_Lfo" + std::to_string(k);
        const size_t i = static_cast<size_t>(k - 1);
        mLfoButtons[i] = button(lfo, "ModDestManager: Lfo Button not found.");
        mLfoZones[i] = zone(lfo + "ZoneComp", "ModDestManager: Lfo Zone not found.");
    }
    mSeqButton = button(m + "_Seq", "ModDestManager: SeqRes Button not found.");
    mSeqZone = zone(m + "_SeqResZoneComp", "ModDestManager: SeqRes Zone not found.");
}

// Visibility and enablement change together, so a hidden zone is a disabled one too.
void ModDestManager::Show(const Watched& component, bool shown)
{
    if (UI::SmartComponent* target = component.Get()) {
        target->setVisible(shown);
        target->setEnabled(shown);
    }
}

void ModDestManager::SetOn(const Watched& button, bool on)
{
    if (auto* target = dynamic_cast<Button*>(button.Get()))
        target->SetToggleState(on);
}

// An index that matches no slot hides the whole group; callers pass -1 for that.
template <size_t N> void ModDestManager::ShowOnly(const Group<N>& group, int index)
{
    for (size_t i = 0; i < N; ++i)
        Show(group[i], static_cast<int>(i) == index);
}

// The slot given as except keeps the state it has, it is not switched on. Callers that need it on
// follow with SetOn.
template <size_t N> void ModDestManager::AllOff(const Group<N>& group, int except)
{
    for (size_t i = 0; i < N; ++i)
        if (static_cast<int>(i) != except)
            SetOn(group[i], false);
}

void ModDestManager::HideAll()
{
    ShowOnly(mOpZones, -1);
    ShowOnly(mLfoZones, -1);
    Show(mSeqZone, false);
    ShowOnly(mEnvZones, -1);
    ShowOnly(mCoarseZones, -1);
    AllOff(mOpButtons);
    AllOff(mLfoButtons);
    SetOn(mSeqButton, false);
    AllOff(mPitchButtons);
    AllOff(mEnvButtons);
}

void ModDestManager::Repaint()
{
    if (UI::SmartComponent* main = mMain.Get())
        main->repaint();
}

void ModDestManager::onSmartComponentMouseDown(UI::SmartComponent* component, const juce::MouseEvent&)
{
    // The extra test on component matters when a combo box is gone: its watched pointer then reads
    // null and would match a null argument.
    for (size_t j = 0; j < mComboboxes.size(); ++j)
        if (mComboboxes[j].Get() == component && component) {
            ShowDestinationOf(j);
            return;
        }
}

void ModDestManager::ShowDestinationOf(size_t combobox)
{
    if (combobox >= mIds.size())
        return;
    if (UI::SmartComponent* label = mLabel.Get())
        label->SetText("DESTINATION " + std::to_string(combobox + 1));
    // Everything is closed first because ShowDestination leaves some parts alone. A value outside
    // its ranges, such as 0, must end with an empty panel, and an operator value without a
    // sub-zone must not keep the sub-zone shown before.
    HideAll();
    ShowDestination(IntegerValue(GetParameterController(static_cast<int32_t>(mIds[combobox]))));
    Repaint();
}

// Picks zones by value range and lights the matching buttons. Relies on HideAll having run, since
// values below 6 or above 146 change nothing here.
void ModDestManager::ShowDestination(int v)
{
    if (v >= 9 && v <= 140) {
        // Operators repeat in steps of six from 9 on. Value 20 gives (20 - 9) % 6 = 5, the sixth
        // operator, and as it lies in 15 to 32 the coarse zone opens as well. Value 50 gives 41 %
        // 6 = 5 again, but with the envelope zone. Values 9 to 14, 33 to 44 and 129 to 140 open
        // the operator zone alone.
        const int o = (v - 9) % kOperators;
        ShowOnly(mOpZones, o);
        ShowOnly(mLfoZones, -1);
        Show(mSeqZone, false);
        AllOff(mOpButtons, o);
        SetOn(mOpButtons[static_cast<size_t>(o)], true);
        AllOff(mLfoButtons);
        SetOn(mSeqButton, false);
        if (v >= 15 && v <= 32) {
            ShowOnly(mCoarseZones, o);
            ShowOnly(mEnvZones, -1);
            AllOff(mPitchButtons, o);
            SetOn(mPitchButtons[static_cast<size_t>(o)], true);
            AllOff(mEnvButtons);
        } else if (v >= 45 && v <= 128) {
            ShowOnly(mEnvZones, o);
            ShowOnly(mCoarseZones, -1);
            AllOff(mEnvButtons, o);
            SetOn(mEnvButtons[static_cast<size_t>(o)], true);
            AllOff(mPitchButtons);
        }
    } else if (v >= 141 && v <= 146) {
        // The two LFOs alternate: 141 gives slot 0, 144 gives 3 % 2 = 1.
        const int l = (v - 141) % kLfos;
        ShowOnly(mLfoZones, l);
        ShowOnly(mOpZones, -1);
        Show(mSeqZone, false);
        AllOff(mLfoButtons, l);
        SetOn(mLfoButtons[static_cast<size_t>(l)], true);
        AllOff(mOpButtons);
        SetOn(mSeqButton, false);
    } else if (v >= 6 && v <= 8) {
        Show(mSeqZone, true);
        ShowOnly(mOpZones, -1);
        ShowOnly(mLfoZones, -1);
        SetOn(mSeqButton, true);
        AllOff(mOpButtons);
        AllOff(mLfoButtons);
    }
}

void ModDestManager::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    ButtonClicked(component);
}

void ModDestManager::ButtonClicked(UI::SmartComponent* component)
{
    auto* button = dynamic_cast<Button*>(component);
    if (!button)
        return;
    // The state is taken as the one the click has led to: on opens the button's zone, off closes
    // just that zone.
    const bool on = button->GetToggleState();
    // Finds the clicked component's slot in a group, or -1. The same slot number then selects the
    // zone.
    const auto indexIn = [component](const auto& group) {
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i].Get() == component)
                return static_cast<int>(i);
        return -1;
    };
    if (mSeqButton.Get() == component) {
        if (on) {
            Show(mSeqZone, true);
            ShowOnly(mOpZones, -1);
            ShowOnly(mLfoZones, -1);
            AllOff(mOpButtons);
            AllOff(mLfoButtons);
        } else {
            Show(mSeqZone, false);
        }
    } else if (const int o = indexIn(mOpButtons); o >= 0) {
        // The sub-zones close whether the operator was switched on or off, so a pitch or envelope
        // zone opened for one operator does not stay behind when another is chosen.
        AllOff(mPitchButtons);
        AllOff(mEnvButtons);
        ShowOnly(mCoarseZones, -1);
        ShowOnly(mEnvZones, -1);
        if (on) {
            ShowOnly(mOpZones, o);
            AllOff(mOpButtons, o);
            AllOff(mLfoButtons);
            SetOn(mSeqButton, false);
        } else {
            Show(mOpZones[static_cast<size_t>(o)], false);
        }
    } else if (const int l = indexIn(mLfoButtons); l >= 0) {
        if (on) {
            ShowOnly(mLfoZones, l);
            AllOff(mOpButtons);
            SetOn(mSeqButton, false);
            AllOff(mLfoButtons, l);
        } else {
            Show(mLfoZones[static_cast<size_t>(l)], false);
        }
    } else if (const int p = indexIn(mPitchButtons); p >= 0) {
        // Pitch and envelope exclude each other: opening one closes the other's zones and clears
        // its buttons. The operator buttons and zones are not touched.
        if (on) {
            ShowOnly(mCoarseZones, p);
            ShowOnly(mEnvZones, -1);
            AllOff(mEnvButtons);
            AllOff(mPitchButtons, p);
        } else {
            Show(mCoarseZones[static_cast<size_t>(p)], false);
        }
    } else if (const int e = indexIn(mEnvButtons); e >= 0) {
        if (on) {
            ShowOnly(mEnvZones, e);
            ShowOnly(mCoarseZones, -1);
            AllOff(mPitchButtons);
            AllOff(mEnvButtons, e);
        } else {
            Show(mEnvZones[static_cast<size_t>(e)], false);
        }
    } else {
        // A button outside the panel's groups changes nothing, so the repaint is skipped.
        return;
    }
    Repaint();
}

// One deleted component ends the manager's work: it unhooks from the others, leaves out the dying
// one, and drops all its pointers. Later presses then find no combo box to match.
void ModDestManager::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (const Watched& entry : mListened)
        if (UI::SmartComponent* other = entry.Get(); other && other != component)
            other->RemoveListener(this);
    mListened.clear();
    mComboboxes.clear();
    for (auto* group : {&mOpButtons, &mPitchButtons, &mEnvButtons, &mOpZones, &mEnvZones, &mCoarseZones})
        for (Watched& entry : *group)
            entry.Reset();
    for (auto* group : {&mLfoButtons, &mLfoZones})
        for (Watched& entry : *group)
            entry.Reset();
    mSeqButton.Reset();
    mSeqZone.Reset();
    mLabel.Reset();
    mMain.Reset();
}

} // namespace Norvane::Operon
