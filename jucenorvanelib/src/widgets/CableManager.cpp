/*
 * Edits the connections between input and output jacks by dragging cables or through menus, and
 * animates the cables. The connections live in the parameters, one per input, whose value selects
 * an item; drags and menus write them through SetInputIndex, and UpdateCable lays the cable from
 * what GetInputIndex reads back. mInputs and mCables are indexed by parameter position and
 * mOutputs by item position, so null slots are normal. Create builds the manager and its sub-menus
 * first; the jacks are looked up later, in UpdateAfterChildrenLoading, which must run before a
 * cable can appear. A timer then steps the cables, which share mPhysics.
 */
#include "widgets/CableManager.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "dialogs/Presenter.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The standard conversions, with the same texts whichever library runs them.
int32_t ToInt(const std::string& text)
{
    // stoi skips leading blanks and stops at the first character that is not a digit, so "12px"
    // reads as 12; text without a leading number throws.
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

float ToFloat(const std::string& text)
{
    try {
        return std::stof(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stof argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stof argument out of range");
    }
}

juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// Only a missing attribute yields the fallback; one that is present but holds no number throws
// from ToInt.
int32_t IntAttribute(const XmlNode* node, const char* name, int32_t fallback)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute ? ToInt(XmlTools::AttributeValue(attribute)) : fallback;
}

int32_t RequiredInt(const XmlNode* node, const char* name, const std::string& component)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, component);
    return ToInt(XmlTools::AttributeValue(attribute));
}

void ReadPhysics(const XmlNode* node, const ElementReader& read, CablePhysics& physics)
{
    const struct {
        const char* mName;
        double CablePhysics::*mField;
    } fields[] = {{"gravity", &CablePhysics::mGravity},
                  {"spring_damping", &CablePhysics::mSpringDamping},
                  {"air_damping", &CablePhysics::mAirDamping},
                  {"spring_strength", &CablePhysics::mSpringStrength},
                  {"delta_time", &CablePhysics::mDeltaTime},
                  {"mass", &CablePhysics::mMass},
                  {"finger_strength", &CablePhysics::mFingerStrength},
                  {"finger_size", &CablePhysics::mFingerSize},
                  {"cable_tension", &CablePhysics::mCableTension}};
    // An attribute that is absent leaves the field at the value it already had. The numbers are
    // parsed as float and then widened, so they carry float precision only.
    for (const auto& field : fields)
        if (const XmlAttribute* attribute = node->first_attribute(field.mName))
            physics.*field.mField = static_cast<double>(ToFloat(XmlTools::AttributeValue(attribute)));
    if (const XmlAttribute* attribute = node->first_attribute("finger_active"))
        physics.mFingerActive = XmlTools::GetBoolAttribute(attribute, read.ElementName());
}

// Returns at least one token, and keeps empty ones: "0_2_5" gives three, "3_" gives "3" and an
// empty token, on which ToInt throws.
std::vector<std::string> SplitAtUnderscores(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('_', start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return tokens;
        start = end + 1;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Jacks

CableInput* CableInput::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes params(node, name, context);
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    // -1 stands for "not given"; ShowInputMenu tests for values from 0 up before it uses either
    // index.
    const int32_t noneIndex = read.Has("none-index") ? ToInt(read.Raw("none-index")) : -1;
    const int32_t bypassIndex = read.Has("bypass-index") ? ToInt(read.Raw("bypass-index")) : -1;
    // The caller receives a plain pointer to a new object.
    return new CableInput(name, params.mParamId, noneIndex, bypassIndex);
}

CableOutput* CableOutput::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlAttribute* target = node->first_attribute("out-target");
    XmlTools::RequireAttribute(target, __FILE__, __LINE__, "out-target", name);
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    // The target may be written as a constant, so it is resolved here; UpdateAfterChildrenLoading
    // later compares the result with the item names and refuses a target that matches none of
    // them.
    return new CableOutput(name, ResolveConstant(XmlTools::AttributeValue(target), context.mConstants),
                           read.Colour("cable-color", juce::Colour(0x00000000)));
}

// ---------------------------------------------------------------------------
// Construction

