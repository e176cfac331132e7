#pragma once
// The parameters of the envelope editors of the gallery skin: a generic
// multi-point envelope over 8-byte point data ("GalleryPointEnv_*"), a
// multi-segment envelope over plain parameters with a playback phase
// ("GallerySegEnv_*"), and two stacked ADSR envelopes ("GalleryAdsr1_*",
// "GalleryAdsr2_*").
#include "FakeParameters.h"

#include <string>
#include <vector>

namespace Norvane::Test {

inline void AddEnvelopeEditorGallery(FakeParameterTable& table)
{
    // Generic: six point slots, five tensions, the point count last.
    const float points[6][2] = {{0.0f, 0.5f}, {0.18f, 0.82f}, {0.4f, 0.25f}, {0.65f, 0.7f}, {1.0f, 0.5f}, {0.0f, 0.0f}};
    for (int k = 0; k < 6; ++k) {
        const int32_t id = 7300 + k;
        table.AddData(id, "GalleryPointEnv_P" + std::to_string(k + 1), 8);
        table.SetData(0, id, points[k], sizeof(points[k]));
    }
    const float bends[5] = {0.35f, 0.65f, 0.5f, 0.4f, 0.5f};
    for (int k = 0; k < 5; ++k)
        table.AddContinuous(7306 + k, "GalleryPointEnv_T" + std::to_string(k + 1), bends[k], 0.5);
    table.AddContinuous(7311, "GalleryPointEnv_Count", 4.0f / 5.0f);

    // Multi-segment: five points, four tensions, the count and the phase.
    const float segment[5][2] = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.35f, 0.6f}, {0.7f, 0.55f}, {1.0f, 0.0f}};
    for (int k = 0; k < 5; ++k) {
        table.AddContinuous(7320 + 2 * k, "GallerySegEnv_X" + std::to_string(k + 1), segment[k][0]);
        table.AddContinuous(7321 + 2 * k, "GallerySegEnv_Y" + std::to_string(k + 1), segment[k][1]);
    }
    const float segmentBends[4] = {0.6f, 0.3f, 0.5f, 0.35f};
    for (int k = 0; k < 4; ++k)
        table.AddContinuous(7330 + k, "GallerySegEnv_T" + std::to_string(k + 1), segmentBends[k], 0.5);
    const std::vector<std::string> five = {"1", "2", "3", "4", "5"};
    table.AddDiscrete(7334, "GallerySegEnv_Count", five, 1.0f);
    table.AddDiscrete(7335, "GallerySegEnv_Phase", five, 2.5f / 5.0f);
    table.AddContinuous(7336, "GallerySegEnv_PhasePos", 0.45f);

    // ADSR: the edited envelope and a dimmed companion behind it.
    const float adsr[2][6] = {{0.6f, 0.9f, 0.7f, 0.55f, 1.0f, 0.15f}, {0.3f, 0.7f, 0.5f, 0.35f, 0.8f, 0.05f}};
    const char* roles[6] = {"Attack", "Peak", "Decay", "Sustain", "Release", "Delay"};
    for (int e = 0; e < 2; ++e)
        for (int r = 0; r < 6; ++r) {
            FakeParameter& parameter = table.AddContinuous(
                7340 + 10 * e + r, "GalleryAdsr" + std::to_string(e + 1) + "_" + roles[r], adsr[e][r]);
            if (r == 0)
                parameter.mMapping = MappingTools::Mapping(0.0f, 10.0f);
        }
}

} // namespace Norvane::Test
