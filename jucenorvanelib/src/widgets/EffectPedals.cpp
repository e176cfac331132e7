/*
 * Keeps a row of pedal and effect slots on the skin in step with the parameters that select their
 * contents. EffectPedals and Stomps are created from an XML node, sort their panels by child name
 * in UpdateAfterChildrenLoading, and ignore UpdateViewFromModel until that has run. EffectPedals
 * has one set of effect panels for all slots, moves the chosen ones into place and shows the
 * cables that join the occupied slots. Stomps has separate panels for each slot and swaps two
 * slots when both would hold the same effect. In both, mWriting marks the widget's own parameter
 * writes, so that notifications arriving meanwhile are ignored.
 */
#include "widgets/EffectPedals.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kPedalsFunction = "Norvane::JuceNorvaneLib::EffectPedals::UpdateAfterChildrenLoading";

// The list of ids wins; the single id is used only when the list is empty, and -1 there means that
// none was given. The result can be empty, so the constructors check its size.
std::vector<uint32_t> IdsOf(const ParametersAttributes& attributes)
{
    std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    if (ids.empty() && attributes.mParamId != -1)
        ids.push_back(static_cast<uint32_t>(attributes.mParamId));
    return ids;
}

// Plain decimal text; what is no number reads as 0.
int32_t PlainInteger(const XmlAttribute* attribute)
{
    return static_cast<int32_t>(std::atoi(XmlTools::AttributeValue(attribute).c_str()));
}

const XmlAttribute* RequiredOnNode(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (!attribute)
        NV_THROW(std::string("Attribute (") + name + ") required not defined");
    return attribute;
}

// A parameter change the widget makes itself, written as a user's edit.
void WriteAsUser(IParameterController* controller, float value)
{
    if (!controller)
        return;
    controller->BeginEdit();
    controller->SetValue(value, true);
    controller->EndEdit();
}

} // namespace

// ---------------------------------------------------------------------------
// EffectPedals

EffectPedals::EffectPedals(const std::string& name, const EffectPedalsAttributes& attributes,
                           IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mAttributes(attributes), mParamIds(paramIds),
      mSlotCount(static_cast<int32_t>(paramIds.size()) - 1)
{
    // The ids are ordered: 0 is the output switch, 1 selects the pedal of slot 0, and k + 1
    // selects the effect of slot k. Six ids therefore make five slots. Later code indexes ids 0
    // and 1 and starts searches at begin() + 2 without checking again. The check also comes before
    // the two allocations, so a throw leaks neither cable.
    if (paramIds.size() < 2)
        NV_THROW("EffectPedals " + name + ": an output switch and a pedal selector are needed");
    mNoStomp = new SmartComponent("No Stomp Cable");
    mNoStompDirect = new SmartComponent("No Stomp Direct Cable");
}

EffectPedals::~EffectPedals()
{
    EndLife();
    // Not placed when their pictures were missing: then no child list owns them.
    for (SmartComponent* cable : {mNoStomp, mNoStompDirect})
        if (cable && !cable->getParentComponent())
            delete cable;
}

EffectPedalsAttributes EffectPedals::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    EffectPedalsAttributes attributes;
    // One picture serves the in cable of every slot, whereas the out and link cables have numbered
    // ones.
    attributes.mInCableImage = reader.Resolved("cable-in-img-path") + "1.png";
    if (!reader.Has("nb-slots"))
        NV_THROW("Attribute (nb-slots) required not defined");
    // Text that does not start with a number makes std::stoi throw, unlike PlainInteger, which
    // reads it as 0.
    const int32_t slots = std::stoi(reader.Raw("nb-slots"));
    attributes.mSlotWidth = static_cast<int32_t>(reader.RequiredNumber("slot-width"));
    // Appends prefix + number + ".png" for first to last, so entry n of the list is picture n + 1.
    // A missing attribute leaves the list empty. With five slots there are out pictures 1 to 5 but
    // link pictures 1 to 4, because a link spans at most four slots.
    const auto numbered = [&](const char* name, int32_t first, int32_t last, std::vector<std::string>& out) {
        if (!reader.Has(name))
            return;
        const std::string prefix = reader.Resolved(name);
        for (int32_t i = first; i <= last; ++i)
            out.push_back(prefix + std::to_string(i) + ".png");
    };
    numbered("cable-out-img-path", 1, slots, attributes.mOutCableImages);
    numbered("cable-direct-out-img-path", 1, slots, attributes.mDirectOutCableImages);
    numbered("cable-link-img-path", 1, slots - 1, attributes.mLinkCableImages);
    if (reader.Has("cable-nostomp-img-path"))
        attributes.mNoStompImage = reader.Resolved("cable-nostomp-img-path") + ".png";
    if (reader.Has("cable-nostomp-direct-img-path"))
        attributes.mNoStompDirectImage = reader.Resolved("cable-nostomp-direct-img-path") + ".png";
    return attributes;
}