CableManager::CableManager(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<uint32_t>& paramIds, int32_t nbInputs, int32_t nbOutputs,
                           int32_t noneIndex, const CablePhysics& physics)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramIds, this),
      mParamIds(paramIds), mNbInputs(nbInputs), mNbOutputs(nbOutputs), mNoneIndex(noneIndex),
      mCurrentOutputIndex(noneIndex), mPhysics(physics)
{
    for (const uint32_t id : mParamIds)
        CheckParamIsDiscrete(static_cast<int32_t>(id));
    // The cable keeps the address of mPhysics, the manager's own copy, and not of the constructor
    // argument, which may be gone after the call. This is the cable that follows the pointer; it
    // is added hidden and shown only during a drag.
    mCurrentCable = std::make_unique<Cable>("Current Cable", 0, 0, 0, 0, &mPhysics);
    addChildComponent(mCurrentCable->GetStyle(), -1);
    // The negative case needs its own test: max turns -1 into 0, which would match an empty
    // parameter list.
    if (static_cast<size_t>(std::max(nbInputs, 0)) != mParamIds.size() || nbInputs < 0)
        NV_THROW("Cable Manager - The number of cable inputs does not match the number of parameters");
    RegisterSlot<void(int, int)>("SetInputMenuItemEnabled",
                                 [this](int index, int flag) { SetInputMenuItemEnabled(index, flag); });
    RegisterSlot<void(int, int)>("SetInputSubMenuEnabled",
                                 [this](int index, int flag) { SetInputSubMenuEnabled(index, flag); });
    RegisterSlot<void(int, int)>("SetOutputMenuItemEnabled",
                                 [this](int index, int flag) { SetOutputMenuItemEnabled(index, flag); });
    RegisterSlot<void(int, int)>("SetOutputSubMenuEnabled",
                                 [this](int index, int flag) { SetOutputSubMenuEnabled(index, flag); });
}

CableManager::~CableManager()
{
    // Ended first, since the menu callbacks are guarded by this life token and refer to the
    // manager.
    EndLife();
    stopTimer();
    // A slot is null when no jack was found for it, for instance if loading threw halfway.
    for (CableInput* input : mInputs)
        if (input)
            input->RemoveListener(this);
    for (CableOutput* output : mOutputs)
        if (output)
            output->RemoveListener(this);
}

CableManager* CableManager::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const int32_t nbInputs = RequiredInt(node, "nb-inputs", name);
    const int32_t nbOutputs = RequiredInt(node, "nb-outputs", name);
    const int32_t noneIndex = RequiredInt(node, "none-index", name);
    // Read for the skins that give it; each input carries its own.
    IntAttribute(node, "bypass-index", -1);
    const XmlNode* style = ElementReader::StyleOf(node, context);
    const ElementReader read{node, style, context};
    // Starts from the default constants; ReadPhysics overwrites those the node names.
    CablePhysics physics;
    ReadPhysics(node, read, physics);

    // Held by a unique_ptr until the end, so that a malformed sub-menu, which throws below, does
    // not leak the manager.
    std::unique_ptr<CableManager> manager =
        CreateParamBoundWidget<CableManager>(node, name, builder, [&](const ParametersAttributes& params) {
            std::vector<uint32_t> ids;
            for (const int32_t id : params.mParamIds)
                ids.push_back(static_cast<uint32_t>(id));
            // A node bound to a single parameter gives no list, so its one id becomes a list of
            // one; -1 means that there is none either.
            if (ids.empty() && params.mParamId != -1)
                ids.push_back(static_cast<uint32_t>(params.mParamId));
            return std::make_unique<CableManager>(name, context.mParameterControllerGenerator, ids, nbInputs,
                                                  nbOutputs, noneIndex, physics);
        });

    // The sub-menus can only be added now, because ParseDisplayOrder checks their entries against
    // the parameters and items of a constructed manager.
    for (XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        const bool inputs = element == "input-submenu";
        if (!inputs && element != "output-submenu")
            continue;
        const XmlAttribute* title = FindAttribute("title", child, style);
        const XmlAttribute* order = FindAttribute("display-order", child, style);
        // A sub-menu without a title or an order is skipped silently, unlike one whose order is
        // malformed.
        if (!title || !order)
            continue;
        if (inputs)
            manager->AddInputSubMenu(XmlTools::AttributeValue(title), XmlTools::AttributeValue(order));
        else
            manager->AddOutputSubMenu(XmlTools::AttributeValue(title), XmlTools::AttributeValue(order));
    }
    return manager.release();
}

