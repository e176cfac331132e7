/*
 * Turns converted parameter values into messages for the kernel. Host ids enter through
 * SetVstParamSpecialized and internal ids through SetInternalParamSpecialized; each picks a kernel
 * parameter or an effect-module parameter and scales the value where needed. Results are normally
 * the number of messages sent, with -1 for a failed send. Where one message depends on two
 * parameters, the other value is read from the cache of converted values, so a change to either
 * one sends the right combination. The pedal choice, internal id 109, decides which wah and volume
 * values go out at once and which wait in the cache.
 */
#include "ReedParamMapper.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Norvane::Reed {

using Norvane::Processor::KelmParamRequest;
using Norvane::Processor::kKelmModuleParam;
using Norvane::Processor::ParamValue;

namespace {

// Reinterprets the bits and does no numeric conversion: the word 0x3F800000 becomes 1.0. memcpy
// avoids the undefined behaviour of a pointer cast.
float WordFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Amplitude gain, so 20 dB gives 10, while BandGain below gives the square root of that, about
// 3.16.
float DecibelsToGain(float db) { return std::pow(10.0f, db / 20.0f); }
// The equaliser takes the square root of the band's linear gain.
float BandGain(float db) { return std::pow(10.0f, db / 40.0f); }

} // namespace

float Brisant2KelmParamMapper::HostFloat(uint32_t id) const { return WordFloat(HostWord(id)); }

bool Brisant2KelmParamMapper::SendModuleParam(uint32_t type, uint32_t parameter, uint32_t word)
{
    KelmParamRequest request;
    request.kind = kKelmModuleParam;
    request.target = KelmParamRequest::ModuleAddress(type, 1, 0, 1);
    request.parameter = parameter;
    request.SetWord(word);
    return Dispatch(request);
}

// The float travels as its raw bits in the request's word, the reverse of WordFloat.
bool Brisant2KelmParamMapper::SendModuleFloat(uint32_t type, uint32_t parameter, float value)
{
    uint32_t w;
    std::memcpy(&w, &value, 4);
    return SendModuleParam(type, parameter, w);
}

int32_t Brisant2KelmParamMapper::PedalChoice() const
{
    // Before "FX in slot 1" has been set its value is untyped and reads 0.
    const ParamValue& value = ConvertedInternal(109);
    return value.IsFloat() ? static_cast<int32_t>(value.GetFloat()) : 0;
}

// Two straight lines per output that meet at 0.5, where both branches give 0.2, 0.4 and 0.8, so
// the sound doesn't jump there. Changing one branch means checking the other at that point. The
// ends are 0, 0.1, 0.3 at hardness 0 and 0.6, 1.12, 1.55 at hardness 1.
int32_t Brisant2KelmParamMapper::SendHammerHardness(float x)
{
    float a, b, c;
    if (x >= 0.5f) {
        a = 0.8f * x - 0.2f;
        b = 1.44f * x - 0.32f;
        c = 1.5f * x + 0.05f;
    } else {
        a = 0.4f * x;
        b = 0.6f * x + 0.1f;
        c = x + 0.3f;
    }
    // The chain stops at the first failed send, and values sent before it are not taken back.
    return SendKernelFloat(9, a) && SendKernelFloat(10, b) && SendKernelFloat(11, c) ? 3 : -1;
}

// Kernel parameter 19 serves both wah pedals. Pedal 2 keeps it on regardless of host parameter 91;
// for pedal 3 that parameter decides.
int32_t Brisant2KelmParamMapper::SendAutoWahSwitch()
{
    const int32_t pedal = PedalChoice();
    const bool on = pedal == 2 || (pedal == 3 && HostWord(91) != 0);
    return SendKernelParam(19, on ? 1u : 0u) ? 1 : -1;
}

