/*
 * Places the engine's packs, state blobs and hum recording into read-only data at build time and
 * hands out pointers to them. The assembler gives each file a start label and an end label, the
 * extern declarations make both visible to C++, and the accessors turn a pair into a pointer and a
 * length. Nothing is copied or allocated, so callers must neither free nor write the memory, and
 * it stays valid while the library is loaded.
 */
#include "EmbeddedData.h"

// The files are assembled into the read-only data of the library; each
// symbol stays inside the library.
#define PV_STRUMEK_INCBIN(symbol, file)                                                                                \
    asm(".section .rodata\n"                                                                                           \
        ".balign 16\n"                                                                                                 \
        ".globl " #symbol "\n"                                                                                         \
        ".hidden " #symbol "\n" #symbol ":\n"                                                                          \
        ".incbin \"" file "\"\n"                                                                                       \
        ".globl " #symbol "_end\n"                                                                                     \
        ".hidden " #symbol "_end\n" #symbol "_end:\n"                                                                  \
        ".byte 0\n"                                                                                                    \
        ".previous\n")

// The end label stands before the extra zero byte, so end minus start is exactly the file's
// length. A symbol used here must also be declared below, and the path must exist when this file
// is assembled.
PV_STRUMEK_INCBIN(pv_strumek_pack_0, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_pack_0.bin");
PV_STRUMEK_INCBIN(pv_strumek_pack_1, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_pack_1.bin");
PV_STRUMEK_INCBIN(pv_strumek_pickup_0, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_pickup_0.bin");
PV_STRUMEK_INCBIN(pv_strumek_pickup_1, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_pickup_1.bin");
PV_STRUMEK_INCBIN(pv_strumek_pickup_2, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_pickup_2.bin");
PV_STRUMEK_INCBIN(pv_strumek_pickup_3, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_pickup_3.bin");
PV_STRUMEK_INCBIN(pv_strumek_profile_0, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_profile_0.bin");
PV_STRUMEK_INCBIN(pv_strumek_profile_1, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_profile_1.bin");
PV_STRUMEK_INCBIN(pv_strumek_profile_2, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_profile_2.bin");
PV_STRUMEK_INCBIN(pv_strumek_profile_3, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_profile_3.bin");
PV_STRUMEK_INCBIN(pv_strumek_profile_4, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_profile_4.bin");
PV_STRUMEK_INCBIN(pv_strumek_profile_5, PV_STRUMEK_ENGINE_DATA_DIR "/clavichord_profile_5.bin");
PV_STRUMEK_INCBIN(pv_strumek_hum, PV_STRUMEK_HUM_FILE);

extern "C" {
// Arrays, not pointers: the name of an array is the label's own address, while a pointer
// declaration would load the first bytes of the file and take them for an address. C linkage keeps
// the names unmangled so that they match the assembler labels.
#define PV_STRUMEK_DECLARE(symbol) extern const unsigned char symbol[], symbol##_end[];
PV_STRUMEK_DECLARE(pv_strumek_pack_0)
PV_STRUMEK_DECLARE(pv_strumek_pack_1)
PV_STRUMEK_DECLARE(pv_strumek_pickup_0)
PV_STRUMEK_DECLARE(pv_strumek_pickup_1)
PV_STRUMEK_DECLARE(pv_strumek_pickup_2)
PV_STRUMEK_DECLARE(pv_strumek_pickup_3)
PV_STRUMEK_DECLARE(pv_strumek_profile_0)
PV_STRUMEK_DECLARE(pv_strumek_profile_1)
PV_STRUMEK_DECLARE(pv_strumek_profile_2)
PV_STRUMEK_DECLARE(pv_strumek_profile_3)
PV_STRUMEK_DECLARE(pv_strumek_profile_4)
PV_STRUMEK_DECLARE(pv_strumek_profile_5)
PV_STRUMEK_DECLARE(pv_strumek_hum)
}

namespace Norvane::Processor::StrumekData {

namespace {

// The size the processor sends is the one the engine's format fixes; a file
// of another size (a build that went wrong) sends only what it holds.
Blob Make(const unsigned char* begin, const unsigned char* end, int32_t size)
{
    // The smaller of the two lengths wins. With 133318 expected, a file of 133000 bytes gives
    // 133000, and one of 133400 gives its first 133318.
    const int32_t held = static_cast<int32_t>(end - begin);
    return {begin, held < size ? held : size};
}

} // namespace

// Index 0 gives the first pack and every other value the second; there is no empty result here,
// unlike in the two functions below.
Blob Pack(int index)
{
    return index == 0 ? Make(pv_strumek_pack_0, pv_strumek_pack_0_end, kPackSizes[0])
                      : Make(pv_strumek_pack_1, pv_strumek_pack_1_end, kPackSizes[1]);
}

Blob PickupState(int index)
{
    // Begins, ends and kPickupSizes are parallel: position i must mean the same file in all three,
    // or a length is measured between unrelated labels.
    static const unsigned char* const begins[4] = {pv_strumek_pickup_0, pv_strumek_pickup_1, pv_strumek_pickup_2,
                                                   pv_strumek_pickup_3};
    static const unsigned char* const ends[4] = {pv_strumek_pickup_0_end, pv_strumek_pickup_1_end,
                                                 pv_strumek_pickup_2_end, pv_strumek_pickup_3_end};
    // Checked before the tables are read; callers recognise a bad index by the null data and size
    // 0.
    if (index < 0 || index > 3)
        return {nullptr, 0};
    return Make(begins[index], ends[index], kPickupSizes[index]);
}

Blob Profile(int index)
{
    // The same parallel layout, with kProfileSizes as the third table; a further profile needs an
    // entry in each and a higher limit in the check.
    static const unsigned char* const begins[6] = {pv_strumek_profile_0, pv_strumek_profile_1, pv_strumek_profile_2,
                                                   pv_strumek_profile_3, pv_strumek_profile_4, pv_strumek_profile_5};
    static const unsigned char* const ends[6] = {pv_strumek_profile_0_end, pv_strumek_profile_1_end,
                                                 pv_strumek_profile_2_end, pv_strumek_profile_3_end,
                                                 pv_strumek_profile_4_end, pv_strumek_profile_5_end};
    if (index < 0 || index > 5)
        return {nullptr, 0};
    return Make(begins[index], ends[index], kProfileSizes[index]);
}

const float* Hum()
{
    // The cast relies on the 16-byte alignment set in the assembler block, which is more than a
    // float needs, and on the file holding raw floats in the machine's byte order.
    return reinterpret_cast<const float*>(pv_strumek_hum);
}

int32_t HumLength()
{
    // Counts samples, not bytes, from the file's real length: 2,469,600 bytes give 617,400. A
    // trailing part of a float is dropped by the division.
    return static_cast<int32_t>((pv_strumek_hum_end - pv_strumek_hum) / static_cast<long>(sizeof(float)));
}

} // namespace Norvane::Processor::StrumekData