// ---------------------------------------------------------------------------
// Sub-menus

std::vector<CableSubMenuItem> CableManager::ParseDisplayOrder(const std::string& text, bool forInputs)
{
    const std::string prefix = "display-order " + text + " attribute on component " + getName().toStdString();
    const std::vector<std::string> tokens = SplitAtUnderscores(text);
    const auto itemCount = static_cast<uint64_t>(std::max(ItemCount(), 0));
    const auto paramCount = static_cast<uint64_t>(mParamIds.size());
    // An input sub-menu lists parameter positions and an output sub-menu lists item indices, hence
    // the two limits. With 8 parameters, "0_2_7" is accepted for inputs and "0_2_8" throws. The
    // menus rely on this check when they use an entry as an index.
    const uint64_t entryLimit = forInputs ? paramCount : itemCount;
    if (tokens.size() > (forInputs ? itemCount : paramCount))
        NV_THROW(prefix + " not well formed (idxVstX_idxVstY_...)");
    std::vector<CableSubMenuItem> entries;
    for (size_t position = 0; position < tokens.size(); ++position) {
        const int32_t entry = ToInt(tokens[position]);
        // Unsigned: a negative entry is beyond every limit.
        if (static_cast<uint64_t>(static_cast<uint32_t>(entry)) >= entryLimit)
            NV_THROW(prefix + " out of order for indexParam " + std::to_string(entry));
        if (!forInputs && position >= itemCount)
            NV_THROW(prefix + " out of order for indexDisplay " + std::to_string(position));
        entries.push_back({entry, true});
    }
    return entries;
}

void CableManager::AddInputSubMenu(const std::string& title, const std::string& displayOrder)
{
    mInputSubMenus.push_back({title, ParseDisplayOrder(displayOrder, true), true});
}

void CableManager::AddOutputSubMenu(const std::string& title, const std::string& displayOrder)
{
    mOutputSubMenus.push_back({title, ParseDisplayOrder(displayOrder, false), true});
}

// The index counts entries through the sub-menus as if they formed one list: with menus of 3 and 4
// entries, index 5 leaves 2 after the first menu and so reaches the third entry of the second. An
// index past the last entry changes nothing.
void CableManager::SetItemEnabled(std::vector<CableSubMenu>& menus, int index, int flag)
{
    if (index < 0)
        return;
    auto remaining = static_cast<size_t>(index);
    for (CableSubMenu& menu : menus) {
        if (remaining < menu.mEntries.size()) {
            menu.mEntries[remaining].mEnabled = flag != 0;
            return;
        }
        remaining -= menu.mEntries.size();
    }
}

// Here the index is that of the sub-menu itself. The flags of its entries stay as they are, so
// they apply again once the sub-menu is enabled.
void CableManager::SetSubMenuEnabled(std::vector<CableSubMenu>& menus, int index, int flag)
{
    if (index >= 0 && static_cast<size_t>(index) < menus.size())
        menus[static_cast<size_t>(index)].mEnabled = flag != 0;
}

// ---------------------------------------------------------------------------
// Jacks and cables

int32_t CableManager::ItemCount()
{
    // The first parameter speaks for the others: its items are taken as the list of outputs that
    // any input can be connected to. Without parameters there is no front binding to ask.
    return mParamIds.empty() ? 0 : GetBindings().front().mController->GetItemCount();
}

std::vector<std::string> CableManager::ItemNames()
{
    return mParamIds.empty() ? std::vector<std::string>{} : GetBindings().front().mController->GetItemNames();
}

// The inverse of SetInputIndex. With 5 items a value of 0.5 gives 2.5, hence 2. An inputPosition
// without a binding throws from at().
int32_t CableManager::GetInputIndex(size_t inputPosition)
{
    IParameterController& controller = *GetBindings().at(inputPosition).mController;
    const int32_t count = controller.GetItemCount();
    if (count < 1)
        return 0;
    const auto index = static_cast<int32_t>(static_cast<float>(count) * controller.GetValue());
    // A value of 1.0 gives count itself, one past the last item, which the clamp brings back.
    return std::clamp(index, 0, count - 1);
}

