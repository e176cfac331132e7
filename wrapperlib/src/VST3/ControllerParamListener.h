#pragma once
// The controller's reactions to its own reserved parameters of slot 0, most of
// them driven by a hardware controller keyboard or by the skin: keys and their
// colours, the two parts' octave buttons, preset and filter browsing with
// encoders and buttons, the choice of hardware controller, the interface size
// and anti-aliasing, and the MIDI take-over mode. Message thread only, inside
// the central setter's notification of the parameter's listeners.
#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

class BaseController;
class IHardwareBrowser;
struct BrowseResult;

class ControllerParamListener {
  public:
    // Rest value of the relative encoders: 64/127.
    static constexpr float kEncoderRest = 64.0f / 127.0f;

    explicit ControllerParamListener(BaseController& controller) : mController(controller) {}

    void OnParameterChanged(uint32_t id, const ParamValue& value, uint32_t origin);

    // The step of an encoder turn, -1..1; 0 when the value is no turn (0 or the rest value).
    static int32_t EncoderStep(float value);
    // label + ":\n" + ("*" or " ") + text.
    static std::string BrowseText(const BrowseResult& result);

  private:
    // True when a row of the table handled the change.
    bool HandleRow(uint32_t id, float value, uint32_t origin);
    bool Is(uint32_t id, int32_t reserved) const { return reserved != -1 && id == static_cast<uint32_t>(reserved); }
    int32_t Vst(uint32_t entry) const;
    int32_t Internal(uint32_t entry) const;
    int32_t Interface(uint32_t entry) const;
    // Null, with a log record, when the preset manager has no browser.
    IHardwareBrowser* Browser() const;
    void Show(const std::string& text);
    void ShowResult(const BrowseResult& result);
    void BackToRest(uint32_t id);
    std::string ItemText(uint32_t id, float value) const;

    BaseController& mController;
};

} // namespace Norvane::WrapperLib
