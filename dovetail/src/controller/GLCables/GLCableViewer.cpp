/*
 * Draws patch cables between input and output jacks and turns mouse drags on the jacks into
 * parameter edits. mCables owns the cables at rest and mDragged the one in hand, while mPlugMap
 * records which jack holds which cable end; these and the jacks' cable counts have to change
 * together. PressOn, DragTo and ReleaseAt carry out a drag, and UpdateViewFromModel works the
 * other way, from a parameter to a cable. UpdateAfterChildrenLoading has to find the jacks first.
 * RenderOpenGLContent steps, rebuilds and draws the cables.
 */
#include "GLCableViewer.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "CException.h"
#include "xml_tools.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace Norvane::DovetailV {

using namespace juce::gl;
using GLCables::Cable;
using GLCables::CablePlug;
using JuceNorvaneLib::IParameterController;
namespace UI = JuceNorvaneLib::DeclarativeUI;

namespace {

constexpr float kPi = 3.14159265358979f;
// A random angle inside a sector (0 to pi / 6) and anywhere (0 to pi).
constexpr float kSectorRandom = 1.5979454e-5f;
// Both factors are an angle divided by 32767, the largest value of NextRandom(): 9.587673e-5 *
// 32767 is about 3.14159. They have to change together with that range.
constexpr float kHalfTurnRandom = 9.587673e-5f;

// std::atoi stops at the first character that is not a digit, so "12px" gives 12 and text without
// a leading number gives 0.
int32_t LeadingInteger(const UI::XmlAttribute* attribute)
{
    return static_cast<int32_t>(std::atoi(XmlTools::AttributeValue(attribute).c_str()));
}

// Runs of "_" count as one separator; no empty element arises.
std::vector<std::string> SplitOrder(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        // For "3__0" the first pass takes "3", the second finds a separator right at start and
        // adds nothing, and the third finds none and takes "0".
        const size_t end = text.find('_', start);
        if (end != start)
            parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

} // namespace

// Negative jack counts become 0. The generator is seeded with the clock in whole seconds, so the
// cables vary from run to run, while two viewers made within the same second draw the same
// numbers.
GLCableViewer::GLCableViewer(const std::string& name, UI::IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& paramIds, int32_t nbInputs, int32_t nbOutputs,
                             int32_t noneIndex)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramIds, this),
      mParamIds(paramIds), mNbInputs(std::max(nbInputs, 0)), mNbOutputs(std::max(nbOutputs, 0)),
      mNoneIndex(noneIndex),
      mRandom(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count()))
{
    mOpenGLRendered = true;
    // The painted interface leaves this area to the OpenGL pass, which draws
    // the panel, the jacks' sockets and the cables.
    getProperties().set("openGLOwnsArea", true);
    // An item index counts through all sub-menus of its side, a sub-menu index is a position in
    // the list, and any value other than 0 enables.
    RegisterSlot<void(int, int)>("SetInputMenuItemEnabled",
                                 [this](int index, int value) { SetItemEnabled(mInputSubMenus, index, value); });
    RegisterSlot<void(int, int)>("SetInputSubMenuEnabled",
                                 [this](int index, int value) { SetSubMenuEnabled(mInputSubMenus, index, value); });
    RegisterSlot<void(int, int)>("SetOutputMenuItemEnabled",
                                 [this](int index, int value) { SetItemEnabled(mOutputSubMenus, index, value); });
    RegisterSlot<void(int, int)>("SetOutputSubMenuEnabled",
                                 [this](int index, int value) { SetSubMenuEnabled(mOutputSubMenus, index, value); });
}

GLCableViewer::~GLCableViewer()
{
    EndLife();
    // An update still pending from triggerAsyncUpdate() must not reach a destroyed viewer.
    cancelPendingUpdate();
    // A place can still be null here if UpdateAfterChildrenLoading stopped part-way with an
    // exception.
    for (Input* input : mInputs)
        if (input)
            input->RemoveListener(this);
    for (Output* output : mOutputs)
        if (output)
            output->RemoveListener(this);
}