// Changes the parameter only and does not touch the cable, which is laid by UpdateCable. An
// unknown position is ignored.
void CableManager::SetInputIndex(size_t inputPosition, int32_t index)
{
    if (inputPosition >= GetBindings().size())
        return;
    IParameterController& controller = *GetBindings()[inputPosition].mController;
    const int32_t count = controller.GetItemCount();
    // A menu answer that names no item leaves the connection alone.
    if (index < 0 || (count > 0 && index >= count))
        return;
    // Spreads the items over 0 to 1, both ends included: item 2 of 5 becomes 0.5 and item 4
    // becomes 1.0. GetInputIndex multiplies by count, not count - 1, which lands between the item
    // and the next, so truncation finds the same item. A single item has no span to divide by and
    // gets 0.
    const float value =
        count <= 1 ? 0.0f : static_cast<float>(std::clamp(index, 0, count - 1)) / static_cast<float>(count - 1);
    // The value is set between begin and end so that it forms one complete edit.
    controller.BeginEdit();
    controller.SetValue(value, true);
    controller.EndEdit();
}

// Null both for an index out of range and for an item that has no jack, so callers have to test
// the result.
CableOutput* CableManager::OutputAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mOutputs.size())
        return nullptr;
    return mOutputs[static_cast<size_t>(index)];
}

int32_t CableManager::PositionOfInput(const CableInput* input) const
{
    const auto found = std::find(mInputs.begin(), mInputs.end(), input);
    // The null test matters: mInputs can hold null slots, and a search for null would otherwise
    // return the position of the first of them.
    return found == mInputs.end() || !input ? -1 : static_cast<int32_t>(found - mInputs.begin());
}

int32_t CableManager::PositionOfOutput(const CableOutput* output) const
{
    const auto found = std::find(mOutputs.begin(), mOutputs.end(), output);
    // Same guard as for the inputs, and needed more often, as items without a jack leave null
    // slots in mOutputs.
    return found == mOutputs.end() || !output ? -1 : static_cast<int32_t>(found - mOutputs.begin());
}

// In the manager's coordinates, so that jacks with different parents can be joined by one cable.
juce::Point<int> CableManager::CentreOf(const juce::Component& jack)
{
    return getLocalPoint(&jack, juce::Point<int>(jack.getWidth() / 2, jack.getHeight() / 2));
}

void CableManager::SetHighlight(bool inputs, bool outputs)
{
    for (CableInput* input : mInputs)
        if (input) {
            input->mEditHighlight = inputs;
            input->repaint();
        }
    for (CableOutput* output : mOutputs)
        if (output) {
            output->mEditHighlight = outputs;
            output->repaint();
        }
}

// The geometry is rebuilt only when the points have moved enough for the style to report it, which
// spares a resting cable the work at each timer tick.
void CableManager::Redraw(Cable& cable)
{
    if (cable.GetStyle().HasMoved(cable.GetPoints()))
        cable.GetStyle().UpdateGeometry(cable.GetPoints());
}

