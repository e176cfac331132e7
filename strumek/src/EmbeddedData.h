#pragma once
// Data built into the library: the engine's two resource packs, the pickup
// and harmonic-profile state blobs (the engine's state format), and the hum
// recording of the pickups (617,400 mono samples at 44,100 Hz).
#include <cstdint>

namespace Norvane::Processor::StrumekData {

struct Blob {
    const void* data;
    int32_t size;
};

constexpr int32_t kPackSizes[2] = {133318, 519900};
constexpr int32_t kPickupSizes[4] = {21836, 22517, 22517, 22517};
constexpr int32_t kProfileSizes[6] = {23317, 22550, 23017, 22517, 24654, 24646};

Blob Pack(int index);
// 0 both switches off (the default state), 1 C on, 2 A on, 3 both on.
Blob PickupState(int index);
Blob Profile(int index);
// The hum recording.
const float* Hum();
int32_t HumLength();

} // namespace Norvane::Processor::StrumekData