EffectPedals* EffectPedals::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<EffectPedals>(node, name, builder,
                                                [&](const ParametersAttributes& attributes) {
                                                    return std::make_unique<EffectPedals>(
                                                        name, ReadAttributes(node, context),
                                                        context.mParameterControllerGenerator, IdsOf(attributes));
                                                })
        .release();
}

// Gives a cable that nothing owns yet, so the caller has to hand it to Place. When the picture is
// missing or fails to load, the cable is deleted, the failure logged and null returned.
SmartComponent* EffectPedals::MakeCable(const std::string& name, const std::string& image, const char* kind)
{
    auto cable = std::make_unique<SmartComponent>(name);
    if (image.empty() || !cable->LoadImageStripAttribute("bg-image", image, false)) {
        NV_LOG("init", kLogError, "There is no background image for the ", kind, " cable ", image, kPedalsFunction,
               __LINE__);
        return nullptr;
    }
    return cable.release();
}

// After this the cable belongs to the child list and has a parent component, which other methods
// take as the sign that it can be shown. Cables sent to the back are drawn behind their siblings.
void EffectPedals::Place(SmartComponent* cable, int x, int y, int width, int height, bool toBack)
{
    cable->setBounds(x, y, width, height);
    addAndMakeVisible(cable);
    AddChildComponent(cable);
    if (toBack)
        cable->toBack();
}