void CableManager::UpdateAfterChildrenLoading()
{
    startTimer(kTimerMs);
    const std::string name = getName().toStdString();
    // Sized by parameters and filled by position, so the numbering of the jacks need not follow
    // the order of the parameters.
    mInputs.assign(mParamIds.size(), nullptr);
    mCables.clear();
    mCables.resize(mParamIds.size());
    // Indexed by item position, so that every item an input can take has a
    // place, with or without a jack.
    mOutputs.assign(static_cast<size_t>(std::max({ItemCount(), mNbOutputs, 0})), nullptr);

    // Jack names count from 1: a manager named "Mod" looks for "Mod In 1", "Mod In 2" and so on.
    for (int32_t i = 1; i <= mNbInputs; ++i) {
        const std::string jackName = name + " In " + std::to_string(i);
        auto* input = dynamic_cast<CableInput*>(GetChildComponent(jackName, true, 0));
        if (!input)
            NV_THROW("Cable Manager - Cable input not found: " + jackName);
        // The parameter id, not the number in the jack's name, decides which slot the jack gets.
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<uint32_t>(input->mParamId));
        if (found == mParamIds.end())
            NV_THROW("Cable Manager - Param id for cable input: " + jackName +
                     " not found in the cable manager param list");
        const auto position = static_cast<size_t>(found - mParamIds.begin());
        mInputs[position] = input;
        input->AddListener(this);
        // Only a starting place: ResizeSmartComponent below lays connected cables between the
        // centres of their jacks.
        const juce::Point<int> corner = getLocalPoint(input, juce::Point<int>());
        mCables[position] = std::make_unique<Cable>("Cable Input " + std::to_string(i), corner.x, corner.y, corner.x,
                                                    corner.y, &mPhysics);
        addChildComponent(mCables[position]->GetStyle(), -1);
    }
    // The cables just added were placed above it; the dragged one has to be drawn over them.
    mCurrentCable->GetStyle().toFront(false);

    const std::vector<std::string> items = ItemNames();
    for (int32_t j = 1; j <= mNbOutputs; ++j) {
        const std::string jackName = name + " Out " + std::to_string(j);
        auto* output = dynamic_cast<CableOutput*>(GetChildComponent(jackName, true, 0));
        if (!output)
            NV_THROW("Cable Manager - Cable output not found: " + jackName);
        // An output's slot is the position of its target among the item names, which is also the
        // index that GetInputIndex returns for it.
        const auto found = std::find(items.begin(), items.end(), output->mOutTarget);
        if (found == items.end())
            NV_THROW("Cable Manager - Target : " + output->mOutTarget + ", for cable ouput: " + jackName +
                     " not found in the cable manager out target list");
        mOutputs[static_cast<size_t>(found - items.begin())] = output;
        output->AddListener(this);
    }
    SetHighlight(false, false);
    // Comes last, because it needs jacks and cables in place to set the widths and lay the cables.
    ResizeSmartComponent();
}

void CableManager::ResizeSmartComponent()
{
    // The base class runs first, so the jacks' bounds are read after its work.
    SmartComponent::ResizeSmartComponent();
    // Also covers a resize that arrives before the jacks have been looked up.
    if (mInputs.empty() || !mInputs.front())
        return;
    // The width of the first input jack sets the thickness of all cables, the dragged one
    // included.
    const int thickness = mInputs.front()->getWidth();
    for (const std::unique_ptr<Cable>& cable : mCables)
        if (cable)
            cable->GetStyle().SetWidth(thickness);
    mCurrentCable->GetStyle().SetWidth(thickness);
    for (size_t i = 0; i < mInputs.size(); ++i)
        UpdateCable(i);
}

// Lays one cable anew from its parameter, or hides it. The cable starts straight and at rest, and
// the timer then lets it sag.
void CableManager::UpdateCable(size_t inputPosition)
{
    if (inputPosition >= mCables.size() || !mCables[inputPosition])
        return;
    Cable& cable = *mCables[inputPosition];
    const int32_t index = GetInputIndex(inputPosition);
    CableInput* input = mInputs[inputPosition];
    CableOutput* output = OutputAt(index);
    // The none index and the items below it count as unconnected: with a none index of 0, item 0
    // hides the cable and item 1 can show it. A connection to an item without a jack, or with a
    // hidden jack at either end, stays in the parameter but is not drawn.
    if (index <= mNoneIndex || !input || !output || !input->isVisible() || !output->isVisible()) {
        cable.GetStyle().setVisible(false);
        return;
    }
    const juce::Point<int> from = CentreOf(*input);
    const juce::Point<int> to = CentreOf(*output);
    cable.GetStyle().SetCableColour(output->mCableColour);
    cable.Reset(from.x, from.y, to.x, to.y);
    // The geometry is brought up to date before the cable is shown, so it does not appear at its
    // former place.
    Redraw(cable);
    cable.GetStyle().setVisible(true);
}