// Builds a viewer from its XML node and hands it to the caller, who owns it. The list of parameter
// ids comes first; the single id counts only when the list is empty.
GLCableViewer* GLCableViewer::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::XmlNode* style =
        UI::GetPredefinedStyle(UI::FindAttribute("predefined-style", node, nullptr), context.mPredefinedStyles,
                               context.mConstants);
    const UI::ParametersAttributes parameters(node, name, context);
    std::vector<uint32_t> ids;
    for (const int32_t id : parameters.mParamIds)
        ids.push_back(static_cast<uint32_t>(id));
    if (ids.empty() && parameters.mParamId != -1)
        ids.push_back(static_cast<uint32_t>(parameters.mParamId));
    int32_t counts[3] = {};
    const char* const required[3] = {"nb-inputs", "nb-outputs", "none-index"};
    for (int i = 0; i < 3; ++i) {
        const UI::XmlAttribute* attribute = node->first_attribute(required[i]);
        XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, required[i], "");
        counts[i] = LeadingInteger(attribute);
    }
    // The unique_ptr frees the viewer if adding a sub-menu below throws; release() comes only
    // after everything has succeeded.
    auto viewer = std::make_unique<GLCableViewer>(name, context.mParameterControllerGenerator, ids, counts[0],
                                                  counts[1], counts[2]);
    viewer->SetModelsFolder(context.mResourcesFolder + "/models");
    // Input sub-menus are added before output ones, each kind in document order, which fixes the
    // indexes used by the slots. A sub-menu without a title or an order is left out.
    for (const bool inputs : {true, false})
        for (UI::XmlNode* child = node->first_node(inputs ? "input-submenu" : "output-submenu"); child;
             child = child->next_sibling(inputs ? "input-submenu" : "output-submenu")) {
            const UI::XmlAttribute* title = UI::FindAttribute("title", child, style);
            const UI::XmlAttribute* order = UI::FindAttribute("display-order", child, style);
            if (!title || !order)
                continue;
            if (inputs)
                viewer->AddInputSubMenu(XmlTools::AttributeValue(title), XmlTools::AttributeValue(order));
            else
                viewer->AddOutputSubMenu(XmlTools::AttributeValue(title), XmlTools::AttributeValue(order));
        }
    return viewer.release();
}

// ---------------------------------------------------------------------------
// Sub-menus

int32_t GLCableViewer::FirstItemCount()
{
    // Without a first binding or its controller the count is 0, and ParseDisplayOrder then refuses
    // every order that is not empty.
    const auto& bindings = GetBindings();
    return bindings.empty() || !bindings.front().mController ? 0
                                                             : std::max(bindings.front().mController->GetItemCount(), 0);
}

// Turns "2_0_1" into the items 2, 0, 1, all enabled, or throws. With 3 parameters and 5 items, an
// input order "0_3" fails on the value 3, and "0_1_2_0" passes the length test (4 of 5) but fails
// at position 3. A repeated value is accepted.
std::vector<GLCableViewer::SubMenuItem> GLCableViewer::ParseDisplayOrder(const std::string& text, bool forInputs)
{
    const std::string where = forInputs ? "Norvane::DovetailV::GLCableViewer::AddInputSubMenu"
                                        : "Norvane::DovetailV::GLCableViewer::AddOutputSubMenu";
    const std::string prefix = "display-order " + text + " attribute on component " + getName().toStdString();
    const std::vector<std::string> parts = SplitOrder(text);
    const auto items = static_cast<uint64_t>(FirstItemCount());
    const auto params = static_cast<uint64_t>(mParamIds.size());
    // An input sub-menu lists parameters (positions in the list), an output
    // sub-menu items of the first parameter: each is bounded by its own list,
    // in its values and in its positions.
    const uint64_t valueLimit = forInputs ? params : items;
    if (parts.size() > (forInputs ? items : params))
        throw CException(prefix + " not well formed (idxVstX_idxVstY_...)", where.c_str(), __LINE__);
    std::vector<SubMenuItem> result;
    for (size_t position = 0; position < parts.size(); ++position) {
        const int value = std::stoi(parts[position]);
        if (value < 0 || static_cast<uint64_t>(value) >= valueLimit)
            throw CException(prefix + " out of order for indexParam " + std::to_string(value), where.c_str(),
                             __LINE__);
        if (position >= valueLimit)
            throw CException(prefix + " out of order for indexDisplay " + std::to_string(position), where.c_str(),
                             __LINE__);
        result.push_back({value, true});
    }
    return result;
}

void GLCableViewer::AddInputSubMenu(const std::string& title, const std::string& displayOrder)
{
    mInputSubMenus.push_back({title, ParseDisplayOrder(displayOrder, true), true});
}

void GLCableViewer::AddOutputSubMenu(const std::string& title, const std::string& displayOrder)
{
    mOutputSubMenus.push_back({title, ParseDisplayOrder(displayOrder, false), true});
}

// The index runs on across the menus: with menus of 3 and 4 items, index 5 leaves 5 - 3 = 2, the
// third item of the second menu. An index below zero or past the last item changes nothing.
void GLCableViewer::SetItemEnabled(std::vector<SubMenu>& menus, int index, int value)
{
    if (index < 0)
        return;
    auto remaining = static_cast<size_t>(index);
    for (SubMenu& menu : menus) {
        if (remaining < menu.mItems.size()) {
            menu.mItems[remaining].mEnabled = value != 0;
            return;
        }
        remaining -= menu.mItems.size();
    }
}

void GLCableViewer::SetSubMenuEnabled(std::vector<SubMenu>& menus, int index, int value)
{
    if (index >= 0 && static_cast<size_t>(index) < menus.size())
        menus[static_cast<size_t>(index)].mEnabled = value != 0;
}