int32_t Brisant2KelmParamMapper::SetVstParamSpecialized(uint8_t, uint32_t id, uint64_t converted)
{
    // Only the low 32 bits count. They hold either a step index or a float's bits, so each case
    // below must use word or v according to the parameter's kind.
    const uint32_t word = static_cast<uint32_t>(converted);
    const float v = WordFloat(word);
    auto kernel = [this](uint32_t number, uint32_t w) { return SendKernelParam(number, w) ? 1 : -1; };
    auto kernelF = [this](uint32_t number, float f) { return SendKernelFloat(number, f) ? 1 : -1; };
    auto module = [this](uint32_t type, uint32_t p, uint32_t w) { return SendModuleParam(type, p, w) ? 1 : -1; };
    auto moduleF = [this](uint32_t type, uint32_t p, float f) { return SendModuleFloat(type, p, f) ? 1 : -1; };
    // Gives the same value to two module parameters, as the phaser needs for its paired settings.
    auto twice = [this](uint32_t type, uint32_t p1, uint32_t p2, float f) {
        return SendModuleFloat(type, p1, f) && SendModuleFloat(type, p2, f) ? 2 : -1;
    };
    auto onOff = [](uint32_t w) { return w != 0 ? 1.0f : 0.0f; };
    const int32_t pedal = PedalChoice();

    switch (id) {
    case 0: return kernel(0, word);
    case 1: return kernel(1, word);
    case 2: return kernel(15, word);
    case 3: return kernel(2, word);
    case 4: return kernel(3, word);
    case 5: return kernel(4, word);
    case 6: return kernel(5, word);
    case 7: return kernel(7, word);
    case 8: return kernel(8, word);
    case 9: return SendHammerHardness(v);
    case 10: return kernel(12, word);
    case 11: return kernel(13, word);
    case 12: return kernel(14, word);
    case 13: return module(kChorus, 3, word);
    case 14: return moduleF(kChorus, 4, v);
    case 15: return moduleF(kChorus, 5, v);
    case 16: return moduleF(kChorus, 6, v);
    case 17: return moduleF(kChorus, 7, v * 0.01f);
    // The wet amount is the mix times the switch. With mix 0.3 and the switch off this sends 0;
    // turning the switch on later sends 0.3 from the cached mix.
    case 18: return moduleF(kChorus, 8, v * 0.001f);
    case 19: return kernelF(24, v * onOff(HostWord(20)));
    case 20: return kernelF(24, onOff(word) * HostFloat(19));
    case 21: return moduleF(kFlanger, 3, v);
    case 22: return moduleF(kFlanger, 4, v);
    case 23: return moduleF(kFlanger, 5, v);
    case 24: return moduleF(kFlanger, 6, v);
    // The flanger has no mix parameter, so its switch sends a fixed wet amount.
    case 25: return kernelF(25, word != 0 ? kFlangerAmount : 0.0f);
    case 26: return twice(kPhaser, 7, 12, v);
    case 27: return twice(kPhaser, 5, 10, v);
    case 28: return twice(kPhaser, 4, 9, v);
    case 29: return moduleF(kPhaser, 16, v);
    case 30: return kernelF(26, onOff(word));
    case 31: return moduleF(kEqualiser, 5, BandGain(v));
    case 40: return moduleF(kEqualiser, 6, BandGain(v));
    case 41: return moduleF(kCompressor, 9, v);
    case 42: return moduleF(kCompressor, 12, v * 0.001f);
    case 43: return moduleF(kCompressor, 13, v * 0.001f);
    case 44: return moduleF(kCompressor, 10, v);
    case 45: return moduleF(kCompressor, 8, DecibelsToGain(v));
    case 46: return moduleF(kCompressor, 11, DecibelsToGain(v));
    case 47: return kernelF(27, onOff(word));
    // Squaring gives finer control at the low end: 0.5 becomes 0.25.
    case 48: return moduleF(kOverdrive, 6, v * v);
    case 49: return moduleF(kOverdrive, 5, v);
    case 50: return moduleF(kOverdrive, 4, DecibelsToGain(v));
    case 51: return kernelF(28, onOff(word));
    case 52: return moduleF(kDelay, 4, v * 0.001f);
    case 53: return moduleF(kDelay, 5, v);
    case 54: return moduleF(kDelay, 6, v);
    case 55: return moduleF(kDelay, 7, v);
    case 56: return moduleF(kDelay, 8, v);
    case 57: return kernelF(29, v * onOff(HostWord(58)));
    case 58: return kernelF(29, onOff(word) * HostFloat(57));
    case 59: return moduleF(kPitchChorus, 3, v);
    case 60: return moduleF(kPitchChorus, 4, v);
    case 61: return moduleF(kPitchChorus, 5, DecibelsToGain(v));
    case 62: return moduleF(kPitchChorus, 6, v);
    case 63: return kernelF(30, onOff(word));
    case 64: return module(kVocalFilter, 5, word);
    case 65: return moduleF(kVocalFilter, 6, v);
    case 66: return moduleF(kVocalFilter, 4, v);
    case 67: return moduleF(kVocalFilter, 3, v);
    case 68: return moduleF(kVocalFilter, 7, v);
    case 69: return moduleF(kVocalFilter, 8, v);
    case 70: return kernelF(31, onOff(word));
    case 71: return moduleF(kPlateReverb, 5, DecibelsToGain(v));
    case 72: return moduleF(kPlateReverb, 6, v);
    case 73: return moduleF(kPlateReverb, 7, v);
    case 74: return moduleF(kPlateReverb, 8, v);
    case 75: return moduleF(kPlateReverb, 9, v);
    case 76: return moduleF(kPlateReverb, 11, v);
    case 77: return moduleF(kPlateReverb, 10, v);
    case 78: return kernel(32, word);
    case 79: return module(kRotary, 3, word);
    case 80: return moduleF(kRotary, 4, v);
    case 81: return moduleF(kRotary, 5, v);
    case 82: return moduleF(kRotary, 6, v);
    case 83: return moduleF(kRotary, 7, v);
    case 84: return moduleF(kRotary, 9, v);
    case 85: return moduleF(kRotary, 8, v);
    case 86: return moduleF(kRotary, 11, v);
    // Kernel parameter 20 is shared with the wah-wah pedal (id 100), so a value goes out only
    // while its own pedal is chosen. Otherwise 0 is returned and SelectPedalEffect sends the
    // cached value later.
    case 87: return pedal == 3 ? kernel(20, word) : 0;
    case 88: return kernel(21, word);
    case 89: return pedal == 3 ? kernel(23, word) : 0;
    case 90: return kernel(22, word);
    // The new word is not passed on: the switch is read from the cache, which must already hold it
    // by now.
    case 91: return SendAutoWahSwitch();
    case 92: return kernel(36, word);
    case 93: return kernel(44, word);
    case 94: return kernel(43, word);
    case 95: return kernel(39, word);
    case 96: return kernel(38, word);
    case 97: return kernel(37, word);
    // Cabinet and microphone, four steps each, are packed into one number from 0 to 1. Cabinet 2
    // with microphone 3 gives (8 + 3) / 15, about 0.733.
    case 98: return kernelF(41, static_cast<float>(4 * word + HostWord(99)) / 15.0f);
    case 99: return kernelF(41, static_cast<float>(4 * HostWord(98) + word) / 15.0f);
    case 100: return pedal == 2 ? kernel(20, word) : 0;
    case 101: return pedal == 1 ? kernel(33, word) : 0;
    case 102: return kernel(16, word);
    case 103:
    case 104: return kernel(17, word);
    case 105: return 0;
    default: break;
    }
    // Bands between the two shelves map to module parameters 7 to 14, so id 32 goes to 7 and id 39
    // to 14.
    if (id >= 32 && id <= 39)
        return moduleF(kEqualiser, id - 25, BandGain(v));
    // The name lookup throws the table's own error for an id past the table.
    const std::string& name = GetDescriptor(mDescriptors, id).mName;
    throw std::out_of_range("[Brisant2KelmParamMapper::SetVstParamSpecialized] Parametre " + name + " [idx:" +
                            std::to_string(id) + "]");
}

