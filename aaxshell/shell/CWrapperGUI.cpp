/*
 * Connects the AAX window to the hosted plug-in's editor by passing open, close, size and timer
 * calls to the instance's fake host. CreateViewContainer takes that fake host from the effect
 * parameters, and without one the calls leave the editor alone and still succeed.
 */
#include "CWrapperGUI.h"

#include "AAXShell_Owner.h"
#include "AAX_Description.h"
#include "CLog.h"
#include "IFakeHost.h"
#include "MainThreadService.h"

AAX_CEffectGUI* CWrapperGUI::Create()
{
    NV_LOG("gui", kLogDebug, "create gui aax callback");
    return new CWrapperGUI;
}

CWrapperGUI::CWrapperGUI()
{
    AAX_CountInstance(1);
    NV_LOG("gui", kLogDebug, "CWrapperGUI::CTOR");
}

CWrapperGUI::~CWrapperGUI()
{
    NV_LOG("gui", kLogDebug, "CWrapperGUI::DTOR");
    // Only forgotten, not deleted: the effect parameters own the fake host.
    mFakeHost = nullptr;
    AAX_CountInstance(-1);
}

void CWrapperGUI::CreateViewContainer()
{
    NV_LOG("gui", kLogDebug, "CWrapperGUI::CreateViewContainer");
    // The cast gives null when the effect parameters are not an AAXShell_Owner, and the window
    // then stays empty.
    auto* owner = dynamic_cast<AAXShell_Owner*>(GetEffectParameters());
    mFakeHost = owner ? owner->GetFakeHost() : nullptr;
    if (mFakeHost)
        mFakeHost->CreateGUI(GetViewContainer());
}

void CWrapperGUI::DeleteViewContainer()
{
    NV_LOG("gui", kLogDebug, "CWrapperGUI::DeleteViewContainer");
    if (mFakeHost)
        mFakeHost->CloseGUI();
    // The host's GUI timer stops with the window: the shell's own thread serves the loop again.
    Norvane::AAXShell::MainThreadService::Instance().HostGone();
}

void CWrapperGUI::CreateViewContents()
{
    NV_LOG("gui", kLogDebug, "CWrapperGUI::CreateViewContents");
}

AAX_Result CWrapperGUI::GetViewSize(AAX_Point* size) const
{
    NV_LOG("gui", kLogDebug, "CWrapperGUI::GetViewSize");
    if (size && mFakeHost) {
        // The host's own numbers go in first, so a dimension the fake host leaves alone comes back
        // unchanged.
        float width = size->horz, height = size->vert;
        mFakeHost->GetViewSize(width, height);
        size->horz = width;
        size->vert = height;
    }
    return AAX_SUCCESS;
}

AAX_Result CWrapperGUI::TimerWakeup()
{
    if (mFakeHost)
        mFakeHost->TimerWakeup();
    return AAX_SUCCESS;
}