void GLCableViewer::SetModelsFolder(const std::string& folder)
{
    mModelsFolder = folder;
    // Dropping the meshes makes the next GetMeshes() read from the new folder.
    mMeshes.reset();
}

const std::shared_ptr<const GLCables::PlugMeshes>& GLCableViewer::GetMeshes()
{
    // Read once, on the first cable, and shared by every plug.
    if (!mMeshes)
        mMeshes = GLCables::PlugMeshes::Load(mModelsFolder);
    return mMeshes;
}

// ---------------------------------------------------------------------------
// Jacks

void GLCableViewer::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    mInputs.assign(static_cast<size_t>(mNbInputs), nullptr);
    for (int32_t i = 1; i <= mNbInputs; ++i) {
        const std::string jackName = name + " In " + std::to_string(i);
        auto* input = dynamic_cast<Input*>(GetChildComponent(jackName, true, 0));
        if (!input)
            NV_THROW("Cable Manager - Cable input not found: " + jackName);
        // An input's place follows its parameter's position in mParamIds and not its number: with
        // ids {20, 10}, "In 1" on parameter 10 goes to place 1. The ids are compared as unsigned,
        // so a negative one needs its own test.
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<uint32_t>(input->mParamId));
        const auto position = static_cast<size_t>(found - mParamIds.begin());
        if (found == mParamIds.end() || input->mParamId < 0 || position >= mInputs.size())
            NV_THROW("Cable Manager - Param id for cable input: " + jackName +
                     " not found in the cable manager param list");
        // Two inputs on one parameter would leave another input's place empty.
        if (mInputs[position])
            NV_THROW("Cable Manager - Param id for cable input: " + jackName + " already taken by " +
                     mInputs[position]->getName().toStdString());
        mInputs[position] = input;
        input->setInterceptsMouseClicks(true, false);
        input->AddListener(this);
    }
    const auto& bindings = GetBindings();
    mItemNames = bindings.empty() || !bindings.front().mController ? std::vector<std::string>{}
                                                                   : bindings.front().mController->GetItemNames();
    mOutputs.clear();
    for (int32_t j = 1; j <= mNbOutputs; ++j) {
        const std::string jackName = name + " Out " + std::to_string(j);
        auto* output = dynamic_cast<Output*>(GetChildComponent(jackName, true, 0));
        if (!output)
            NV_THROW("Cable Manager - Cable output not found: " + jackName);
        // ReleaseAt looks this target up again and writes its index as the item, so it has to be
        // in the list.
        if (std::find(mItemNames.begin(), mItemNames.end(), output->mOutTarget) == mItemNames.end())
            NV_THROW("Cable Manager - Target : " + output->mOutTarget + ", for cable ouput: " + jackName +
                     " not found in the cable manager out target list");
        mOutputs.push_back(output);
        output->setInterceptsMouseClicks(true, false);
        output->AddListener(this);
    }
    // No null test is needed: there are as many inputs as places, and no place was filled twice.
    for (Input* input : mInputs) {
        input->mBorder = false;
        input->repaint();
    }
    for (Output* output : mOutputs) {
        output->mBorder = false;
        output->repaint();
    }
    SmartComponent::ResizeSmartComponent();
}

void GLCableViewer::ResizeSmartComponent()
{
    // The base class goes first because PositionOf below reads the jacks' current bounds.
    SmartComponent::ResizeSmartComponent();
    // The jacks moved with the viewer: every plug goes back onto its jack.
    for (const auto& [end, jack] : mPlugMap)
        end->Plug(true, false, PositionOf(jack), end->mStackIndex, -1.0f);
    for (auto& cable : mCables)
        cable->mNeedsRebuild = true;
}

// Gives null for a null pointer as well as for a component that is not an IO.
GLCableViewer::IO* GLCableViewer::AsIO(Jack* jack)
{
    return dynamic_cast<IO*>(jack);
}