void EffectPedals::UpdateAfterChildrenLoading()
{
    // Runs before any cable is added, so only the skin's own children are hidden and kept on top.
    // Their order matters: a panel's place in mPedals or mEffects is the parameter value that
    // selects it.
    for (unsigned i = 0; i < GetChildComponentCount(); ++i) {
        SmartComponent* child = GetChildComponentAt(i);
        if (!child)
            continue;
        const juce::String childName = child->getName();
        // Tested first, so a name containing both words counts as a pedal.
        if (childName.contains("Pedal"))
            mPedals.push_back(child);
        else if (childName.contains("Effect"))
            mEffects.push_back(child);
        child->setVisible(false);
        child->setAlwaysOnTop(true);
    }
    // The slot width is kept as a share of the width at load time, so slot positions can be worked
    // out again after a resize. A slot width of 120 in a width of 600 gives 0.2. A zero width
    // gives 0 instead of a division by zero.
    mRatio = getWidth() > 0 ? static_cast<float>(mAttributes.mSlotWidth) / static_cast<float>(getWidth()) : 0.0f;
    mLinkCables.assign(static_cast<size_t>(std::max(mSlotCount - 1, 0)), {});
    // Set before the early return for an empty pedal list. Updates still run in that case, and the
    // getters' range checks then give null for each cable.
    mChildrenLoaded = true;
    if (mPedals.empty()) {
        NV_LOG("init", kLogError, "The list of pedals is empty ", kPedalsFunction, __LINE__);
        return;
    }

    const float width = static_cast<float>(getWidth());
    // The slot width in pixels, cut to a whole number. Together with the right edge and top of the
    // first pedal it is the base of the cable positions below.
    const int s = static_cast<int>(width * mRatio);
    const int r = mPedals.front()->getRight();
    const int y = mPedals.front()->getY();
    const auto imageSize = [](SmartComponent* cable) {
        int w = 0, h = 0;
        cable->GetImageAttributeSize("bg-image", w, h);
        return juce::Point<int>(w, h);
    };
    // Slots beyond "nb-slots" have no numbered pictures: they get no cables.
    const int32_t cabled = std::min(mSlotCount, static_cast<int32_t>(mAttributes.mOutCableImages.size()));
    // All three lists get one entry per slot, null where a cable could not be made. GetAllCables
    // walks them with a single index and relies on their equal lengths.
    mInCables.assign(static_cast<size_t>(mSlotCount), nullptr);
    mOutCables.assign(static_cast<size_t>(mSlotCount), nullptr);
    mDirectOutCables.assign(static_cast<size_t>(mSlotCount), nullptr);
    for (int32_t i = 0; i < mSlotCount; ++i) {
        // Entry span - 1 of row i is the link from slot i to slot i + span, so each row is one
        // shorter than the one before. With five slots, row 1 has three entries, for slots 2, 3
        // and 4. The last slot has no row.
        if (i < mSlotCount - 1)
            mLinkCables[static_cast<size_t>(i)].assign(static_cast<size_t>(mSlotCount - 1 - i), nullptr);
        if (i >= cabled)
            continue;
        // A slot whose in cable fails gets no link or out cables either.
        SmartComponent* in = MakeCable("In Cable " + std::to_string(i), mAttributes.mInCableImage, "IN");
        if (!in)
            continue;
        mInCables[static_cast<size_t>(i)] = in;
        const juce::Point<int> inSize = imageSize(in);
        // Puts the cable's bottom edge a sixth of a slot below the top of the pedal. With s = 120,
        // y = 200 and a picture 90 high, the top is 20 + 200 - 90 = 130 and the bottom 220.
        Place(in, static_cast<int>(width * mRatio * static_cast<float>(i)), s / 6 + y - inSize.y, inSize.x, inSize.y,
              false);

        for (int32_t j = i + 1; j < mSlotCount; ++j) {
            // The picture depends on the distance alone: the links 0 to 2 and 1 to 3 both use the
            // second one. Since the distance grows with j, the first one without a picture ends
            // the loop.
            const size_t span = static_cast<size_t>(j - i);
            if (span > mAttributes.mLinkCableImages.size())
                break;
            SmartComponent* link =
                MakeCable("Link Cable " + std::to_string(i) + " to " + std::to_string(j),
                          mAttributes.mLinkCableImages[span - 1], "link");
            if (!link)
                continue;
            mLinkCables[static_cast<size_t>(i)][span - 1] = link;
            const juce::Point<int> size = imageSize(link);
            Place(link, static_cast<int>(width * mRatio * static_cast<float>(i) + static_cast<float>(r - s / 2)),
                  y - s / 4, size.x, size.y, false);
        }

        SmartComponent* out = MakeCable("Out Cable " + std::to_string(i),
                                        mAttributes.mOutCableImages[static_cast<size_t>(i)], "out");
        if (!out)
            continue;
        mOutCables[static_cast<size_t>(i)] = out;
        const juce::Point<int> outSize = imageSize(out);
        // The position does not depend on i: every out cable starts at the same point, and what
        // tells the slots apart is the picture. The bounds are larger than the picture by 20 and
        // 10 pixels.
        const juce::Rectangle<int> outBounds(r - s / 2, y - s / 3 - 12, outSize.x + 20, outSize.y + 10);
        Place(out, outBounds.getX(), outBounds.getY(), outBounds.getWidth(), outBounds.getHeight(), false);
        if (static_cast<size_t>(i) >= mAttributes.mDirectOutCableImages.size())
            continue;
        SmartComponent* direct = MakeCable("Out Cable " + std::to_string(i),
                                           mAttributes.mDirectOutCableImages[static_cast<size_t>(i)], "direct out");
        if (!direct)
            continue;
        mDirectOutCables[static_cast<size_t>(i)] = direct;
        // Takes the bounds of the out cable, not the size of its own picture, so the two lie
        // exactly over each other; UpdateCables shows one of them at most.
        Place(direct, outBounds.getX(), outBounds.getY(), outBounds.getWidth(), outBounds.getHeight(), true);
    }

    const int noStompY = (2 * s) / 5 + 8;
    const auto placeNoStomp = [&](SmartComponent* cable, const std::string& image, const char* kind, int x) {
        // On failure the cable stays without a parent. UpdateCables and GetAllCables test for
        // that, and the destructor then deletes it.
        if (image.empty() || !cable->LoadImageStripAttribute("bg-image", image, false)) {
            NV_LOG("init", kLogError, "There is no background image for the ", kind, " cable ", image, kPedalsFunction,
                   __LINE__);
            return false;
        }
        const juce::Point<int> size = imageSize(cable);
        Place(cable, x, noStompY, size.x + 20, size.y + 10, true);
        return true;
    };
    if (placeNoStomp(mNoStomp, mAttributes.mNoStompImage, "no stomp",
                     static_cast<int>(2.0f * width * mRatio + static_cast<float>(s / 3)) + 128))
        placeNoStomp(mNoStompDirect, mAttributes.mNoStompDirectImage, "no stomp direct",
                     static_cast<int>(2.0f * width * mRatio + 30.0f) + 128);
    // -1 names no parameter: the whole view is refreshed without looking for duplicate choices.
    UpdateViewFromModel(-1);
}

