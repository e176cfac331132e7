#pragma once
// Parameter setting of the semi-modular synthesizer: the value is stored in
// the parameter block, then its family's handler reads every member of the
// family from the block, maps them through the value curves into the one
// shared command record and sends the family's commands; families with patch
// inputs then update their cables. Nothing here allocates or logs.
#include <cstdint>

#include "ZephonCables.h"
#include "ZephonParamBlock.h"
#include "ZephonTexts.h"
#include "zephon/Engine.h"
#include "zephon/Modules.h"

namespace Norvane::Zephon {

// Where the commands go: the engine, or a recorder in the tests.
class CommandSink {
public:
    virtual ~CommandSink() = default;
    virtual void Send(ZephonCommand& command, int32_t code) = 0;
    virtual void Panic() = 0;
    // Hands curve k (0..3, 255 points) to the curve LFO k.
    virtual void SetCurve(int32_t k, const float* points) = 0;
};

// The engine and its modules as the sink.
class EngineCommandSink : public CommandSink {
public:
    EngineCommandSink(ZephonEngine& engine, ZephonModules& modules) : engine_(engine), modules_(modules) {}
    void Send(ZephonCommand& command, int32_t code) override { engine_.HandleMessage(command, code); }
    void Panic() override { engine_.Panic(); }
    void SetCurve(int32_t k, const float* points) override;

private:
    ZephonEngine& engine_;
    ZephonModules& modules_;
};

class ZephonSetting {
public:
    ZephonSetting(ZephonParamBlock& block, ZephonCommand& command, CommandSink& sink, CablePatch& patch)
        : block_(block), command_(command), sink_(sink), patch_(patch)
    {
    }

    // Stores and applies one normalised value. NaN is refused (false, nothing
    // changes); values outside 0..1 are held to it, except TOOLTIP_UPDATE,
    // whose value is a parameter identifier.
    bool SetParameter(uint32_t id, float value);

    // The tempo the synchronised modules follow, held to 1..350 BPM (NaN is
    // ignored). A change re-sends the eight synchronisation switches, which
    // refreshes every synchronised module; true when it changed.
    bool FollowTempo(float bpm);
    // Re-sends the eight synchronisation switches with their stored values.
    void ResendSynchronisation();
    void SetTempo(float bpm) { tempo_ = bpm; }
    float Tempo() const { return tempo_; }
    bool PresetLoading() const { return presetLoading_; }

    // The last published tooltip text and how many times one was published.
    const char* TooltipText() const { return tooltip_; }
    uint32_t TooltipCount() const { return tooltipCount_; }

private:
    float S(uint32_t id) const { return block_.Stored(id); }
    void Send(int32_t code) { sink_.Send(command_, code); }
    void Cable(int32_t input, uint32_t cableId, float amount) { UpdateCable(patch_, S(cableId), amount, input); }
    void Synchronised(float rateValue);
    void FreeRunning();

    void Oscillator(int k);
    void OscillatorModulation(int k);
    void Filter();
    void VoltageProcessorPair(int m);
    void Tracking(int n);
    void Lfo();
    void Effects();
    void Sequencer();
    void SnapFilterFm();
    void SnapSequencerFm();
    void Publish(uint32_t id);

    ZephonParamBlock& block_;
    ZephonCommand& command_;
    CommandSink& sink_;
    CablePatch& patch_;
    float tempo_ = 120.0f;
    bool presetLoading_ = false;
    char tooltip_[kDisplayTextSize] = {};
    uint32_t tooltipCount_ = 0;
};

} // namespace Norvane::Zephon