// The result is also the position of the input's parameter in mParamIds. The test of jack keeps a
// null argument from matching an empty place.
int32_t GLCableViewer::InputPosition(const Jack* jack) const
{
    for (size_t i = 0; i < mInputs.size(); ++i)
        if (jack && mInputs[i] == jack)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t GLCableViewer::OutputPosition(const Jack* jack) const
{
    for (size_t j = 0; j < mOutputs.size(); ++j)
        if (jack && mOutputs[j] == jack)
            return static_cast<int32_t>(j);
    return -1;
}

// The jack's centre, with both axes in units of the viewer's width. In a viewer 800 wide, a 40 x
// 20 jack at (380, 190) has its centre at (400, 200) and gives (0.5, 0.25). The width counts as at
// least 1, so an unsized viewer does not divide by zero.
juce::Point<float> GLCableViewer::PositionOf(const Jack* jack) const
{
    const float width = static_cast<float>(std::max(getWidth(), 1));
    if (!jack)
        return {};
    const juce::Point<int> topLeft = getLocalPoint(jack, juce::Point<int>());
    return {static_cast<float>(topLeft.x + jack->getWidth() / 2) / width,
            static_cast<float>(topLeft.y + jack->getHeight() / 2) / width};
}

GLCableViewer::Jack* GLCableViewer::JackAt(juce::Point<float> pixel)
{
    // The deepest component under the point may be a child of a jack, hence the walk up through
    // the parents. The first jack met decides: one that is not in this viewer's lists gives null.
    juce::Component* under = getComponentAt(pixel.roundToInt());
    for (; under && under != this; under = under->getParentComponent())
        if (auto* jack = dynamic_cast<Jack*>(under); jack && AsIO(jack))
            return InputPosition(jack) >= 0 || OutputPosition(jack) >= 0 ? jack : nullptr;
    return nullptr;
}

GLCableViewer::Jack* GLCableViewer::JackOf(const CablePlug* end) const
{
    for (const auto& [plugged, jack] : mPlugMap)
        if (plugged == end)
            return jack;
    return nullptr;
}

// An end sits in one jack at most, and a new entry goes to the back, the order in which
// RelayoutJack numbers a stack. The key is the address of an end inside a Cable; it stays valid
// when the cable's unique_ptr moves between mDragged and mCables.
void GLCableViewer::Map(CablePlug* end, Jack* jack)
{
    Unmap(end);
    mPlugMap.emplace_back(end, jack);
}

// Has to run before the cable is destroyed, or the map would keep a dangling key.
void GLCableViewer::Unmap(const CablePlug* end)
{
    mPlugMap.erase(std::remove_if(mPlugMap.begin(), mPlugMap.end(), [end](const auto& e) { return e.first == end; }),
                   mPlugMap.end());
}

// The top end has the highest stack index: 2 in a jack with 3 cables. This holds only while the
// indexes have no gaps, which RelayoutJack sees to for outputs.
CablePlug* GLCableViewer::FindTopEnd(const Jack* jack)
{
    IO* io = AsIO(const_cast<Jack*>(jack));
    if (!io)
        return nullptr;
    for (const auto& [end, in] : mPlugMap)
        if (in == jack && end->mStackIndex + 1 == io->GetNbCables())
            return end;
    return nullptr;
}

int32_t GLCableViewer::NextRandom()
{
    return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 32767)(mRandom));
}

// Splits the half turn into three sectors of pi / 3 and picks an angle in a free one, so that
// plugs stacked in a jack point apart. The angle keeps pi / 12 away from both borders: sector 1
// gives 75 to 105 degrees. Ends already mapped to the jack count as taken, so a new end is mapped
// after this call.
float GLCableViewer::ChooseSectorAngle(Jack* jack, int preferred)
{
    bool taken[3] = {false, false, false};
    for (const auto& [end, in] : mPlugMap) {
        if (in != jack)
            continue;
        // An angle of 1.4 gives 1.4 * 3 / pi = 1.34 and so sector 1; angles outside the three
        // sectors block none.
        const float sector = std::trunc(end->mAngle * 3.0f / kPi);
        if (sector >= 0.0f && sector < 3.0f)
            taken[static_cast<int>(sector)] = true;
    }
    const auto angleOf = [this](int sector) {
        return static_cast<float>(sector) * kPi / 3.0f + kPi / 12.0f + static_cast<float>(NextRandom()) * kSectorRandom;
    };
    if (preferred >= 0 && preferred <= 2 && !taken[preferred])
        return angleOf(preferred);
    // When the preferred sector is taken, the search for 2 runs downwards and that for any other
    // value upwards from 0, so -1 simply means the lowest free sector.
    if (preferred == 2) {
        for (int s = 2; s >= 0; --s)
            if (!taken[s])
                return angleOf(s);
    } else {
        for (int s = 0; s <= 2; ++s)
            if (!taken[s])
                return angleOf(s);
    }
    // All three sectors are taken: any angle in the half turn will do.
    return static_cast<float>(NextRandom()) * kHalfTurnRandom;
}

void GLCableViewer::WriteItem(int32_t paramId, int32_t item)
{
    if (paramId < 0)
        return;
    // Only the viewer's own parameters are written: an unbound id would fall
    // back to the first binding's controller.
    IParameterController* controller = FindBindingController(paramId);
    if (!controller)
        return;
    // The item becomes a value from 0 to 1: item 2 of 5 gives 2 / 4 = 0.5. An item out of range is
    // clamped, and a list of one item or none gives 0 instead of dividing by zero.
    const int32_t count = controller->GetItemCount();
    const float value = count <= 1 ? 0.0f
                                   : static_cast<float>(std::clamp(item, 0, count - 1)) / static_cast<float>(count - 1);
    controller->BeginEdit();
    controller->SetValue(value, false);
    controller->EndEdit();
}

