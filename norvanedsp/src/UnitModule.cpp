/*
 * Tracks which parameters changed between blocks and frames each block for the derived module.
 * Setters raise flags, Process lets the derived class update its parameters and render, and then
 * clears the flags, so a change stays visible through one processed block. Block size and sample
 * rate together determine the ramp step that Slew uses.
 */
#include "UnitModule.h"

#include <cstring>

namespace Norvane::dsp {

UnitModule::UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, const std::vector<std::string>& names)
    : Module(std::move(name), numInputs, numOutputs)
{
    mParameters.reserve(names.size());
    for (const auto& n : names)
        mParameters.emplace_back(n);
    // Flags and slots share their index, so both vectors must keep the same length.
    mChanged.assign(mParameters.size(), 0);
}

UnitModule::UnitModule(std::string name, std::vector<ModuleParameter>&& parameters)
    : Module(std::move(name), 2, 2), mParameters(std::move(parameters))
{
    mChanged.assign(mParameters.size(), 0);
}

UnitModule::UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs,
                       std::vector<ModuleParameter>&& parameters)
    : Module(std::move(name), numInputs, numOutputs), mParameters(std::move(parameters))
{
    mChanged.assign(mParameters.size(), 0);
}

UnitModule::UnitModule(UnitModule&& other) noexcept
    : Module(other.mName, other.mNumInputs, other.mNumOutputs), mParameters(std::move(other.mParameters)),
      mChanged(std::move(other.mChanged)), mAnyChanged(other.mAnyChanged), mRampTime(other.mRampTime), mBlockSize(other.mBlockSize),
      mRampStep(other.mRampStep), mSampleRate(other.mSampleRate)
{
    // Emptying both vectors and dropping the summary flag together leaves the source consistent,
    // with no parameters and nothing changed.
    other.mParameters.clear();
    other.mChanged.clear();
    other.mAnyChanged = false;
}

UnitModule::~UnitModule() = default;

void UnitModule::SetAllChanged(uint8_t flag)
{
    // Relies on mAnyChanged being up whenever a single flag is; a flag written directly would
    // survive this shortcut.
    if (flag == 0 && !mAnyChanged)
        return;
    if (!mChanged.empty())
        std::memset(mChanged.data(), flag, mChanged.size());
    mAnyChanged = flag != 0 && !mChanged.empty();
}

void UnitModule::Prepare(float sampleRate, uint32_t blockSize)
{
    OnPrepare(sampleRate, blockSize);
    Reset();
    // Comes last, so OnPrepare and OnReset still find the previous rate in GetSampleRate. The
    // block size is not stored here; Process does that.
    SetSampleRate(sampleRate);
}

void UnitModule::Reset()
{
    OnReset();
    SetAllChanged(1);
}

bool UnitModule::SetParameter(uint32_t index, float position)
{
    ModuleParameter& parameter = mParameters[index];
    uint8_t flag = mChanged[index];
    // A raised flag stays up: going from 0.5 to 0.7 and back to 0.5 between two blocks still
    // counts as a change. The index is not checked and must be below GetNumParameters.
    if (flag == 0)
        flag = parameter.GetPosition() != position ? 1 : 0;
    mChanged[index] = flag;
    mAnyChanged = mAnyChanged || flag != 0;
    parameter.SetPosition(position);
    return true;
}

float UnitModule::GetParameter(uint32_t index)
{
    return mParameters[index].GetPosition();
}

std::string UnitModule::GetParameterFullName(uint32_t index)
{
    return mName + "_" + mParameters[index].Name();
}

bool UnitModule::Process(BlockContext& block)
{
    // On this early return the flags stay up, so pending changes carry over to the next block.
    if (!UpdateParameters(block))
        return false;
    SetBlockSize(block.frames);
    bool result = false;
    if (block.numInputs <= mNumInputs && block.numOutputs <= mNumOutputs)
        result = OnProcess(block);
    SetAllChanged(0);
    return result;
}

void UnitModule::SetSampleRate(float sampleRate)
{
    mSampleRate = sampleRate;
    // The share of the ramp time that one block covers: 480 frames at 48000 Hz last 0.01 s, and
    // 0.01 / 0.05 gives 0.2, so a full ramp takes five blocks.
    mRampStep = static_cast<float>(mBlockSize) / sampleRate / mRampTime;
}

void UnitModule::SetBlockSize(uint32_t frames)
{
    if (frames == mBlockSize)
        return;
    mBlockSize = frames;
    SetSampleRate(mSampleRate);
}

float UnitModule::Slew(float current, float target) const
{
    if (current < 0.0f)
        return target;
    // With a step of 0.2, moving from 0.2 toward 1 gives 0.4, while a target of 0.3 is within
    // reach and is met exactly.
    const float lo = current - mRampStep;
    const float hi = current + mRampStep;
    return target < lo ? lo : (target > hi ? hi : target);
}

} // namespace Norvane::dsp
