/*
 * Carries a parameter change from the product to the kernel. A knob position is converted through
 * its descriptor, by step count or by curve and range, then stored, and the product-specific
 * method picks the kernel number and dispatches the request. Storing comes before sending because
 * the pedal logic reads the stored values: the pedal choice decides which host parameters reach
 * the kernel, and a change of pedal sends the stored ones again. Results count the messages sent,
 * with -1 for a failure, though some ids without a message report 1.
 */
#include "Product2KelmParamMapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Norvane::Processor {

namespace {

// Copies the bits, so 1.0f becomes 0x3F800000, not 1.
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
float WordFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace

BaseProduct2KelmParamMapper::BaseProduct2KelmParamMapper(KelmMapperSet* mappers,
                                                         BaseParameterDescriptors* descriptors,
                                                         KernelGlobals* globals)
    : BaseProduct2KelmParamMapper(mappers, descriptors, globals, BrisantPotardMappingFactory::Instance(), 1, false)
{
}

// Without descriptors the value arrays are empty, and the first conversion throws instead.
BaseProduct2KelmParamMapper::BaseProduct2KelmParamMapper(KelmMapperSet* mappers,
                                                         BaseParameterDescriptors* descriptors,
                                                         KernelGlobals* globals, PotardMappingFactory& curves,
                                                         int32_t ownCurveCount, bool clampPositions)
    : mMappers(mappers), mDescriptors(descriptors),
      mConvertedHost(descriptors ? descriptors->HostCount() : 0, 0),
      mRawHost(descriptors ? descriptors->HostCount() : 0, 0.0f),
      mConvertedInternal(descriptors ? descriptors->InternalCount() : 0),
      mRawInternal(descriptors ? descriptors->InternalCount() : 0), mGlobals(globals),
      mClampPositions(clampPositions)
{
    // Internal values start out untyped, which is how PedalChoice can tell that no choice has been
    // made.
    for (ParamValue& value : mConvertedInternal)
        value.SetData(nullptr, 4);
    for (ParamValue& value : mRawInternal)
        value.SetData(nullptr, 4);
    // A negative count is raised to 0 here; otherwise it would shrink the reservation or turn into
    // a huge size_t.
    mCurves.reserve(static_cast<size_t>(kCommonCurveCount + std::max(ownCurveCount, 0)));
    // Null results are stored as well, so that a curve's place in the vector stays equal to its
    // kind.
    for (int32_t kind = 0; kind < kCommonCurveCount; ++kind)
        mCurves.emplace_back(curves.CreateMapping(kind));
    for (int32_t i = 0; i < ownCurveCount; ++i)
        mCurves.emplace_back(curves.CreateMapping(kFirstOwnCurveKind + i));
}

// The kinds form two ranges with a gap, while the vector is dense: own kinds follow directly after
// the common ones. Null means either an unknown kind or one for which the factory had no curve.
const IPotardMapping* BaseProduct2KelmParamMapper::Curve(int32_t kind) const
{
    if (kind >= 0 && kind < kCommonCurveCount)
        return mCurves[static_cast<size_t>(kind)].get();
    // Computed in 64 bits so that an extreme kind cannot overflow.
    const int64_t entry = int64_t{kCommonCurveCount} + kind - kFirstOwnCurveKind;
    if (kind >= kFirstOwnCurveKind && entry < CurveCount())
        return mCurves[static_cast<size_t>(entry)].get();
    return nullptr;
}

// Yields the kernel word and the same value as a float. For a stepped parameter the word is the
// integer index; for a continuous one it is the bit pattern of the float. Returns false for NaN or
// a missing curve, and throws for an unknown id.
bool BaseProduct2KelmParamMapper::Convert(uint32_t id, float position, uint32_t& word, float& asFloat)
{
    const ParameterDescriptor& d = GetDescriptor(mDescriptors, id);
    // NaN would pass both clamps below, as its comparisons are false, and converting it to an
    // integer is undefined.
    if (std::isnan(position))
        return false;
    if (d.mIsDiscrete) {
        int32_t index = 0;
        const int32_t n = d.mValueCount;
        // Cuts 0..1 into n equal parts. With n = 6, position 0.5 gives index 3, and 1.0 gives 6,
        // which is clamped to 5.
        if (n > 0) {
            // Clamped before the conversion to an integer, so far-out
            // positions and infinities stay in 0..n-1.
            float scaled = static_cast<float>(n) * position;
            if (scaled > static_cast<float>(n - 1))
                scaled = static_cast<float>(n - 1);
            if (scaled < 0.0f)
                scaled = 0.0f;
            index = static_cast<int32_t>(scaled);
            if (index >= n - 1)
                index = n - 1;
            if (index < 1)
                index = 0;
        }
        word = static_cast<uint32_t>(index);
        asFloat = static_cast<float>(index);
        return true;
    }
    const IPotardMapping* curve = Curve(d.mCurveIndex);
    if (!curve)
        return false;
    // When clamping is off, a position outside 0..1 goes to the curve as it is.
    if (mClampPositions)
        position = std::clamp(position, 0.0f, 1.0f);
    const float y = curve->PositionToValue(position);
    // With a range of 400 to 480, a curve value of 0.5 gives 400 + 80 * 0.5 = 440.
    asFloat = d.mMin + (d.mMax - d.mMin) * y;
    word = FloatWord(asFloat);
    return true;
}

// Updates the stored word without telling the kernel, and leaves the raw position alone.
bool BaseProduct2KelmParamMapper::ConvertVstParam(uint32_t id, float position)
{
    if (id >= HostCount())
        throw std::out_of_range("l'id n'existe pas");
    uint32_t word = 0;
    float asFloat = 0.0f;
    if (!Convert(id, position, word, asFloat))
        return false;
    mConvertedHost[id] = word;
    return true;
}

int32_t BaseProduct2KelmParamMapper::SetVstParam(uint8_t source, uint32_t id, float position)
{
    if (!mGlobals)
        return -1;
    // Called for its exceptions: a missing table or unknown id stops here, before anything is
    // stored.
    GetDescriptor(mDescriptors, id);
    // An internal id has no host value, so 0 is passed on; the Brisant version throws for it.
    if (id >= HostCount())
        return SetVstParamSpecialized(source, id, 0);
    uint32_t word = 0;
    float asFloat = 0.0f;
    if (!Convert(id, position, word, asFloat))
        return -1;
    // Stored even if the kernel message is then refused or withheld, so a later pedal change can
    // send the value.
    mRawHost[id] = position;
    mConvertedHost[id] = word;
    return SetVstParamSpecialized(source, id, mConvertedHost[id]);
}

int32_t BaseProduct2KelmParamMapper::SetInternalParam(uint8_t source, uint32_t id, uint32_t size, const void* data)
{
    if (!mGlobals)
        return -1;
    GetDescriptor(mDescriptors, id);
    if (id < HostCount())
        return SetInternalParamSpecialized(source, id, size, data);
    // Null is accepted with size 0, for parameters that carry no data.
    if (!data && size != 0)
        return -1;
    const uint32_t element = id - HostCount();
    // Four bytes are taken as a knob position and converted; any other size is stored and
    // forwarded unconverted.
    if (size == 4) {
        float position;
        std::memcpy(&position, data, 4);
        uint32_t word = 0;
        float asFloat = 0.0f;
        if (!Convert(id, position, word, asFloat))
            return -1;
        mRawInternal[element].SetFloat(position);
        // Stored as a float even for stepped parameters, since PedalChoice reads it that way,
        // while the call below gets the integer word. It must precede that call, so the choice is
        // already current when messages go out.
        mConvertedInternal[element].SetFloat(asFloat);
        return SetInternalParamSpecialized(source, id, 4, &word);
    }
    mConvertedInternal[element].SetData(data, size);
    return SetInternalParamSpecialized(source, id, size, data);
}

bool BaseProduct2KelmParamMapper::SendKernelParam(uint32_t number, uint32_t word)
{
    KelmParamRequest request;
    request.kind = kKelmKernelParam;
    request.target = number;
    request.parameter = 0xFFFFFFFFu;
    request.SetWord(word);
    return Dispatch(request);
}

bool BaseProduct2KelmParamMapper::SendKernelFloat(uint32_t number, float value)
{
    return SendKernelParam(number, FloatWord(value));
}

// --- Brisant2KelmParamMapper ------------------------------------------------

int32_t Brisant2KelmParamMapper::PedalChoice() const
{
    // Before "FX in slot 1" has been set its value is untyped and reads 0.
    const ParamValue& value = ConvertedInternal(92);
    return value.IsFloat() ? static_cast<int32_t>(value.GetFloat()) : 0;
}

// Most ids map to a kernel number by a fixed offset per range: 9 goes to 25, 21 to 38, 26 to 44.
// The offset changes where the kernel numbering has a gap, so a new id cannot simply extend a
// range. A result of 0 means that nothing was sent.
int32_t Brisant2KelmParamMapper::SetVstParamSpecialized(uint8_t, uint32_t id, uint64_t converted)
{
    const uint32_t word = static_cast<uint32_t>(converted);
    auto one = [this](uint32_t number, uint32_t w) { return SendKernelParam(number, w) ? 1 : -1; };
    if (id == 0)
        return one(16, word);
    if (id >= 1 && id <= 6)
        return one(id + 2, word);
    if (id == 7) {
        // One knob drives three kernel values in a fixed ratio: position 0.5 gives d = 1.0 and
        // sends about 0.107, 0.484 and 1.0. Sending stops at the first failure, so -1 can follow a
        // partial update.
        const float h = WordFloat(word);
        const float d = h + h;
        const bool sent = SendKernelFloat(10, static_cast<float>(static_cast<double>(d) * 0.10655737704918034)) &&
                          SendKernelFloat(11, static_cast<float>(static_cast<double>(d) * 0.48360655737704916)) &&
                          SendKernelFloat(12, d);
        return sent ? 3 : -1;
    }
    if (id == 8)
        return one(13, word);
    if (id >= 9 && id <= 20)
        return one(id + 16, word);
    if (id >= 21 && id <= 25)
        return one(id + 17, word);
    if (id >= 26 && id <= 44)
        return one(id + 18, word);
    // Kernel number 21 is shared by ids 45 and 82, so each is sent just while its own pedal mode
    // is chosen; otherwise the two would overwrite each other.
    const int32_t pedal = PedalChoice();
    switch (id) {
    case 45: return pedal == 2 ? one(21, word) : 0;
    case 46: return one(22, word);
    case 47: return pedal == 2 ? one(24, word) : 0;
    case 48: return one(23, word);
    // Mode 1 keeps the effect on whatever the switch says, mode 2 follows the switch, and other
    // modes turn it off.
    case 49: return one(20, (pedal == 1 || (pedal == 2 && word != 0)) ? 1u : 0u);
    case 82: return pedal == 1 ? one(21, word) : 0;
    case 83: return pedal == 0 ? one(64, word) : 0;
    case 84: return one(17, word);
    case 85:
    case 86: return one(18, word);
    case 87: return 0;
    default: break;
    }
    if (id >= 50 && id <= 59) {
        KelmParamRequest request;
        request.kind = kKelmModuleParam;
        request.target = KelmParamRequest::ModuleAddress(95, 1, 0, 1);
        // The two shelves use 5 and 6, and the eight peaks between them 7 to 14, so id 51 becomes
        // 51 - 44 = 7. A band at +20 dB sends 10^0.5, about 3.162.
        request.parameter = id == 50 ? 5 : (id == 59 ? 6 : id - 44);
        // The square root of the linear gain of g dB.
        request.SetFloat(std::pow(10.0f, WordFloat(word) * 0.5f * 0.05f));
        return Dispatch(request) ? 1 : -1;
    }
    if (id >= 60 && id <= 81)
        return one(id + 6, word);
    // The id is tested first, so that an id past the table reaches the message below with an empty
    // name.
    const std::string name = id < mDescriptors->Count() ? GetDescriptor(mDescriptors, id).mName : std::string();
    throw std::out_of_range("[Brisant2KelmParamMapper::SetVstParamSpecialized] Parametre " + name +
                            " [idx:" + std::to_string(id) + "]");
}

// Brings the kernel in line with a new pedal mode by sending the host values that were held back
// under the old one. The conditions must match those in SetVstParamSpecialized, or a value would
// depend on whether the knob or the mode moved last.
int32_t Brisant2KelmParamMapper::SelectPedalEffect(uint32_t index)
{
    const float one = 1.0f;
    switch (index) {
    case 0:
        return SendKernelParam(20, 0) && SendKernelParam(64, HostWord(83)) ? 2 : -1;
    case 1:
        return SendKernelParam(20, 1) && SendKernelParam(21, HostWord(82)) && SendKernelFloat(24, 0.0f) &&
                       SendKernelFloat(64, one)
                   ? 4
                   : -1;
    case 2:
        // The same rule as for id 49 in mode 2: the stored switch decides.
        return SendKernelParam(20, HostWord(49) != 0 ? 1u : 0u) && SendKernelParam(21, HostWord(45)) &&
                       SendKernelParam(24, HostWord(47)) && SendKernelFloat(64, one)
                   ? 4
                   : -1;
    // An index without a mode sends nothing and still counts as handled.
    default: return 1;
    }
}

int32_t Brisant2KelmParamMapper::SetInternalParamSpecialized(uint8_t, uint32_t id, uint32_t size, const void* data)
{
    if (id < HostCount() || id >= mDescriptors->Count()) {
        const std::string name = id < mDescriptors->Count() ? GetDescriptor(mDescriptors, id).mName : std::string();
        throw std::out_of_range("[Brisant2KelmParamMapper::SetInternalParamSpecialized] Parametre " + name +
                                " [idx:" + std::to_string(static_cast<int64_t>(id) - 88) + "]");
    }
    // Preset loading and the note colours have no kernel message. Accepting them before the data
    // test lets them arrive with null data or any size.
    if (id >= 106)
        return 1;
    if (!data || size < 4)
        return -1;
    // For a four-byte value this is the converted word, not the position; for longer data it is
    // the first four bytes as received.
    uint32_t word;
    std::memcpy(&word, data, 4);
    auto one = [this](uint32_t number, uint32_t w) { return SendKernelParam(number, w) ? 1 : -1; };
    switch (id) {
    case 88:
        // Guards the array index. Converted positions stay in 0..11, but longer data skips the
        // conversion and can hold any word.
        if (word >= 12)
            return -1;
        return SendKernelFloat(19, kVoiceCounts[word]) ? 1 : -1;
    case 89: return one(93, word);
    case 90: return one(65, word);
    case 91: return one(92, word);
    case 92: return SelectPedalEffect(word);
    default: break;
    }
    // Slots 2 to 5 go to kernel numbers 88 to 91.
    if (id >= 93 && id <= 96)
        return one(id - 5, word);
    if (id == 97)
        return one(96, word);
    return one(id - 1, word); // 98-105: the velocity curve points
}

} // namespace Norvane::Processor