// Removes the cable that owns this end, at rest or in hand. Both ends leave their jacks and the
// map while the cable still exists; the jacks are laid out again once it is gone. The end passed
// in is invalid afterwards.
void GLCableViewer::DeleteCable(CablePlug* end)
{
    Cable* owner = nullptr;
    for (auto& cable : mCables)
        if (&cable->mEndA == end || &cable->mEndB == end)
            owner = cable.get();
    const bool dragged = !owner && mDragged && (&mDragged->mEndA == end || &mDragged->mEndB == end);
    if (dragged)
        owner = mDragged.get();
    if (!owner)
        return;
    std::vector<Jack*> jacks;
    for (CablePlug* plug : {&owner->mEndA, &owner->mEndB})
        if (Jack* jack = JackOf(plug)) {
            if (IO* io = AsIO(jack))
                io->RemoveCable();
            Unmap(plug);
            jacks.push_back(jack);
        }
    // The hovered end is a plain pointer into the cable that is about to be destroyed.
    if (mHoveredEnd == &owner->mEndA || mHoveredEnd == &owner->mEndB)
        mHoveredEnd = nullptr;
    if (dragged) {
        // The parameters moved the cable in hand elsewhere: the drag ends.
        mDragged.reset();
        mSourceJack = nullptr;
        EndDrag();
    } else {
        mCables.erase(std::find_if(mCables.begin(), mCables.end(), [owner](const auto& c) { return c.get() == owner; }));
    }
    for (Jack* jack : jacks)
        RelayoutJack(jack);
}

// Renumbers an output's ends from 0 in map order, which closes the gap a removed cable leaves:
// indexes 0 and 2 become 0 and 1. The ends are coloured while the output has no room left. For an
// input only the rebuild flags are set.
void GLCableViewer::RelayoutJack(Jack* jack)
{
    auto* output = dynamic_cast<Output*>(jack);
    if (output) {
        int32_t counter = 0;
        const juce::Point<float> at = PositionOf(jack);
        for (const auto& [end, in] : mPlugMap) {
            if (in != jack)
                continue;
            end->Plug(true, false, at, counter, -1.0f);
            ++counter;
            end->mColoured = !output->CanAddCable();
        }
    }
    for (auto& cable : mCables)
        cable->mNeedsRebuild = true;
}

// Makes the cable of one input match its second parameter, whose item index is a position in
// mOutputs; 0 stands for no cable. An id that is no input's second parameter and an index out of
// range leave everything as it is.
void GLCableViewer::UpdateViewFromModel(int32_t paramId)
{
    Input* input = nullptr;
    for (Input* candidate : mInputs)
        if (candidate && candidate->mSecondParamId == paramId) {
            input = candidate;
            break;
        }
    if (!input)
        return;
    IParameterController* controller = FindBindingController(paramId);
    const int32_t b = controller ? controller->GetItemIndex() : 0;
    if (b < 0 || b >= mNbOutputs)
        return;
    bool removed = false;
    for (const auto& [end, jack] : mPlugMap)
        if (jack == input) {
            // DeleteCable erases entries from mPlugMap, the very vector this loop walks, so the
            // loop has to stop right after it.
            DeleteCable(end);
            removed = true;
            break;
        }
    Output* output = nullptr;
    if (static_cast<size_t>(b) < mOutputs.size())
        output = mOutputs[static_cast<size_t>(b)];
    if (b != 0 && output) {
        const juce::Point<float> from = PositionOf(input);
        const juce::Point<float> to = PositionOf(output);
        const int32_t s = input->AddCable();
        auto cable = std::make_unique<Cable>(GetMeshes(), output->mCableColour, from, to, from, s, NextRandom());
        cable->mEndA.mAngle = ChooseSectorAngle(input, 1);
        cable->mEndA.mColoured = true;
        // The sector is chosen before the new end joins the output's stack,
        // where its own first angle would take a sector.
        const float angle = ChooseSectorAngle(output, to.x < from.x ? 0 : 2);
        Map(&cable->mEndA, input);
        Map(&cable->mEndB, output);
        const int32_t stack = output->AddCable();
        cable->PlugEnd(false, to, false, stack, angle);
        // End A received its angle after construction, so its tip and handle are computed again.
        cable->mEndA.ComputeTip();
        cable->mEndA.ComputeHandle();
        cable->mNeedsRebuild = true;
        // The new cable is not in mCables yet, so its rebuild flag is set separately above. The
        // layout still reaches its output end, because that is already in the map.
        RelayoutJack(output);
        mCables.push_back(std::move(cable));
        repaint();
    } else if (removed) {
        repaint();
    }
}

// ---------------------------------------------------------------------------
// Mouse

