/*
 * Keeps three things in step: patternState, the floats exchanged with the engine; chains, the
 * spans of patterns they describe; and the looks of the buttons. A click goes through
 * onSmartComponentClicked to LinkToggled or PatternClicked, which change them, and the whole state
 * is then written once. In the other direction UpdateViewFromModel receives engine values, and
 * ReadChainState rebuilds chains and looks from the floats. Both paths share the same helpers, and
 * these read the slots, so a slot has to be right before its chain is activated or deactivated.
 * Activating a chain also selects its first pattern.
 */
#include "SequencerChainer.h"

#include "CException.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Norvane::Palmyre {

using JuceNorvaneLib::Button;
using UI::ElementReader;
using UI::ParametersAttributes;

SequencerChainer::SequencerChainer(const std::string& name, UI::IParameterControllerGenerator* generator,
                                   const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames)
    : UI::SmartComponent(name),
      UI::IViewControlledWithParamList(generator, this, 4, {"EditedSeq", "ChainState", "IsRunning", "NextToEdit"},
                                       paramIds, givenNames),
      UI::ISmartComponentListener(name)
{
    // A parameter that wasn't given has the id -1 and skips its check, so the chainer can be built
    // without it.
    if (GetParamIdByRole(kEditedSeq) != -1)
        CheckParamNbDiscreteValues(GetParamIdByRole(kEditedSeq), kPatterns);
    if (GetParamIdByRole(kNextToEdit) != -1)
        CheckParamNbDiscreteValues(GetParamIdByRole(kNextToEdit), kPatterns);
    if (GetParamIdByRole(kChainState) != -1)
        CheckParamIsData(GetParamIdByRole(kChainState));
}

SequencerChainer::~SequencerChainer()
{
    EndLife();
}

SequencerChainer* SequencerChainer::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes attributes(node, name, context);
    std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    const std::vector<std::string>& names =
        attributes.mParamTitles.size() == attributes.mParamIds.size() ? attributes.mParamTitles : attributes.mParamNames;
    // Owned by the unique_ptr until the set-up is finished, so an exception on the way frees it;
    // release then hands it to the caller.
    auto chainer = std::make_unique<SequencerChainer>(name, context.mParameterControllerGenerator, ids, names);
    // The list was given at construction: applying it again would make its
    // first parameter the one every read by id reads.
    UI::ApplyToViewControlled(node, name, context, attributes, *chainer, false);
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    chainer->activePatternColour = read.Colour("active-pattern-color", chainer->activePatternColour);
    chainer->inactivePatternColour = read.Colour("inactive-pattern-color", chainer->inactivePatternColour);
    chainer->inactiveBorderColour = read.Colour("inactive-border-color", chainer->inactiveBorderColour);
    return chainer.release();
}

Button* SequencerChainer::PatternButton(int32_t k) const
{
    const size_t index = static_cast<size_t>(2 * k);
    // For a negative k the index above wraps to a huge number, but the range test on k comes first
    // and stops it from being used. Pattern 3 is at index 6.
    return k >= 0 && k < kPatterns && index < mButtons.size() ? mButtons[index] : nullptr;
}

Button* SequencerChainer::LinkButton(int32_t left) const
{
    const size_t index = static_cast<size_t>(2 * left + 1);
    return left >= 0 && left < kPatterns - 1 && index < mButtons.size() ? mButtons[index] : nullptr;
}

SequencerChainer::Look SequencerChainer::LookOf(const Button* button) const
{
    if (!button)
        return Look::Off;
    if (button->GetToggleState())
        return Look::On;
    // The border alone tells Chained from Off. If the active colour equals the inactive border
    // colour, the two look the same and Off is reported.
    return button->mBorderColour == activePatternColour && activePatternColour != inactiveBorderColour ? Look::Chained
                                                                                                       : Look::Off;
}