int32_t EffectPedals::IndexOf(uint32_t paramId)
{
    // A parameter without a controller reads as 0, the empty choice, so its slot counts as
    // unoccupied.
    IParameterController* controller = FindBindingController(static_cast<int32_t>(paramId));
    return controller ? controller->GetItemIndex() : 0;
}

void EffectPedals::UpdateViewFromModel(int32_t paramId)
{
    // The writes below may notify this widget again; without mWriting it would start another
    // update in the middle of the loop.
    if (mWriting || !mChildrenLoaded)
        return;
    // The search skips the output switch and the pedal selector, which may hold the same value as
    // an effect slot without a clash. Only effect selectors have to differ.
    const auto selector = std::find(mParamIds.begin() + 2, mParamIds.end(), static_cast<uint32_t>(paramId));
    if (paramId >= 0 && selector != mParamIds.end()) {
        const int32_t chosen = IndexOf(*selector);
        // Value 0 is the empty choice, which any number of slots may hold.
        if (chosen != 0) {
            mWriting = true;
            // The selector that has just changed keeps its choice and the others give it up. If
            // slot 1 is set to effect 4 while slot 3 holds it, slot 3 is written back to 0. The
            // single panel of effect 4 could not stand in two slots.
            for (auto other = mParamIds.begin() + 2; other != mParamIds.end(); ++other)
                if (other != selector && IndexOf(*other) == chosen)
                    WriteAsUser(FindBindingController(static_cast<int32_t>(*other)), 0.0f);
            mWriting = false;
        }
    }
    for (SmartComponent* pedal : mPedals)
        pedal->setVisible(false);
    // Value 0 also shows its panel, if there is one, although UpdateCables treats it as no pedal.
    const int32_t pedal = IndexOf(mParamIds[1]);
    if (pedal >= 0 && pedal < static_cast<int32_t>(mPedals.size()))
        mPedals[static_cast<size_t>(pedal)]->setVisible(true);
    for (SmartComponent* effect : mEffects)
        effect->setVisible(false);
    for (int32_t k = 1; k < mSlotCount; ++k) {
        const int32_t index = IndexOf(mParamIds[static_cast<size_t>(k) + 1]);
        if (index < 0 || index >= static_cast<int32_t>(mEffects.size()))
            continue;
        SmartComponent* effect = mEffects[static_cast<size_t>(index)];
        // Only the horizontal place follows the slot; the height set by the skin is kept. With a
        // width of 600 and a ratio of 0.2, slot 3 puts the panel at 600 * 0.2 * 3 + 10 = 370.
        effect->setTopLeftPosition(
            static_cast<int>(static_cast<float>(getWidth()) * mRatio * static_cast<float>(k)) + 10, effect->getY());
        effect->setVisible(true);
    }
    UpdateCables();
    repaint();
}