void GLCableViewer::Highlight(bool inputs, bool red)
{
    // All rings go off first; then the chosen side lights up where a jack has room and the other
    // side goes dark. A ring sits on the top end, so an empty jack shows only its own highlight.
    for (const auto& [end, jack] : mPlugMap) {
        end->mRingVisible = false;
        end->mRingHovered = false;
    }
    const auto mark = [this, red](Jack* jack, bool on) {
        IO* io = AsIO(jack);
        io->mHighlighted = on && io->CanAddCable();
        jack->repaint();
        if (!io->mHighlighted)
            return;
        if (CablePlug* top = FindTopEnd(jack)) {
            top->mRingVisible = true;
            top->mRingRed = red;
        }
    };
    for (Input* input : mInputs)
        mark(input, inputs);
    for (Output* output : mOutputs)
        mark(output, !inputs);
}

// mHoveredJack and mHoveredComponent are the same jack seen through two types. Clearing them
// before each new hit test keeps at most one jack hovered.
void GLCableViewer::ClearHover()
{
    if (mHoveredJack) {
        mHoveredJack->mHovered = false;
        if (mHoveredComponent)
            mHoveredComponent->repaint();
    }
    if (mHoveredEnd)
        mHoveredEnd->mRingHovered = false;
    mHoveredJack = nullptr;
    mHoveredComponent = nullptr;
    mHoveredEnd = nullptr;
}

void GLCableViewer::onSmartComponentMouseDown(UI::SmartComponent* child, const juce::MouseEvent& event)
{
    (void)event;
    PressOn(child);
}

void GLCableViewer::onSmartComponentMouseDrag(UI::SmartComponent* child, const juce::MouseEvent& event)
{
    // JUCE keeps sending drag and release events to the jack that was pressed, with positions
    // relative to it. They are converted to the viewer's coordinates, and JackAt finds the jack
    // under the mouse.
    DragTo(getLocalPoint(child, event.position));
}

void GLCableViewer::onSmartComponentMouseUp(UI::SmartComponent* child, const juce::MouseEvent& event)
{
    ReleaseAt(getLocalPoint(child, event.position));
}

// A jack with room starts a new cable that hangs from it by end A. A full input gives up its
// cable, whose end then follows the mouse, and a full output does nothing.
void GLCableViewer::PressOn(Jack* jack)
{
    const bool fromInput = InputPosition(jack) >= 0;
    if (!fromInput && OutputPosition(jack) < 0)
        return;
    // A press while a drag is under way (a second button) changes nothing.
    if (mDragged)
        return;
    IO* io = AsIO(jack);
    const juce::Point<float> p = PositionOf(jack);
    if (io->CanAddCable()) {
        mDragFromInput = fromInput;
        const int32_t s = io->AddCable();
        auto* output = dynamic_cast<Output*>(jack);
        const juce::Colour colour = fromInput ? kInputCableColour : output->mCableColour;
        mDragged = std::make_unique<Cable>(GetMeshes(), colour, p, p, p, s, NextRandom());
        // With other cables in the jack, the new end turns to a free sector. It is mapped only
        // afterwards, so its own angle does not count.
        if (s > 0) {
            mDragged->mEndA.mAngle = ChooseSectorAngle(jack, -1);
            mDragged->mEndA.ComputeTip();
            mDragged->mEndA.ComputeHandle();
            mDragged->Rebuild();
        }
        Map(&mDragged->mEndA, jack);
        mDraggedEndA = false;
        mDragged->MoveEnd(false, p);
        // An input's end is coloured at once, an output's end only when this cable has filled the
        // output.
        mDragged->mEndA.mColoured = fromInput || !io->CanAddCable();
        // From an input the free outputs light up (green rings), from an
        // output the free inputs (red rings).
        Highlight(!fromInput, !fromInput);
        mSourceJack = jack;
        repaint();
        return;
    }
    auto* input = dynamic_cast<Input*>(jack);
    if (!input)
        return;
    // Picking up the cable in this input: the end sitting in it follows the mouse.
    Cable* picked = nullptr;
    CablePlug* end = nullptr;
    for (const auto& [plugged, in] : mPlugMap)
        if (in == jack) {
            end = plugged;
            break;
        }
    for (auto& cable : mCables)
        if (end && (&cable->mEndA == end || &cable->mEndB == end))
            picked = cable.get();
    if (!picked) {
        // No end is recorded here: the nearest cable end is taken.
        float best = 0.0f;
        for (auto& cable : mCables) {
            const float d = std::min(p.getDistanceFrom({cable->mEndA.mAnchor.x, cable->mEndA.mAnchor.y}),
                                     p.getDistanceFrom({cable->mEndB.mAnchor.x, cable->mEndB.mAnchor.y}));
            if (!picked || d < best) {
                picked = cable.get();
                best = d;
            }
        }
        if (!picked)
            return;
        end = picked->IsEndANearer(p) ? &picked->mEndA : &picked->mEndB;
    }
    // The count goes down before Highlight runs, so this input has room again and lights up as a
    // place to drop the cable.
    input->RemoveCable();
    input->mHovered = true;
    mHoveredJack = input;
    mHoveredComponent = input;
    // Only the unique_ptr moves; the cable stays where it is, so end and the map's keys remain
    // valid.
    auto owned = std::find_if(mCables.begin(), mCables.end(), [picked](const auto& c) { return c.get() == picked; });
    mDragged = std::move(*owned);
    mCables.erase(owned);
    mDraggedEndA = end == &mDragged->mEndA;
    mDragged->LiftEnd(mDraggedEndA, p);
    mDragged->MoveEnd(mDraggedEndA, p);
    // The end leaves the map before the parameters are written. If a write leads to
    // UpdateViewFromModel for this input, it then finds no cable here and does not delete the one
    // in hand.
    Unmap(end);
    mSourceJack = JackOf(&mDragged->End(!mDraggedEndA));
    // The cable now hangs from the jack of its other end: an output, so the
    // drop looks for an input.
    mDragFromInput = InputPosition(mSourceJack) >= 0;
    WriteItem(input->mParamId, mNoneIndex);
    WriteItem(input->mSecondParamId, 0);
    Highlight(true, true);
    repaint();
}

