/*
 * Turns the component's text by a fixed angle on every timer tick. The timer runs only while the
 * widget is both set to spin and visible, so SetSpinning and visibilityChanged each check the
 * other's condition before starting it.
 */
#include "widgets/Spinner.h"

#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

// The step is the share of a full turn that falls on one 20 ms tick: a period of 2 seconds makes
// 100 ticks per turn, about 0.063 radians each.
Spinner::Spinner(const std::string& name, float period)
    : SmartComponent(name), mAngleStep(static_cast<float>(20.0 * kTwoPi / (static_cast<double>(period) * 1000.0)))
{
    // A turn of no time has no step to take.
    if (!(period > 0.0f))
        NV_THROW("Spinner " + name + ": period must be above 0 (" + std::to_string(period) + ")");
    RegisterSlot("SetSpinning", this, &Spinner::SetSpinning);
}

Spinner::~Spinner()
{
    stopTimer();
    EndLife();
}

Spinner* Spinner::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    const bool spinning = reader.Bool("spinning", true);
    XmlTools::RequireAttribute(reader.Find("period"), __FILE__, __LINE__, "period", "");
    auto spinner = std::make_unique<Spinner>(name, static_cast<float>(reader.Number("period")));
    // While the component is not yet visible this only stores the flag, and visibilityChanged
    // starts the timer later.
    spinner->SetSpinning(spinning ? 1 : 0);
    return spinner.release();
}

void Spinner::SetSpinning(int spinning)
{
    mSpinning = spinning != 0;
    if (mSpinning) {
        // A timer already running is left alone, so repeated calls do not restart its interval.
        if (isVisible() && !isTimerRunning())
            startTimer(kTickMs);
        return;
    }
    stopTimer();
    mTextRotation = 0.0f;
}

void Spinner::visibilityChanged()
{
    // Hiding stops the ticks but keeps mSpinning and the angle, so the turn goes on from the same
    // position when shown again.
    SmartComponent::visibilityChanged();
    if (mSpinning && isVisible())
        startTimer(kTickMs);
    else
        stopTimer();
}

void Spinner::timerCallback()
{
    // The remainder keeps the angle below one turn, so the float does not lose precision over a
    // long run.
    mTextRotation = static_cast<float>(std::fmod(static_cast<double>(mTextRotation) + mAngleStep, kTwoPi));
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
