// The message groups of the resonant filter bank and the effects behind the
// two VCAs: delay, chorus or phaser, their routing, the output panning, the
// ring modulator, the frequency shifter and the formant filter. The effects
// that exist on both output paths share their parameters: the same settings
// go out twice, once per path.
#include "MessageRules.h"
#include "PelloranProcessor.h"

#include "params/ParameterCurves.h"

namespace Norvane::Pelloran {

using namespace MessageRules;

namespace {

// The quality parameter of band b (1..14).
uint32_t QualityOf(uint32_t b)
{
    // The inner bands 2 to 13 lie together at 177 to 188. The two end bands have parameters far
    // from that run and need their own cases.
    return b == 1 ? 524 : (b == 14 ? 525 : 175 + b);
}

} // namespace

// Sends the 14 bands for each path, then both VCA volumes. The volumes belong here because the
// routing switches 352 and 353 also decide whether the bank's level counts towards them.
void PelloranProcessor::SendFilterBank()
{
    // The one message object is reused for each command. SendCommand receives only the command, so
    // the fields must be filled before the call.
    EngineMessage& m = mMessage;
    for (uint32_t path = 0; path < 2; ++path) {
        m.route = Below(Stored(352 + path), 0.5f);
        for (uint32_t b = 1; b <= 14; ++b) {
            // Bands count from 1 in the parameters but from 0 in the message.
            m.instance = static_cast<int32_t>(b - 1);
            m.bandQuality = Stored(QualityOf(b));
            m.bandGain = GainDbCurve(Stored(162 + b));
            SendCommand(path == 0 ? kCmdFilterBankBand1 : kCmdFilterBankBand2);
        }
    }
    for (uint32_t k = 0; k < 2; ++k) {
        m.flag = Below(Stored(354 + k), 0.5f);
        m.volume = LevelDbCurve(Stored(6 + 8 * k));
        // The bank's level adds to the VCA's own only where the bank feeds it. Both are in dB, so
        // adding them multiplies the gains.
        if (Stored(352 + k) < 0.5f)
            m.volume += LevelDbCurve(Stored(189));
        // Relies on the two volume commands having consecutive numbers.
        SendCommand(kCmdVcaVolume1 + k);
    }
}

// Fills the message once and sends it for both paths.
void PelloranProcessor::SendChorusParameters()
{
    EngineMessage& m = mMessage;
    m.effectType = Steps(Stored(348), {1.0 / 3.0, 2.0 / 3.0});
    m.depth = Stored(281);
    m.center = ChorusDelayCurve(Stored(282));
    m.rate = ModRateCurve(Stored(283));
    // The stereo rate uses the same curve at a tenth of its value, so full scale is 15 * 0.1 =
    // 1.5.
    m.stereoRate = ModRateCurve(Stored(284)) * 0.1f;
    m.stereoDepth = Stored(285);
    m.wet = LevelDbCurve(Stored(287));
    m.dry = LevelDbCurve(Stored(286));
    SendCommand(kCmdChorus1);
    SendCommand(kCmdChorus2);
}

// Writes some of the same fields as the chorus, such as center and rate, but center goes through
// the filter frequency curve instead of the delay curve.
void PelloranProcessor::SendPhaserParameters()
{
    EngineMessage& m = mMessage;
    m.effectType = Stored(349) < 0.5f ? 6 : 12;
    m.dry = LevelDbCurve(Stored(286)); // the phaser shares the chorus's dry level
    m.wet = LevelDbCurve(Stored(291));
    m.center = FilterFrequencyCurve(Stored(288));
    m.depth = Stored(292);
    m.rate = ModRateCurve(Stored(290));
    m.stereoDepth = Stored(293);
    m.resonance = Stored(289);
    SendCommand(kCmdPhaser1);
    SendCommand(kCmdPhaser2);
}

// Sends the whole group that parameter i belongs to, read afresh from the stored values, and
// returns true. An index outside these groups sends nothing and returns false. A true result does
// not mean that something was sent: for 189 with neither VCA fed by the bank, no command goes out.
bool PelloranProcessor::SendEffects(uint32_t i)
{
    EngineMessage& m = mMessage;
    if ((i >= 163 && i <= 188) || i == 524 || i == 525 || i == 352 || i == 353) {
        SendFilterBank();
        return true;
    }
    if (i == 189) { // RES_VOLUME: only the VCAs the bank feeds
        for (uint32_t k = 0; k < 2; ++k) {
            m.flag = Below(Stored(354 + k), 0.5f);
            if (Stored(352 + k) < 0.5f) {
                m.volume = LevelDbCurve(Stored(6 + 8 * k)) + LevelDbCurve(Stored(189));
                SendCommand(kCmdVcaVolume1 + k);
            }
        }
        return true;
    }
    if ((i >= 273 && i <= 280) || i == 350 || i == 351 || i == 384) {
        m.route = Below(Stored(350), 0.5f);
        for (uint32_t k = 0; k < 2; ++k) {
            m.echoTime[k] = EchoTimeCurve(Stored(273 + k));
            m.echoLevel[k] = LevelDbCurve(Stored(275 + k));
            m.echoCross[k] = LevelDbCurve(Stored(277 + k));
        }
        m.wet = LevelDbCurve(Stored(280));
        m.dry = LevelDbCurve(Stored(279));
        const float second = Stored(274);
        // Tempo mode is on when 384 is below 0.5. The second delay time is passed by address, so
        // it needs a named variable.
        SetTempoFields(Stored(384) < 0.5f, Stored(273), &second);
        SendCommand(kCmdDelay1);
        // Only the route differs for the second path. The other fields must still hold what was
        // set for the first send.
        m.route = Below(Stored(351), 0.5f);
        SendCommand(kCmdDelay2);
        return true;
    }
    // 286 is missing from this range because the phaser uses it too; it has its own branch below.
    if ((i >= 281 && i <= 285) || i == 287 || i == 348) {
        SendChorusParameters();
        return true;
    }
    if ((i >= 288 && i <= 293) || i == 349) {
        SendPhaserParameters();
        return true;
    }
    if (i == 286) { // CHORUS_DRY: whichever effect is selected
        if (Stored(424) < 0.5f)
            SendChorusParameters();
        else
            SendPhaserParameters();
        return true;
    }
    if (i == 424) {
        const bool chorus = Stored(424) < 0.5f;
        m.kind = chorus ? 1 : 0;
        // The selection goes out first, followed by the full settings of the effect now chosen.
        SendCommand(kCmdChorusPhaserSelect);
        if (chorus)
            SendChorusParameters();
        else
            SendPhaserParameters();
        return true;
    }
    if (i == 346 || i == 347) {
        m.route = Below(Stored(346), 0.5f);
        SendCommand(kCmdChorusRoute1);
        m.route = Below(Stored(347), 0.5f);
        SendCommand(kCmdChorusRoute2);
        return true;
    }
    if (i == 161 || i == 162) {
        m.panVca1 = Stored(161);
        m.panVca2 = Stored(162);
        SendCommand(kCmdOutputPanRight);
        // The left side gets the complement of the right: a stored 0.25 sends 0.25 to the right
        // and 0.75 to the left.
        m.panVca1 = 1.0f - Stored(161);
        m.panVca2 = 1.0f - Stored(162);
        SendCommand(kCmdOutputPanLeft);
        return true;
    }
    if ((i >= 306 && i <= 309) || i == 390) {
        m.modulatorRate = RingFrequencyCurve(Stored(306));
        m.level = Stored(307);
        m.amount[0] = BipolarAmountCurve(Stored(308));
        m.amount[1] = BipolarAmountCurve(Stored(309));
        m.kind = Below(Stored(390), 0.5f);
        SendCommand(kCmdRingModulator);
        return true;
    }
    if ((i >= 310 && i <= 314) || i == 389) {
        m.level = Stored(311);
        // The range must be known before the next line, since it selects the frequency curve. A
        // stored 0.5 passes two thresholds and gives range 3.
        m.range = 1 + Steps(Stored(389), {0.2, 0.4, 0.6, 0.8});
        m.modulatorRate = ShifterFrequencyCurve(Stored(310), m.range);
        for (uint32_t k = 0; k < 3; ++k)
            m.amount[k] = BipolarAmountCurve(Stored(312 + k));
        SendCommand(kCmdFrequencyShifter);
        return true;
    }
    if (i >= 318 && i <= 341) {
        // Four bands have three settings each from 318 and three amounts each from 330. Both runs
        // lead to the same band: 325 gives 7 / 3 = 2, and so does 337. That band then reads 324 to
        // 326 and 336 to 338.
        const uint32_t k = i < 330 ? (i - 318) / 3 : (i - 330) / 3;
        m.channel = static_cast<int32_t>(k);
        m.cutoff = FilterFrequencyCurve(Stored(318 + 3 * k));
        m.gain = GainDbCurve(Stored(319 + 3 * k));
        m.resonance = ResonanceCurve(Stored(320 + 3 * k));
        for (uint32_t j = 0; j < 3; ++j)
            m.amount[j] = BipolarAmountCurve(Stored(330 + 3 * k + j));
        SendCommand(kCmdFormantBand);
        return true;
    }
    if (i == 316 || i == 317) {
        m.kind = 1;
        m.resonanceRaw = Stored(316);
        // Amounts 0 to 2 carry the per-band values in the branch above, so the vowel's amount has
        // the fourth place.
        m.amount[3] = BipolarAmountCurve(Stored(317));
        SendCommand(kCmdFormantVowel);
        return true;
    }
    return false;
}

} // namespace Norvane::Pelloran