void GLCableViewer::DragTo(juce::Point<float> pixel)
{
    ClearHover();
    if (!mDragged)
        return;
    const float width = static_cast<float>(std::max(getWidth(), 1));
    // Cable coordinates are in units of the viewer's width, like those of PositionOf.
    mDragged->MoveEnd(mDraggedEndA, pixel / width);
    Jack* under = JackAt(pixel);
    if (under && under != mSourceJack) {
        mHoveredJack = AsIO(under);
        mHoveredComponent = under;
        mHoveredJack->mHovered = true;
        under->repaint();
        if ((mHoveredEnd = FindTopEnd(under)))
            mHoveredEnd->mRingHovered = true;
    }
    repaint();
}

// Ends the drag by plugging the cable into the jack under the mouse or by discarding it. Without a
// drag only the hover is cleared.
void GLCableViewer::ReleaseAt(juce::Point<float> pixel)
{
    ClearHover();
    if (!mDragged)
        return;
    // A cable whose other end sits in no jack gets no target and is discarded.
    Jack* target = mSourceJack ? JackAt(pixel) : nullptr;
    Jack* inputJack = mDragFromInput ? mSourceJack : target;
    Jack* outputJack = mDragFromInput ? target : mSourceJack;
    auto* input = dynamic_cast<Input*>(inputJack);
    auto* output = dynamic_cast<Output*>(outputJack);
    // A drop needs one input and one output, both from this viewer's lists, and room in the
    // target. Two jacks of the same kind fail because one of the casts gives null.
    if (target && target != mSourceJack && input && output && InputPosition(input) >= 0 &&
        OutputPosition(output) >= 0 && AsIO(target)->CanAddCable()) {
        const auto found = std::find(mItemNames.begin(), mItemNames.end(), output->mOutTarget);
        // The first parameter receives the index of the output's target name, the second the
        // output's position, which UpdateViewFromModel reads back.
        WriteItem(input->mParamId, static_cast<int32_t>(found - mItemNames.begin()));
        WriteItem(input->mSecondParamId, OutputPosition(output));
        IO* io = AsIO(target);
        const int32_t s = io->AddCable();
        // A cable drawn from an input carries the input colour until its output is known.
        if (target == output)
            mDragged->Recolour(output->mCableColour);
        CablePlug& moving = mDragged->End(mDraggedEndA);
        const CablePlug& other = mDragged->End(!mDraggedEndA);
        const juce::Point<float> at = PositionOf(target);
        // The plug turns towards its own side: sector 2 when it lies to the right of the other
        // end, otherwise sector 0.
        const float angle = ChooseSectorAngle(target, moving.mAnchor.x > other.mAnchor.x ? 2 : 0);
        mDragged->PlugEnd(mDraggedEndA, at, true, s, angle);
        Map(&moving, target);
        moving.mColoured = !io->CanAddCable();
        mCables.push_back(std::move(mDragged));
    } else {
        // The end still plugged in leaves the map and the jack's count before the cable is
        // destroyed, and the rest of the stack then closes up. A cable picked up from an input
        // needs no further write, since PressOn has already reset that input's parameters.
        if (mSourceJack) {
            Unmap(&mDragged->End(!mDraggedEndA));
            if (IO* io = AsIO(mSourceJack))
                io->RemoveCable();
            Jack* source = mSourceJack;
            mDragged.reset();
            RelayoutJack(source);
        }
        mDragged.reset();
    }
    EndDrag();
}

// Puts out all highlights and rings and drops whatever is still in hand. After a successful drop
// mDragged is already empty, because the cable has moved to mCables.
void GLCableViewer::EndDrag()
{
    for (Input* input : mInputs) {
        input->mHighlighted = false;
        input->repaint();
    }
    for (Output* output : mOutputs) {
        output->mHighlighted = false;
        output->repaint();
    }
    for (const auto& [end, jack] : mPlugMap)
        end->mRingVisible = false;
    mDragged.reset();
    mSourceJack = nullptr;
    repaint();
}

