#pragma once
// The instance's GUI object: hands the host's window to the fake host, which
// attaches the hosted plug-in's editor to it, reports the editor's size, and
// on the host's GUI timer serves the shell's loop and the editor's values.
#include "AAX_CEffectGUI.h"

class IFakeHost;

class CWrapperGUI : public AAX_CEffectGUI {
  public:
    static AAX_CEffectGUI* Create();
    CWrapperGUI();
    ~CWrapperGUI() override;

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result TimerWakeup() override;

  protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

  private:
    IFakeHost* mFakeHost = nullptr;
};
