#pragma once
// What the hosted plug-in's side needs of the instance's effect-parameters
// object: the AAX base class (controller, automation calls), the flag that
// holds host updates back while the plug-in's editor edits a parameter, and
// the rebuild of the AAX parameters after the plug-in renamed its own.
#include "AAX_CEffectParameters.h"

#include <atomic>

class IFakeHost;

class AAXShell_Owner : public AAX_CEffectParameters {
  public:
    virtual AAX_Result RebuildParameters() = 0;
    virtual IFakeHost* GetFakeHost() const = 0;

    // False between the hosted editor's begin-edit and end-edit.
    std::atomic<bool> mAcceptHostUpdates{true};
    // True while a state chunk is applied: the render callback outputs silence.
    std::atomic<bool> mLoadingState{false};
};