void CableManager::UpdateViewFromModel(int32_t paramId)
{
    // Parameters can change before the jacks are loaded; there is nothing to lay yet, and loading
    // reads the values itself.
    if (mCables.empty())
        return;
    for (size_t i = 0; i < mParamIds.size(); ++i)
        if (static_cast<int32_t>(mParamIds[i]) == paramId)
            UpdateCable(i);
}

// ---------------------------------------------------------------------------
// Mouse

void CableManager::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !component)
        return;
    // The event is relative to the component being dragged, while cables are drawn in the
    // manager's coordinates.
    const juce::Point<int> pointer = getLocalPoint(component, event.getPosition());
    Fire(mComponentDraggedYSignal, pointer.y);
    Cable& current = *mCurrentCable;
    // The first drag event picks the mode further down; later ones only pull the free end along
    // until mouse up clears the mode.
    if (mDragMode != kNoDrag) {
        current.MoveFreeEnd(pointer.x, pointer.y);
        Redraw(current);
        return;
    }
    if (auto* input = dynamic_cast<CableInput*>(component)) {
        const int32_t position = PositionOfInput(input);
        if (position < 0)
            return;
        // The meaning depends on the mode: a parameter position for a drag from an input, an item
        // position for a drag from an output.
        mDragSource = position;
        // Has to be read before the parameter is set to the none index below, since mouse up needs
        // the old connection to plug it in elsewhere.
        mCurrentOutputIndex = GetInputIndex(static_cast<size_t>(position));
        CableOutput* source = OutputAt(mCurrentOutputIndex);
        if (source)
            current.GetStyle().SetCableColour(source->mCableColour);
        // A connected input gives up its plug: the cable stays held at its output and looks for
        // another input, so inputs light up. If the item has no jack, the input's own centre holds
        // it instead.
        if (mCurrentOutputIndex > mNoneIndex) {
            mDragMode = kOutOfInput;
            const juce::Point<int> from = source ? CentreOf(*source) : CentreOf(*input);
            current.Reset(from.x, from.y, pointer.x, pointer.y);
            SetHighlight(true, false);
        } else {
            // An unconnected input starts a new cable, which can only end at an output, so the
            // outputs light up.
            mDragMode = kFromInput;
            const juce::Point<int> from = CentreOf(*input);
            current.Reset(from.x, from.y, pointer.x, pointer.y);
            SetHighlight(false, true);
        }
        Redraw(current);
        // The plug comes out at once, a default connection included.
        SetInputIndex(static_cast<size_t>(position), mNoneIndex);
    } else if (auto* output = dynamic_cast<CableOutput*>(component)) {
        const int32_t position = PositionOfOutput(output);
        if (position < 0)
            return;
        // Nothing is disconnected here: an output may feed several inputs, and the parameters
        // change only on mouse up.
        mDragMode = kFromOutput;
        mDragSource = position;
        SetHighlight(true, false);
        current.GetStyle().SetCableColour(output->mCableColour);
        const juce::Point<int> from = CentreOf(*output);
        current.Reset(from.x, from.y, pointer.x, pointer.y);
        Redraw(current);
    } else {
        // Neither kind of jack: returns before the cable is shown, with the mode still at no drag.
        return;
    }
    current.GetStyle().setVisible(true);
}

void CableManager::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    startTimer(kTimerMs);
    if (mDragMode != kNoDrag && component) {
        const juce::Point<int> pointer = getLocalPoint(component, event.getPosition());
        // The jack under the pointer, or the jack that holds what is under it.
        CableInput* input = nullptr;
        CableOutput* output = nullptr;
        // Starts at the innermost component and climbs through the parents, since a jack may have
        // children of its own. Reaching the manager means that the drop was on no jack.
        for (juce::Component* under = getComponentAt(pointer); under && under != this;
             under = under->getParentComponent()) {
            input = dynamic_cast<CableInput*>(under);
            output = dynamic_cast<CableOutput*>(under);
            if (input || output)
                break;
        }
        // Both lookups give -1 for a null jack, so a drop outside the jacks matches none of the
        // cases below. A cable pulled out of an input and dropped there stays disconnected.
        const int32_t inputPosition = PositionOfInput(input);
        const int32_t outputPosition = PositionOfOutput(output);
        // Dropping the plug on the input it came from restores the old connection; another input
        // takes it over and loses its own.
        if (mDragMode == kOutOfInput && inputPosition >= 0)
            SetInputIndex(static_cast<size_t>(inputPosition), mCurrentOutputIndex);
        else if (mDragMode == kFromOutput && inputPosition >= 0)
            SetInputIndex(static_cast<size_t>(inputPosition), mDragSource);
        else if (mDragMode == kFromInput && outputPosition >= 0)
            SetInputIndex(static_cast<size_t>(mDragSource), outputPosition);
    }
    // Runs for any release, with or without a drag, so neither the highlight nor the mode can
    // outlast the button.
    SetHighlight(false, false);
    mCurrentCable->GetStyle().setVisible(false);
    mDragMode = kNoDrag;
    mDragSource = -1;
}

void CableManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // isPopupMenu also accepts the platform's other gesture for a context menu, such as ctrl-click
    // on macOS.
    if (!event.mods.isRightButtonDown() && !event.mods.isPopupMenu())
        return;
    if (auto* output = dynamic_cast<CableOutput*>(component)) {
        const int32_t position = PositionOfOutput(output);
        if (position >= 0)
            ShowOutputMenu(*output, position);
    } else if (auto* input = dynamic_cast<CableInput*>(component)) {
        const int32_t position = PositionOfInput(input);
        if (position >= 0)
            ShowInputMenu(*input, static_cast<size_t>(position));
    }
}

void CableManager::ShowOutputMenu(CableOutput& output, int32_t position)
{
    const std::vector<std::string> items = ItemNames();
    juce::PopupMenu menu;
    menu.addSectionHeader(static_cast<size_t>(position) < items.size() ? Utf8(items[static_cast<size_t>(position)])
                                                                         : juce::String());
    // Offers the inputs that this output can be connected to. Ids are the parameter position plus
    // kConnectBaseId, which the callback subtracts again.
    for (const CableSubMenu& subMenu : mInputSubMenus) {
        juce::PopupMenu entries;
        for (const CableSubMenuItem& entry : subMenu.mEntries)
            entries.addItem(entry.mIndex + kConnectBaseId,
                            Utf8(GetBindings()[static_cast<size_t>(entry.mIndex)].mController->GetName()),
                            entry.mEnabled, false);
        menu.addSubMenu(Utf8(subMenu.mTitle), entries, subMenu.mEnabled);
    }
    bool connected = false;
    // The connection is stored on the input side only, so the inputs have to be searched to learn
    // whether this output is in use.
    for (size_t i = 0; i < mParamIds.size(); ++i)
        connected = connected || GetInputIndex(i) == position;
    if (connected) {
        menu.addSeparator();
        menu.addItem(kRemoveId, "Remove Connections");
    }
    // The callback keeps the position rather than the jack, so it does not depend on the reference
    // after this method has returned.
    GetPresenter().ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&output),
                            GetLifeToken().Guard([this, position](int id) {
                                if (id == kRemoveId) {
                                    // Removes the output from all inputs that use it, reading the
                                    // parameters again because they may have changed while the
                                    // menu was open.
                                    for (size_t i = 0; i < mParamIds.size(); ++i)
                                        if (GetInputIndex(i) == position)
                                            SetInputIndex(i, mNoneIndex);
                                } else if (id >= kConnectBaseId) {
                                    SetInputIndex(static_cast<size_t>(id - kConnectBaseId), position);
                                }
                            }));
}

