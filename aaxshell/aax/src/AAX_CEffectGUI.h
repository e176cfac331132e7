#pragma once
// The editor base class of an instance: the host hands it the instance's
// effect parameters, then its view container when its window exists, and
// calls TimerWakeup on its main thread while the window is open.
#include "AAX.h"

class AAX_CEffectParameters;

class AAX_CEffectGUI {
  public:
    AAX_CEffectGUI() = default;
    virtual ~AAX_CEffectGUI() = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // Host side.
    AAX_Result Initialize(AAX_CEffectParameters* effectParameters)
    {
        mEffectParameters = effectParameters;
        return AAX_SUCCESS;
    }
    AAX_Result SetViewContainer(AAX_IViewContainer* container)
    {
        if (mViewContainer) {
            DeleteViewContainer();
            mViewContainer = nullptr;
        }
        mViewContainer = container;
        if (!container)
            return AAX_SUCCESS;
        CreateViewContents();
        CreateViewContainer();
        return AAX_SUCCESS;
    }

    virtual AAX_Result GetViewSize(AAX_Point* size) const
    {
        (void)size;
        return AAX_SUCCESS;
    }
    virtual AAX_Result TimerWakeup() { return AAX_SUCCESS; }

    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    AAX_CEffectParameters* GetEffectParameters() const { return mEffectParameters; }

  protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

  private:
    AAX_CEffectParameters* mEffectParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