void SequencerChainer::UpdateAfterChildrenLoading()
{
    mButtons.clear();
    for (unsigned i = 0; i < GetChildComponentCount(); ++i)
        if (auto* button = dynamic_cast<Button*>(GetChildComponentAt(i)))
            mButtons.push_back(button);
    for (unsigned i = 0; i < GetChildComponentCount(); ++i)
        if (UI::SmartComponent* child = GetChildComponentAt(i))
            child->AddListener(this);
    for (int32_t k = 0; k < kPatterns; ++k)
        if (Button* pattern = PatternButton(k)) {
            pattern->mBgColour = patternState[static_cast<size_t>(k)] > 0.5f ? activePatternColour
                                                                               : inactivePatternColour;
            pattern->repaint();
        }
    // The buttons exist only now: show what the engine holds.
    for (size_t role : {kChainState, kEditedSeq, kIsRunning})
        if (GetParamIdByRole(role) != -1)
            UpdateViewFromModel(GetParamIdByRole(role));
}

int SequencerChainer::RoleOf(int32_t paramId) const
{
    // A role without a parameter also has the id -1, so without this test -1 would match the first
    // such role.
    if (paramId == -1)
        return -1;
    for (size_t role = 0; role < 4; ++role)
        if (GetParamIdByRole(role) == paramId)
            return static_cast<int>(role);
    return -1;
}

// ---------------------------------------------------------------------------
// Chain slots and looks

int32_t SequencerChainer::FindChain(int32_t pattern) const
{
    for (int32_t s = 0; s < kPatterns; ++s) {
        const Chain& chain = chains[static_cast<size_t>(s)];
        if (chain.Used() && chain.first <= pattern && pattern <= chain.last)
            return s;
    }
    return kNone;
}

// Takes the lowest free slot and returns kNone when there is none. It sets neither looks nor
// patternState; the caller does that.
int32_t SequencerChainer::NewChain(int32_t first, int32_t last)
{
    for (int32_t s = 0; s < kPatterns; ++s) {
        Chain& chain = chains[static_cast<size_t>(s)];
        if (!chain.Used()) {
            chain.first = static_cast<uint8_t>(first);
            chain.last = static_cast<uint8_t>(last);
            return s;
        }
    }
    return kNone;
}

void SequencerChainer::SetLook(Button* button, Look look)
{
    if (!button)
        return;
    button->SetToggleState(look == Look::On);
    button->mBgColour = look == Look::On ? activePatternColour : inactivePatternColour;
    button->mBorderColour = look == Look::Chained ? activePatternColour : inactiveBorderColour;
    button->repaint();
}

// Switches off the pattern and the link on its left: for k = 3, the link 2–3. The link on its
// right and the chain slots stay as they are.
void SequencerChainer::RemovePattern(int32_t k)
{
    if (k < 0 || k >= kPatterns)
        return;
    if (k > 0)
        SetLook(LinkButton(k - 1), Look::Off);
    SetLook(PatternButton(k), Look::Off);
    patternState[static_cast<size_t>(k)] = 0.0f;
}

// Marks the chain with a value of its own slot, so that neighbouring chains stay apart when read
// back: slots 0 and 1 next to each other give 0.1, 0.1, 0.2, 0.2. The highest slot gives 0.8,
// which stays below the 1 of the active chain. An unused slot or kNone is ignored.
void SequencerChainer::DeactivateChain(int32_t slot)
{
    if (slot < 0 || slot >= kPatterns || !chains[static_cast<size_t>(slot)].Used())
        return;
    Chain& chain = chains[static_cast<size_t>(slot)];
    const float x = 0.1f * static_cast<float>(slot + 1);
    for (int32_t p = chain.first; p < chain.last; ++p) {
        patternState[static_cast<size_t>(p)] = x;
        SetLook(PatternButton(p), Look::Chained);
        SetLook(LinkButton(p), Look::Chained);
    }
    SetLook(PatternButton(chain.first), Look::Chained);
    if (chain.first == chain.last) {
        // A chain of one pattern is no chain.
        patternState[chain.first] = 0.0f;
        chain = Chain{};
        return;
    }
    patternState[chain.first] = x;
    patternState[chain.last] = x;
    SetLook(PatternButton(chain.last), Look::Chained);
}

void SequencerChainer::DeactivateAllChains()
{
    for (int32_t s = 0; s < kPatterns; ++s)
        DeactivateChain(s);
}