void CableManager::ShowInputMenu(CableInput& input, size_t position)
{
    const std::vector<std::string> items = ItemNames();
    const int32_t current = GetInputIndex(position);
    juce::PopupMenu menu;
    menu.addSectionHeader(Utf8(GetBindings()[position].mController->GetName()));
    for (const CableSubMenu& subMenu : mOutputSubMenus) {
        juce::PopupMenu entries;
        // Passed on as the tick of the sub-menu, so the current connection can be found without
        // opening them all.
        bool holdsCurrent = false;
        for (const CableSubMenuItem& entry : subMenu.mEntries) {
            const bool ticked = entry.mIndex == current;
            holdsCurrent = holdsCurrent || ticked;
            // The fallback to the plain number covers an entry for which the name list is too
            // short.
            entries.addItem(entry.mIndex + kConnectBaseId,
                            static_cast<size_t>(entry.mIndex) < items.size()
                                ? Utf8(items[static_cast<size_t>(entry.mIndex)])
                                : juce::String(entry.mIndex),
                            entry.mEnabled, ticked);
        }
        menu.addSubMenu(Utf8(subMenu.mTitle), entries, subMenu.mEnabled, nullptr, holdsCurrent);
    }
    // An input without a none-index of its own is disconnected to the manager's.
    const int32_t noneIndex = input.mNoneIndex >= 0 ? input.mNoneIndex : mNoneIndex;
    // Compared with the input's own none index where it has one: with 3 there and 0 for the
    // manager, an input at 0 still offers removal, which sets it to 3.
    const bool removable = current != noneIndex;
    // Offered only while the input stands at the manager's none index, and only if it names a
    // bypass item.
    const bool bypassable = input.mBypassIndex >= 0 && current == mNoneIndex;
    if (removable || bypassable)
        menu.addSeparator();
    if (removable)
        menu.addItem(kRemoveId, "Remove Connection");
    if (bypassable)
        menu.addItem(kBypassId, "Bypass Default Connection");
    // Copied out, like noneIndex above, so that the callback does not read the jack later.
    const int32_t bypassIndex = input.mBypassIndex;
    GetPresenter().ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&input),
                            GetLifeToken().Guard([this, position, noneIndex, bypassIndex](int id) {
                                if (id == kRemoveId)
                                    SetInputIndex(position, noneIndex);
                                else if (id == kBypassId)
                                    SetInputIndex(position, bypassIndex);
                                else if (id >= kConnectBaseId)
                                    SetInputIndex(position, id - kConnectBaseId);
                            }));
}

void CableManager::onSmartComponentVisibilityChanged(SmartComponent* component, bool showing)
{
    // Only a jack hidden by itself loses its connections. If the manager or one of its parents is
    // hidden, as when a page is switched, the connections are kept.
    if (showing || !isVisible() || !isShowing())
        return;
    if (auto* input = dynamic_cast<CableInput*>(component)) {
        const int32_t position = PositionOfInput(input);
        // The comparison avoids an edit of the parameter when the input is already disconnected.
        if (position >= 0 && GetInputIndex(static_cast<size_t>(position)) != mNoneIndex)
            SetInputIndex(static_cast<size_t>(position), mNoneIndex);
    } else if (auto* output = dynamic_cast<CableOutput*>(component)) {
        const int32_t position = PositionOfOutput(output);
        if (position < 0)
            return;
        // Several inputs may be connected to the hidden output; all of them are released.
        for (size_t i = 0; i < mParamIds.size(); ++i)
            if (GetInputIndex(i) == position)
                SetInputIndex(i, mNoneIndex);
    }
}

// ---------------------------------------------------------------------------
// Simulation

void CableManager::timerCallback()
{
    const auto now = static_cast<int>(SteadyMilliseconds());
    const bool buttonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    // While a button is held with pushing active, the pointer position stays frozen, so a drag
    // does not sweep the other cables aside. With pushing off, it follows the pointer during a
    // cable drag.
    if (!buttonDown || (!mPhysics.mFingerActive && mDragMode != kNoDrag)) {
        const juce::Point<int> pointer = getMouseXYRelative();
        mPhysics.mFingerX = pointer.x;
        mPhysics.mFingerY = pointer.y;
    }
    mCurrentCable->mPointerDown = buttonDown;
    // Stepped even while hidden, so its step time stays current and a new drag does not begin with
    // a long catch-up.
    mCurrentCable->Step(now);
    Redraw(*mCurrentCable);
    for (const std::unique_ptr<Cable>& cable : mCables) {
        // Cables out of sight cost nothing here. Their step time stands still meanwhile, so the
        // first step after they reappear covers the pause, up to the limit of 100 iterations.
        if (!cable || !cable->GetStyle().isVisible() || !cable->GetStyle().isShowing())
            continue;
        cable->Step(now);
        Redraw(*cable);
    }
}

} // namespace Norvane::JuceNorvaneLib
