#pragma once
// The engine's call journal, for the processors' tests: every call in order
// with its fields, in a ring allocated once. Off unless switched on, by the
// environment setting POLYVAULT_ENGINE_JOURNAL ("1": calls, "render": calls
// and renders) or by the export vle_journal_enable. Renders are always
// counted while the journal is on, and recorded only when asked. Recording
// allocates nothing and takes no lock; calls from several threads each take
// the next record. The records read back are those of complete calls.
#include <cstdint>

extern "C" {

struct VleJournalRecord {
    uint64_t mSequence; // 0, 1, 2... in call order
    int32_t mCode;
    int32_t mInstance; // instance number (its slot); -1 none, -2 not an instance of this engine
    int32_t mResult;   // the engine's answer
    int32_t mHasBlock;
    int32_t mInts[5];     // +0x30, +0x34, +0x38, +0x3c, +0x40
    float mValue;         // +0x20
    int32_t mBlobSize;    // +0x30 of LoadResource and LoadPreset, else 0
    uint8_t mBlobHead[4]; // first four bytes of that pack or blob
    char mName[32];       // the registration name (RegisterHost)
};
}

// The journal's exports, beside vle_callback in both engine libraries:
//   void vle_journal_enable(int32_t on, int32_t renders)
//     on: record calls; renders: also record Render calls. Clears the journal.
//   int32_t vle_journal_read(VleJournalRecord* records, int32_t max)
//     copies up to max records from the oldest one; answers how many.
//   void vle_journal_clear()
//   int64_t vle_journal_render_count()
//     Render calls seen since the journal was switched on or cleared.
typedef void (*VleJournalEnable)(int32_t on, int32_t renders);
typedef int32_t (*VleJournalRead)(VleJournalRecord* records, int32_t max);
typedef void (*VleJournalClear)();
typedef int64_t (*VleJournalRenderCount)();

struct VleMessageBlock;

namespace Norvane::ModelEngine::Journal {

constexpr int32_t kCapacity = 8192;

bool IsOn();
// The call's fields as it arrives; Finish adds the answer and the instance
// number (known after CreateInstance) and publishes it.
void Start(VleJournalRecord& record, int32_t code, int32_t instance, const VleMessageBlock* block);
void Finish(VleJournalRecord& record, int32_t result, int32_t instance);

void Enable(bool on, bool renders);
int32_t Read(VleJournalRecord* records, int32_t max);
void Clear();
int64_t RenderCount();

} // namespace Norvane::ModelEngine::Journal
