#pragma once
// Short texts on the display of the active hardware controller. The display is
// not driven here: the texts go into the controller's internal data parameter
// "Hardware Display", which the MIDI output sends to the device when the
// active controller has a display action on it. A parameter moved from the
// hardware shows its name and value 100 ms later; in the product itself the
// display returns to the preset browser's text one second after the last move.
//
// Message thread only: the controller calls it there and the timers fire there.
#include "Params/ParamDescriptor.h"
#include "Params/ParamValue.h"
#include "VST3/ControllerServices.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Norvane::WrapperLib {

// What the display needs of the controller that owns it.
class IHWDisplayOwner {
  public:
    virtual ~IHWDisplayOwner() = default;
    // The internal data parameter "Hardware Display"; -1 when the content has none.
    virtual int32_t GetHardwareDisplayParamId() = 0;
    virtual const ParamDescriptor& GetDescriptorFromId(uint32_t id) = 0;
    // The parameter object's name; empty when there is none.
    virtual std::string GetParameterName(uint32_t id) = 0;
    // The controller's parameter-change entry: the central setter on the message thread.
    virtual void PostParameterChange(int32_t origin, uint32_t id, const ParamValue& value) = 0;
    virtual IMacroMapping* GetMacroMapping() = 0;
    virtual IPresetBrowserFrontEnd* GetPresetBrowser() = 0;
    // The running product's identifier in the product table.
    virtual int32_t GetRunningProductId() = 0;
};

class OutputHWDisplay : public IHardwareDisplay, private juce::MultiTimer {
  public:
    enum TimerId : int { kBrowserTextTimer = 0, kParamTextTimer = 1 };
    static constexpr int kParamTextDelayMs = 100;
    static constexpr int kBrowserTextDelayMs = 1000;
    static constexpr size_t kLineLength = 16;

    explicit OutputHWDisplay(std::unique_ptr<IHWDisplayOwner> owner);
    ~OutputHWDisplay() override;
    OutputHWDisplay(const OutputHWDisplay&) = delete;
    OutputHWDisplay& operator=(const OutputHWDisplay&) = delete;

    void SendText(const std::string& text) override;
    void SendParamText(int32_t id, double value) override;
    // The text one parameter shows: its name, ":", a line feed and its value; empty for none.
    std::string MakeParamText(int32_t id, double value);
    void Stop() override;

    const std::string& GetPendingText() const { return mPendingText; }
    bool IsTimerRunning(TimerId timer) const { return isTimerRunning(timer); }
    // Runs a timer's work at once (what its expiry does).
    void FireTimer(TimerId timer) { timerCallback(timer); }

    // "C-2" for 0, "C3" for 60, "G8" for 127; empty above 127.
    static std::string GetMidiNoteName(int32_t note);

  private:
    void timerCallback(int timerId) override;

    std::unique_ptr<IHWDisplayOwner> mOwner;
    std::string mPendingText;
};

} // namespace Norvane::WrapperLib