void EffectPedals::UpdateCables()
{
    // Collects the occupied slots from left to right, with slot 0 standing for the pedal. For 0, 2
    // and 3 the cables shown are in 0, link 0 to 2, link 2 to 3 and out 3; the empty slot 1 is
    // bridged by the longer link.
    mActiveSlots.clear();
    if (IndexOf(mParamIds[1]) != 0)
        mActiveSlots.push_back(0);
    for (int32_t k = 1; k < mSlotCount; ++k)
        if (IndexOf(mParamIds[static_cast<size_t>(k) + 1]) != 0)
            mActiveSlots.push_back(k);
    for (SmartComponent* cable : GetAllCables())
        cable->setVisible(false);
    // The output switch chooses between two sets of final cables: the normal ones when it is not
    // 0, the direct ones when it is.
    const bool toOutput = IndexOf(mParamIds[0]) != 0;
    // With nothing in the chain a single bypass cable replaces all others. The return is needed
    // too, since front() and back() below must not be called on an empty list.
    if (mActiveSlots.empty()) {
        SmartComponent* bypass = toOutput ? mNoStomp : mNoStompDirect;
        if (bypass->getParentComponent()) {
            bypass->setVisible(true);
            bypass->toBack();
        }
        return;
    }
    if (SmartComponent* in = GetInCable(mActiveSlots.front()))
        in->setVisible(true);
    for (size_t n = 1; n < mActiveSlots.size(); ++n)
        if (SmartComponent* link = GetLinkCable(mActiveSlots[n - 1], mActiveSlots[n]))
            link->setVisible(true);
    const int32_t last = mActiveSlots.back();
    if (SmartComponent* out = toOutput ? GetOutCable(last) : GetDirectOutCable(last))
        out->setVisible(true);
}

void EffectPedals::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // Effect panels are placed from the current width, so they have to be placed again after the
    // base class has handled the new size. Before the children are sorted both lists are empty and
    // nothing is done.
    if (!mPedals.empty() && !mEffects.empty())
        UpdateViewFromModel(-1);
}

SmartComponent* EffectPedals::GetInCable(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(mInCables.size()) ? mInCables[static_cast<size_t>(slot)] : nullptr;
}

SmartComponent* EffectPedals::GetLinkCable(int32_t from, int32_t to) const
{
    // Links run only from left to right. Rejecting to <= from also keeps the difference positive
    // before it is converted to an unsigned type.
    if (from < 0 || from >= static_cast<int32_t>(mLinkCables.size()) || to <= from)
        return nullptr;
    const auto& links = mLinkCables[static_cast<size_t>(from)];
    const auto span = static_cast<size_t>(to - from);
    return span <= links.size() ? links[span - 1] : nullptr;
}

SmartComponent* EffectPedals::GetOutCable(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(mOutCables.size()) ? mOutCables[static_cast<size_t>(slot)]
                                                                        : nullptr;
}

SmartComponent* EffectPedals::GetDirectOutCable(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(mDirectOutCables.size())
               ? mDirectOutCables[static_cast<size_t>(slot)]
               : nullptr;
}