void SequencerChainer::ActivateChain(int32_t first, int32_t last)
{
    for (int32_t p = first; p < last; ++p) {
        patternState[static_cast<size_t>(p)] = 1.0f;
        SetLook(PatternButton(p), Look::On);
        SetLook(LinkButton(p), Look::On);
    }
    SetLook(PatternButton(last), Look::On);
    patternState[static_cast<size_t>(last)] = 1.0f;
    SelectSequence(first);
}

void SequencerChainer::ActivateOnlyChain(int32_t slot)
{
    // The others are lowered first, since two touching chains that both held 1 would be read back
    // as a single run.
    for (int32_t s = 0; s < kPatterns; ++s)
        if (s != slot)
            DeactivateChain(s);
    const Chain chain = chains[static_cast<size_t>(slot)];
    if (chain.Used())
        ActivateChain(chain.first, chain.last);
}

void SequencerChainer::WriteSequence(size_t role, int32_t k)
{
    const int32_t id = GetParamIdByRole(role);
    if (id == -1)
        return;
    const int32_t n = GetParameterController(id).GetItemCount();
    // Maps the index to the range 0 to 1: pattern 3 of 8 becomes 3/7. A single item would divide
    // by zero, so it gives 0.
    const float value = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
    SetParamValue(id, value, false);
}

void SequencerChainer::SelectSequence(int32_t k)
{
    // While running, editedSeq stays as it is and the choice waits in pendingSeq. Choosing the
    // pattern already being edited then writes nothing.
    if (isRunning) {
        if (k == editedSeq)
            return;
        pendingSeq = k;
        WriteSequence(kNextToEdit, k);
        return;
    }
    editedSeq = k;
    WriteSequence(kEditedSeq, k);
}

// ---------------------------------------------------------------------------
// The engine's values

void SequencerChainer::ReadChainState()
{
    const JuceNorvaneLib::DataBlock data = GetParameterController(GetParamIdByRole(kChainState)).GetDataValue();
    // Data of another size is ignored, and the present layout stays.
    if (!data.mData || data.mSize != static_cast<int32_t>(sizeof(patternState)))
        return;
    std::memcpy(patternState.data(), data.mData, sizeof(patternState));
    chains.fill(Chain{});
    int32_t j = 0;
    // Pattern 7 alone is shown as the others are (it is its own run of one).
    for (int32_t k = 0; k < kPatterns; ++k) {
        const float a = patternState[static_cast<size_t>(k)];
        if (a == 0.0f) {
            RemovePattern(k);
            continue;
        }
        // The run of neighbours holding the same value forms one chain.
        int32_t b = 1;
        // For 0, 0.1, 0.1, 0, 1, 1, 1, 0 this finds patterns 1–2 and 4–6, which take slots 0 and
        // 1. The first is shown as inactive and the second is activated.
        while (k + b < kPatterns && patternState[static_cast<size_t>(k + b)] == a)
            ++b;
        // A single non-zero pattern is the active one, whatever its value. Chains found so far are
        // lowered and no slot is taken.
        if (b == 1) {
            DeactivateAllChains();
            patternState[static_cast<size_t>(k)] = 1.0f;
            SetLook(PatternButton(k), Look::On);
            if (k > 0)
                SetLook(LinkButton(k - 1), Look::Off);
            continue;
        }
        // Slots are numbered afresh from left to right, so an inactive chain stored as 0.3 can get
        // 0.1 in patternState.
        chains[static_cast<size_t>(j)] = Chain{static_cast<uint8_t>(k), static_cast<uint8_t>(k + b - 1)};
        if (a != 1.0f)
            DeactivateChain(j);
        else
            ActivateChain(k, k + b - 1);
        ++j;
        // Moves to the last pattern of the run; the loop's own step then goes past it.
        k += b - 1;
    }
}

void SequencerChainer::WriteChainState()
{
    const int32_t id = GetParamIdByRole(kChainState);
    if (id == -1)
        return;
    SetParamData(id, JuceNorvaneLib::DataBlock{patternState.data(), static_cast<int32_t>(sizeof(patternState))}, false);
}