// ---------------------------------------------------------------------------
// Drawing

bool GLCableViewer::PrepareFrame(std::vector<Cable*>& order)
{
    bool animated = false;
    order.clear();
    for (auto& cable : mCables)
        order.push_back(cable.get());
    std::vector<Cable*> all = order;
    if (mDragged)
        all.push_back(mDragged.get());
    for (Cable* cable : all) {
        // Read before Step(), so the frame in which an animation finishes still asks for one more.
        const bool wasAnimating = cable->mEndA.IsAnimating() || cable->mEndB.IsAnimating();
        // Step() stands first so that the animation advances even when the cable is already marked
        // for a rebuild.
        if (cable->Step() || cable->mNeedsRebuild) {
            cable->Rebuild();
            ++mRebuilds;
        }
        animated = animated || wasAnimating;
    }
    // Short cables are drawn before long ones, and equal spans keep their order in mCables. The
    // cable in hand is left out because it is drawn last, on its own.
    std::stable_sort(order.begin(), order.end(), [](const Cable* a, const Cable* b) { return a->Span() < b->Span(); });
    return animated;
}

void GLCableViewer::DrawJacks(float width) const
{
    // Each jack's socket: a dark hole in a light nut.
    const auto socket = [width, this](const Jack* jack) {
        if (!jack->isVisible())
            return;
        const juce::Point<float> c = PositionOf(jack) * width;
        // In a viewer 800 wide the hole has a radius of 6 pixels and the nut reaches out to 8.7.
        const float r = 0.0075f * width;
        JuceNorvaneLib::DrawGLArcBand(24, c, r, juce::Colour(0xFF8A949E), r * 1.45f, juce::Colour(0xFF4A535C), 0.0f,
                                      2.0f * kPi);
        JuceNorvaneLib::DrawGLArcBand(24, c, 0.0f, juce::Colour(0xFF050607), r, juce::Colour(0xFF20262C), 0.0f,
                                      2.0f * kPi);
    };
    for (const Input* input : mInputs)
        socket(input);
    for (const Output* output : mOutputs)
        socket(output);
}

// Draws one frame in a fixed order: panel and sockets, cables at rest, rings, and the cable in
// hand on its own. The depth test, culling and lighting are switched off again before it returns.
void GLCableViewer::RenderOpenGLContent()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Program 0 brings back the fixed-function pipeline, which the matrix, light and glBegin calls
    // below depend on.
    if (auto* context = GetRenderContext(); context && context->GetCurrentProgram() != 0)
        context->UseShaderProgram(0);
    glDisable(GL_TEXTURE_2D);
    mGrid.Clear();
    std::vector<Cable*> order;
    const bool animated = PrepareFrame(order);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with y pointing down. Near -0.2w and far 0 show the heights from 0 to
    // 0.2w, the higher the nearer: at a width of 500, from the panel up to 100.
    glOrtho(0.0, w, h, 1.0, -0.2 * w, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The panel at height 0 writes the depth that hides what lies below it
    // (the plugs' pins inside their jacks).
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The panel and the sockets lie flat on each other, so they are painted in call order; the
    // cables then go by depth.
    glDepthFunc(GL_ALWAYS);
    const juce::Colour panel = mBgColour.isTransparent() ? kPanelColour : mBgColour;
    glColor4f(panel.getFloatRed(), panel.getFloatGreen(), panel.getFloatBlue(), 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(w, 0.0f, 0.0f);
    glVertex3f(w, h, 0.0f);
    glVertex3f(0.0f, h, 0.0f);
    glEnd();
    DrawJacks(w);
    glDepthFunc(GL_LESS);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The meshes are drawn through glScalef, which also changes the length of their normals;
    // without this the lighting would depend on the scale.
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat position[] = {-w, h, 4.0f * h, 1.0f};
    const GLfloat direction[] = {w, -0.7f * h, -4.0f * h};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    // OpenGL transforms the light's position by the modelview matrix current at this call, so it
    // has to be the identity here. The cable in hand is lit by the same setting later.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
    for (const Cable* cable : order)
        cable->Draw(w, mGrid);

    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    // The rings are drawn unlit and without regard to depth, so no cable at rest covers them.
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const auto& [end, jack] : mPlugMap)
        end->DrawRing(w);

    // Lighting, culling and the depth comparison were changed for the rings and have to be set
    // again for this cable.
    if (mDragged) {
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        mDragged->Draw(w, mGrid);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Drawing runs in the OpenGL pass, so the request for the next animation step is posted to the
    // message thread. Once no cable is moving, no further request is made here.
    if (animated)
        triggerAsyncUpdate();
}

} // namespace Norvane::DovetailV
