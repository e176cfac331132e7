#pragma once
// The gallery's parameters of the curve editors, the equaliser and the range
// selector (gallery_curves.xml): a bent velocity curve with a note just
// played, an equaliser with a low boost and a narrow peak, a sine curve in
// steps and in its editor, and a zone over the middle of the editor.
#include "FixturePictures.h"
#include "UITestKit.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Norvane::Test {

inline void AddCurveEditorGallery(TestUIBuilder& builder)
{
    for (int note = 0; note < 128; ++note)
        builder.AddContinuous(6000 + note, "Gallery_VelNote" + std::to_string(note));
    builder.AddDiscrete(6128, "Gallery_VelCount", {"0", "1", "2", "3", "4"}, 0.75f);
    const float points[] = {0.0f, 0.0f, 0.4f, 0.7f, 1.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        builder.AddContinuous(6129 + 2 * i, "Gallery_VelX" + std::to_string(i), points[2 * i]);
        builder.AddContinuous(6130 + 2 * i, "Gallery_VelY" + std::to_string(i), points[2 * i + 1]);
    }
    const char* const roles[] = {"LS_Freq", "LS_Gain", "LS_On",   "P1_Freq", "P1_Gain", "P1_Q",
                                 "P1_On",   "P2_Freq", "P2_Gain", "P2_Q",    "P2_On",   "P3_Freq",
                                 "P3_Gain", "P3_Q",    "P3_On",   "HS_Freq", "HS_Gain", "HS_On"};
    const float values[] = {0.15f, 0.7f, 1.0f, 0.3f, 0.5f, 0.4f, 1.0f, 0.55f, 0.85f,
                            0.8f,  1.0f, 0.8f, 0.35f, 0.3f, 1.0f, 0.9f,  0.5f,  1.0f};
    for (int i = 0; i < 18; ++i)
        builder.AddContinuous(6200 + i, std::string("Gallery_EQ_") + roles[i], values[i], 0.5);
    builder.AddDiscrete(6218, "Gallery_EQ_Band", {"LS", "P1", "P2", "P3", "HS"}, 0.5f);
    // One cycle of a sine over 48 samples, shown in 8 steps and in the editor.
    FakeParameter& curve = builder.AddData(6240, "Gallery_Curve", 48 * sizeof(float));
    for (int i = 0; i < 48; ++i) {
        const float value = 0.8f * std::sin(2.0f * juce::MathConstants<float>::pi * static_cast<float>(i) / 48.0f);
        std::memcpy(curve.mData.data() + i * sizeof(float), &value, sizeof(float));
    }
    builder.AddDiscrete(6241, "Gallery_CurveSteps", {"off", "16", "12", "8", "6", "4", "3", "2"}, 3.0f / 8.0f);
    const char* const modulation[] = {"Gallery_ModStart", "Gallery_ModMidX", "Gallery_ModMidY", "Gallery_ModEnd"};
    const float modulationValues[] = {0.1f, 0.7f, 0.2f, 0.9f};
    for (int i = 0; i < 4; ++i)
        builder.AddContinuous(6250 + i, modulation[i], modulationValues[i]);
    const float envelope[] = {0.0f, 0.15f, 1.0f, 0.3f, 0.6f, 0.4f, 0.5f, 0.6f, 0.0f, 0.3f, 0.0f};
    for (int i = 0; i < 11; ++i)
        builder.AddContinuous(6260 + i, "Gallery_Env" + std::to_string(i), envelope[i]);
    const float mixer[] = {0.0f, 0.0f, 0.9f, 0.1f, 0.8f, 0.9f, 0.2f, 0.7f, 0.5f, 0.5f};
    for (int i = 0; i < 10; ++i)
        builder.AddContinuous(6280 + i, "Gallery_Mix" + std::to_string(i), mixer[i]);
    // A keyboard-scaling curve rising to the middle and falling away, two notes glowing.
    for (int note = 0; note < 128; ++note)
        builder.AddContinuous(6300 + note, "Gallery_NoteAct" + std::to_string(note),
                              note == 60 || note == 67 ? 1.0f : 0.0f);
    FakeParameter& noteCurve = builder.AddData(6430, "Gallery_NoteCurve", 384);
    const int32_t count = 3;
    const float x[3] = {0.0f, 0.5f, 1.0f};
    const float y[3] = {0.8f, 0.2f, 0.6f};
    const float tension[2] = {-2.0f, 2.0f};
    std::memcpy(noteCurve.mData.data(), &count, 4);
    std::memcpy(noteCurve.mData.data() + 4, x, sizeof(x));
    std::memcpy(noteCurve.mData.data() + 132, y, sizeof(y));
    std::memcpy(noteCurve.mData.data() + 260, tension, sizeof(tension));
    builder.AddData(6431, "Gallery_NoteTable", 512);
    builder.AddContinuous(6230, "Gallery_ZoneStart", 0.3f);
    builder.AddContinuous(6231, "Gallery_ZoneStop", 0.7f);
}

// The envelope mixer's points: a ring, filled when selected.
inline void WriteCurveGalleryPictures(const PictureTree& folder)
{
    for (int k = 0; k < 5; ++k)
        for (const bool on : {false, true}) {
            juce::Image image(juce::Image::ARGB, 16, 16, true, juce::SoftwareImageType());
            juce::Graphics g(image);
            g.setColour(on ? juce::Colour(0xffffc040) : juce::Colour(0xff3fc1c9));
            g.drawEllipse(2.0f, 2.0f, 12.0f, 12.0f, 2.0f);
            if (on)
                g.fillEllipse(5.0f, 5.0f, 6.0f, 6.0f);
            folder.WritePng("gallery_mix" + std::to_string(k) + (on ? "On.png" : "Off.png"), image);
        }
}

} // namespace Norvane::Test