void SequencerChainer::UpdateViewFromModel(int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role < 0)
        return;
    JuceNorvaneLib::IParameterController& controller = GetParameterController(paramId);
    if (role == kIsRunning) {
        isRunning = controller.GetValue() > 0.0f;
        // isRunning is already false here, so SelectSequence takes its stopped path and writes the
        // waiting pattern to "EditedSeq".
        if (!isRunning && pendingSeq != kNone) {
            SelectSequence(pendingSeq);
            pendingSeq = kNone;
        }
    } else if (role == kEditedSeq) {
        const int32_t k = std::clamp(controller.GetItemIndex(), 0, kPatterns - 1);
        editedSeq = k;
        SetLook(PatternButton(k), Look::On);
        if (pendingSeq == k)
            pendingSeq = kNone;
    } else if (role == kChainState) {
        ReadChainState();
    }
    repaint();
}

// ---------------------------------------------------------------------------
// Clicks

void SequencerChainer::LinkToggled(int32_t left, bool on)
{
    const int32_t right = left + 1;
    if (on) {
        // An edited pattern outside any chain was active by itself and has to give way to the
        // chain being made.
        if (editedSeq != kNone && FindChain(editedSeq) == kNone)
            RemovePattern(editedSeq);
        const int32_t a = FindChain(left);
        const int32_t b = FindChain(right);
        int32_t d = kNone;
        if (a == kNone && b == kNone) {
            d = NewChain(left, right);
        } else if (a == kNone) {
            chains[static_cast<size_t>(b)].first = static_cast<uint8_t>(left);
            d = b;
        } else if (b == kNone) {
            chains[static_cast<size_t>(a)].last = static_cast<uint8_t>(right);
            d = a;
        } else {
            // Joining 0–1 and 2–3 by link 1 extends the left slot to 0–3 and frees the right one.
            // If both sides are already in one chain, freeing b would wipe the chain itself.
            if (a != b) {
                chains[static_cast<size_t>(a)].last = chains[static_cast<size_t>(b)].last;
                chains[static_cast<size_t>(b)] = Chain{};
            }
            d = a;
        }
        if (d != kNone)
            ActivateOnlyChain(d);
        return;
    }
    const int32_t a = FindChain(left);
    if (a == kNone)
        return;
    Chain& chain = chains[static_cast<size_t>(a)];
    const int32_t e = chain.last;
    // Cutting link 2 in chain 0–5 moves 3–5 to a new slot and leaves 0–2 here. The slots are in a
    // fixed array, so the reference to chain stays valid across NewChain.
    if (right < e) {
        const int32_t rest = NewChain(right, e);
        chain.last = static_cast<uint8_t>(left);
        DeactivateChain(rest);
    } else {
        RemovePattern(right);
    }
    chain.last = static_cast<uint8_t>(left);
    if (chain.first < left) {
        ActivateOnlyChain(a);
    } else {
        // One pattern is left. Deactivating frees its slot and sets its state to 0, so the 1 and
        // the lit look have to be set afterwards.
        DeactivateAllChains();
        patternState[static_cast<size_t>(left)] = 1.0f;
        SetLook(PatternButton(left), Look::On);
        SelectSequence(left);
    }
}

void SequencerChainer::PatternClicked(int32_t pattern)
{
    // A lone edited pattern is cleared even when it is the one clicked; the steps below then set
    // it again.
    if (editedSeq != kNone && FindChain(editedSeq) == kNone)
        RemovePattern(editedSeq);
    if (FindChain(pattern) == kNone) {
        DeactivateAllChains();
        patternState[static_cast<size_t>(pattern)] = 1.0f;
    }
    // An earlier choice that is still waiting is replaced, so its button must not stay lit.
    if (pendingSeq != kNone && pendingSeq != pattern)
        RemovePattern(pendingSeq);
    SelectSequence(pattern);
    SetLook(PatternButton(pattern), Look::On);
}

void SequencerChainer::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    const auto found = std::find(mButtons.begin(), mButtons.end(), component);
    if (found == mButtons.end())
        return;
    const auto index = static_cast<int32_t>(found - mButtons.begin());
    // Odd positions are links and even ones patterns: index 5 is the link 2–3, index 6 is pattern
    // 3. The link's toggle state is taken as its new state.
    if (index % 2 == 1)
        LinkToggled(index / 2, (*found)->GetToggleState());
    else
        PatternClicked(index / 2);
    // Written once, after all the changes, so the engine gets only the finished layout of a click.
    WriteChainState();
}

} // namespace Norvane::Palmyre