// Brings the kernel in line with a new pedal, including resetting what the previous one left
// behind. An unknown index sends nothing and still returns 1.
int32_t Brisant2KelmParamMapper::SelectPedalEffect(uint32_t index)
{
    switch (index) {
    case 0: return SendKernelParam(19, 0) && SendKernelFloat(33, 1.0f) ? 2 : -1;
    case 1: return SendKernelParam(19, 0) && SendKernelParam(33, HostWord(101)) ? 2 : -1;
    case 2:
        // Parameter 23 is zeroed because the auto-wah's modulation depth would otherwise keep
        // acting on the manual wah. Parameter 33 returns to 1.0 so that the volume pedal's last
        // position no longer applies.
        return SendKernelParam(19, 1) && SendKernelParam(20, HostWord(100)) && SendKernelFloat(23, 0.0f) &&
                       SendKernelFloat(33, 1.0f)
                   ? 4
                   : -1;
    case 3:
        return SendKernelParam(19, HostWord(91) != 0 ? 1u : 0u) && SendKernelParam(20, HostWord(87)) &&
                       SendKernelParam(23, HostWord(89)) && SendKernelFloat(33, 1.0f)
                   ? 4
                   : -1;
    default: return 1;
    }
}

int32_t Brisant2KelmParamMapper::SetInternalParamSpecialized(uint8_t, uint32_t id, uint32_t size, const void* data)
{
    if (id < HostCount()) {
        const std::string& name = GetDescriptor(mDescriptors, id).mName;
        throw std::out_of_range("[Brisant2KelmParamMapper::SetInternalParamSpecialized] Parametre " + name +
                                " [idx:" + std::to_string(id - HostCount()) + "]");
    }
    // Called just for its exception when the id lies past the table; the result is not needed.
    GetDescriptor(mDescriptors, id);
    if (id >= 134)
        return 1; // the preset-loading flag and the note colours stay here
    // This check comes after the early return above, so those ids are accepted even without data.
    if (!data || size < 4)
        return -1;
    uint32_t word;
    std::memcpy(&word, data, 4);
    auto kernel = [this](uint32_t number, uint32_t w) { return SendKernelParam(number, w) ? 1 : -1; };
    auto module = [this](uint32_t p, uint32_t w) { return SendModuleParam(kVocalFilter, p, w) ? 1 : -1; };
    switch (id) {
    case 106:
        // Guards the lookup in the twelve-entry table. Step 4, for example, sends 16 voices as a
        // float.
        if (word >= 12)
            return -1;
        return SendKernelFloat(18, kVoiceCounts[word]) ? 1 : -1;
    case 107: return kernel(50, word);
    case 108: return kernel(34, word);
    case 109: return SelectPedalEffect(word);
    case 114: return kernel(49, word);
    case 125: return kernel(53, word);
    default: break;
    }
    if (id >= 110 && id <= 113)
        return kernel(45 + (id - 110), word);
    // The vowel points interleave in the module with a stride of three: X goes to 10, 13, 16, 19,
    // 22 and Y, below, to 11, 14, 17, 20, 23. The ids themselves list all X values first, then all
    // Y values.
    if (id >= 115 && id <= 119)
        return module(10 + 3 * (id - 115), word);
    if (id >= 120 && id <= 124)
        return module(11 + 3 * (id - 120), word);
    if (id >= 126 && id <= 130)
        return kernel(54 + (id - 126), word);
    return kernel(59 + (id - 131), word); // 131-133: the curve's inner X points
}

} // namespace Norvane::Reed