std::vector<SmartComponent*> EffectPedals::GetAllCables() const
{
    std::vector<SmartComponent*> cables;
    const auto add = [&](SmartComponent* cable) {
        // Skips empty entries and cables that were never placed, so callers can use each result
        // without a null check.
        if (cable && cable->getParentComponent())
            cables.push_back(cable);
    };
    for (size_t i = 0; i < mInCables.size(); ++i) {
        add(mInCables[i]);
        // There is one row of links fewer than there are slots.
        if (i < mLinkCables.size())
            for (SmartComponent* link : mLinkCables[i])
                add(link);
        add(mOutCables[i]);
        add(mDirectOutCables[i]);
    }
    add(mNoStomp);
    add(mNoStompDirect);
    return cables;
}

// ---------------------------------------------------------------------------
// StompCable

StompCable::StompCable(const std::string& name, int32_t fromSlot, int32_t toSlot)
    : SmartComponent(name), mFromSlot(fromSlot), mToSlot(toSlot)
{
}

StompCable* StompCable::Create(XmlNode* node, const std::string& name, UIBuilder&)
{
    // Both attributes must be present or this throws, but text that is no number is accepted as
    // slot 0. The caller owns the result.
    return new StompCable(name, PlainInteger(RequiredOnNode(node, "from-slot")),
                          PlainInteger(RequiredOnNode(node, "to-slot")));
}

// ---------------------------------------------------------------------------
// Stomps

Stomps::Stomps(const std::string& name, int32_t slotCount, int32_t emptyIndex, IParameterControllerGenerator* generator,
               const std::vector<uint32_t>& paramIds, int32_t startLoadingId, int32_t stopLoadingId)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mSlotCount(slotCount), mEmptyIndex(emptyIndex),
      mParamIds(paramIds), mStartLoadingId(startLoadingId), mStopLoadingId(stopLoadingId)
{
    // The first slotCount ids are the slot selectors; others, such as the loading signals, may
    // follow. SlotController and WriteSlot index mParamIds without a check and rely on this one.
    if (slotCount < 0 || static_cast<size_t>(slotCount) > paramIds.size())
        NV_THROW("Stomps " + name + ": " + std::to_string(slotCount) + " effect slots, " +
                 std::to_string(paramIds.size()) + " parameters");
    mPanels.assign(static_cast<size_t>(slotCount), {});
}

Stomps::~Stomps()
{
    EndLife();
}

Stomps* Stomps::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<Stomps>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   const int32_t slots = PlainInteger(RequiredOnNode(node, "nb-effects"));
                   const XmlAttribute* empty = node->first_attribute("empty-index");
                   const std::vector<uint32_t> ids = IdsOf(attributes);
                   // The parameter list's entries as the skin names them, in the order of the ids.
                   std::vector<std::string> written;
                   // Entry n of this list has to describe id n, because the names are used only to
                   // find the position of an id.
                   for (const XmlNode* child = node->first_node("multiple_params"); child;
                        child = child->next_sibling("multiple_params"))
                       written.push_back(ResolveConstant(XmlTools::AttributeValue(child->first_attribute("param")),
                                                         context.mConstants));
                   // Gives -1 when the skin does not list the parameter or there is no id at its
                   // position. UpdateViewFromModel leaves on negative ids before it compares them,
                   // so a signal that was not found can never match.
                   const auto named = [&](const char* parameter) {
                       const auto found = std::find(written.begin(), written.end(), parameter);
                       const auto index = static_cast<size_t>(found - written.begin());
                       return found != written.end() && index < ids.size() ? static_cast<int32_t>(ids[index]) : -1;
                   };
                   return std::make_unique<Stomps>(name, slots, empty ? PlainInteger(empty) : -1,
                                                   context.mParameterControllerGenerator, ids,
                                                   named("Start Loading Stomps"), named("Stop Loading Stomps"));
               })
        .release();
}

