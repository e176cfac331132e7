/*
 * Turns stored cable values into connect and disconnect calls on a CablePatch. CodeOf reads the
 * value, UpdateCable or UpdateEnvelopeTriggers picks the source, and ConnectOnly or Clear compares
 * it with the present connection before touching the patch. EngineCablePatch passes the calls on
 * to the engine and counts them.
 */
#include "ZephonCables.h"

#include <cmath>

#include "zephon/Engine.h"

namespace Norvane::Zephon {

// clang-format off
static_assert(kPatchInputs == kDestinationCodes);

// Indexed by input code: entries 26 and 27, the envelope triggers, hold 57, and entry 11 has no
// source.
const int32_t kNormalledSources[kPatchInputs] = {
    54, 29, 16,  5, -1, -1, 54, 29, 16,  3,
    27, -1, 54, 27, 16,  5,  5, -1, 26,  3,
     8, 11, 27, 55, 16,  5, 57, 57, 15, 26,
    17, 16, -1, 15, 18, -1, -1, 39, -1, 24,
     1,  5, 27, -1, -1, -1, 28, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, 54,
    44, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1,
};
// clang-format on

namespace {

constexpr int32_t kKeyboardGate = 57;
constexpr int32_t kSampleHoldClock = 28;
constexpr int32_t kInputAllEnvelopes = 27;
constexpr int32_t kInputAdsr = 26;

// The cable's code: the integer part toward zero; a value the stored forms
// never hold (NaN, out of the int range) reads as unplugged.
int32_t CodeOf(float stored)
{
    // Written as a negated test so that NaN, which fails every comparison, is caught before the
    // cast. Truncation makes -1.5 read as -1 and -0.5 as source 0.
    if (!(std::fabs(stored) < 1.0e9f))
        return -2;
    return static_cast<int32_t>(stored);
}

void ConnectOnly(CablePatch& patch, int32_t source, int32_t input)
{
    if (patch.ConnectedSource(input) == source)
        return;
    // Has to come before Connect, since an occupied input keeps the cable it has. A source of -1
    // stops after this step.
    patch.Disconnect(input);
    if (source >= 0)
        patch.Connect(source, input);
}

void Clear(CablePatch& patch, int32_t input)
{
    if (patch.ConnectedSource(input) >= 0)
        patch.Disconnect(input);
}

} // namespace

int32_t EngineCablePatch::ConnectedSource(int32_t input) const
{
    return input >= 0 && input < kPatchInputs ? engine_.patch[input] : -1;
}

void EngineCablePatch::Connect(int32_t source, int32_t input)
{
    engine_.Connect(source, input);
    ++changes_;
}

void EngineCablePatch::Disconnect(int32_t input)
{
    engine_.Disconnect(input);
    ++changes_;
}

void UpdateCable(CablePatch& patch, float stored, float amount, int32_t input)
{
    if (input < 0 || input >= kPatchInputs)
        return;
    const int32_t k = CodeOf(stored);
    if (amount == 0.0f || k == -2) {
        Clear(patch, input);
        return;
    }
    ConnectOnly(patch, k >= 0 ? k : kNormalledSources[input], input);
}

void UpdateEnvelopeTriggers(CablePatch& patch, float choice, float adsr, float all)
{
    const int32_t a = CodeOf(adsr);
    const int32_t l = CodeOf(all);
    // What stands behind a cable that is normalled: a source, or -2 to clear.
    auto resolve = [](int32_t code, int32_t normalled) { return code >= 0 || code == -2 ? code : normalled; };
    auto apply = [&](int32_t input, int32_t code) {
        if (code == -2)
            Clear(patch, input);
        else
            ConnectOnly(patch, code, input);
    };
    if (choice >= 0.5f) {
        apply(kInputAllEnvelopes, kKeyboardGate);
        apply(kInputAdsr, resolve(a, kKeyboardGate));
    } else {
        // A normalled ADSR cable follows whatever this resolves to. With `all` at 5 and `adsr` at
        // -1, both inputs get source 5; with `all` at -2, both are cleared.
        const int32_t allSource = resolve(l, kSampleHoldClock);
        apply(kInputAllEnvelopes, allSource);
        apply(kInputAdsr, resolve(a, allSource));
    }
}

} // namespace Norvane::Zephon