const std::vector<SmartComponent*>& Stomps::GetPanels(int32_t slot) const
{
    // Slots count from 1 here, as in the panels' names, but from 0 in the other methods. The
    // static empty list gives the reference something that outlives the call when the slot is out
    // of range.
    static const std::vector<SmartComponent*> kNone;
    return slot >= 1 && slot <= mSlotCount ? mPanels[static_cast<size_t>(slot) - 1] : kNone;
}

IParameterController* Stomps::SlotController(int32_t slot)
{
    // The slot must lie between 0 and mSlotCount - 1. The result can be null, and callers test it.
    return FindBindingController(static_cast<int32_t>(mParamIds[static_cast<size_t>(slot)]));
}

int32_t Stomps::GetSlotIndex(int32_t slot)
{
    IParameterController* controller = slot >= 0 && slot < mSlotCount ? SlotController(slot) : nullptr;
    return controller ? controller->GetItemIndex() : 0;
}

void Stomps::WriteSlot(int32_t slot, float value)
{
    // UpdateViewFromModel returns at once while mWriting is set and so cannot record this value
    // itself. Without this line a later swap would hand out an outdated one.
    mRemembered[mParamIds[static_cast<size_t>(slot)]] = value;
    mWriting = true;
    WriteAsUser(SlotController(slot), value);
    mWriting = false;
}

void Stomps::UpdateAfterChildrenLoading()
{
    for (unsigned i = 0; i < GetChildComponentCount(); ++i) {
        SmartComponent* child = GetChildComponentAt(i);
        if (!child)
            continue;
        const std::string childName = child->getName().toStdString();
        // True unless the name starts with "Effect"; the word further inside a name does not
        // count.
        if (childName.rfind("Effect", 0) != 0)
            continue;
        // Only the last character is read, so a name ending in 2 goes to mPanels[1]. A last
        // character that is no digit makes std::stoi throw. Within a slot, the order of the
        // children is the order of the parameter's values.
        const int slot = std::stoi(childName.substr(childName.size() - 1));
        if (slot < 1 || slot > mSlotCount)
            continue;
        mPanels[static_cast<size_t>(slot) - 1].push_back(child);
        child->setVisible(false);
        child->setAlwaysOnTop(true);
    }
    // Records the starting values, so that the first clash already has a previous value to pass to
    // the other slot.
    for (int32_t slot = 0; slot < mSlotCount; ++slot)
        if (IParameterController* controller = SlotController(slot))
            mRemembered[mParamIds[static_cast<size_t>(slot)]] = controller->GetValue();
    mChildrenLoaded = true;
    ShowSelectedEffects();
}

void Stomps::ShowSelectedEffects()
{
    for (const auto& panels : mPanels)
        for (SmartComponent* panel : panels)
            panel->setVisible(false);
    for (int32_t slot = 0; slot < mSlotCount; ++slot) {
        const int32_t index = GetSlotIndex(slot);
        const auto& panels = mPanels[static_cast<size_t>(slot)];
        // A value without a panel leaves the slot blank.
        if (index >= 0 && index < static_cast<int32_t>(panels.size()))
            panels[static_cast<size_t>(index)]->setVisible(true);
    }
}

bool Stomps::IsShown(int32_t value)
{
    for (int32_t slot = 0; slot < mSlotCount; ++slot)
        if (GetSlotIndex(slot) == value)
            return true;
    return false;
}

void Stomps::ResetEffectType(int32_t value)
{
    // Slot 1's panels stand for every slot's; a skin without that panel has nothing to reset.
    if (mPanels.empty() || value < 0 || value >= static_cast<int32_t>(mPanels.front().size()))
        return;
    SmartComponent* panel = mPanels.front()[static_cast<size_t>(value)];
    // Resets only direct children that are bound to parameters; anything nested deeper is left to
    // those children.
    for (unsigned i = 0; i < panel->GetChildComponentCount(); ++i)
        if (auto* bound = dynamic_cast<IViewControlled*>(panel->GetChildComponentAt(i)))
            bound->ResetAllParams(true);
}

void Stomps::StopLoading()
{
    mLoading = false;
    // Fills each slot left empty by the load with the first effect no slot holds, and resets that
    // effect. With values 0 to 4, 0 as the empty one and slots holding 2, 0, 0, the second slot
    // gets 1 and the third 3. IsShown reads the controllers again each time, so it relies on a
    // write being visible at once.
    for (int32_t slot = 0; slot < mSlotCount; ++slot) {
        if (GetSlotIndex(slot) != mEmptyIndex)
            continue;
        IParameterController* controller = SlotController(slot);
        const int32_t count = controller ? controller->GetItemCount() : 0;
        for (int32_t v = 0; v < count; ++v) {
            if (v == mEmptyIndex || IsShown(v))
                continue;
            // Turns the item number into a value from 0 to 1: item 1 of 5 is 1 / 4 = 0.25. A
            // single item would divide by zero and gets 0.
            WriteSlot(slot, count > 1 ? static_cast<float>(v) / static_cast<float>(count - 1) : 0.0f);
            ResetEffectType(v);
            break;
        }
    }
    // The first slot's parameter supplies the number of effects for all slots. Effects that no
    // slot holds after the filling are reset; in the example above that is 4.
    const int32_t count = mSlotCount > 0 && SlotController(0) ? SlotController(0)->GetItemCount() : 0;
    for (int32_t v = 0; v < count; ++v)
        if (v != mEmptyIndex && !IsShown(v))
            ResetEffectType(v);
    ShowSelectedEffects();
}

void Stomps::UpdateViewFromModel(int32_t paramId)
{
    if (!mChildrenLoaded || mWriting || paramId < 0)
        return;
    // The two signals are recognised by their id alone; their value is not read.
    if (paramId == mStartLoadingId) {
        mLoading = true;
        return;
    }
    if (paramId == mStopLoadingId) {
        StopLoading();
        return;
    }
    // Only the slot selectors are searched, so a change of any other parameter ends here.
    const auto found = std::find(mParamIds.begin(), mParamIds.begin() + mSlotCount, static_cast<uint32_t>(paramId));
    if (found == mParamIds.begin() + mSlotCount)
        return;
    const auto slot = static_cast<int32_t>(found - mParamIds.begin());
    const int32_t value = GetSlotIndex(slot);
    const auto& panels = mPanels[static_cast<size_t>(slot)];
    // Choosing an effect outside a load also switches its button on. During a load the button is
    // left alone, so that the loaded state is not overwritten.
    if (!mLoading && value >= 0 && value < static_cast<int32_t>(panels.size()))
        if (auto* button = dynamic_cast<Button*>(panels[static_cast<size_t>(value)]->GetChildByStoredName()))
            button->SetToggleState(true);
    // The controller already holds the new value, so the old one can come only from mRemembered.
    // If slot 0 goes from A to B while slot 2 holds B, slot 2 receives A and the two have changed
    // places. The empty value may repeat and causes no swap.
    const float previous = mRemembered.count(*found) ? mRemembered[*found] : 0.0f;
    if (value != mEmptyIndex)
        for (int32_t other = 0; other < mSlotCount; ++other)
            if (other != slot && GetSlotIndex(other) == value)
                WriteSlot(other, previous);
    // Brings the record up to date for the next clash; WriteSlot has already done so for the other
    // slot.
    if (IParameterController* controller = SlotController(slot))
        mRemembered[*found] = controller->GetValue();
    ShowSelectedEffects();
}

void Stomps::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mSlotCount > 0)
        UpdateViewFromModel(-1);
}

} // namespace Norvane::JuceNorvaneLib
