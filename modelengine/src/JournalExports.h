/*
 * Forwards the four unmangled journal calls to Journal, reading the integer switches as on when
 * non-zero. The functions are defined here without inline, so a library may include this in just
 * one source file.
 */
#pragma once
// The journal's exports, defined once in each engine library's export file.
#include "EngineJournal.h"

extern "C" __attribute__((visibility("default"))) void vle_journal_enable(int32_t on, int32_t renders)
{
    Norvane::ModelEngine::Journal::Enable(on != 0, renders != 0);
}

extern "C" __attribute__((visibility("default"))) int32_t vle_journal_read(VleJournalRecord* records, int32_t max)
{
    return Norvane::ModelEngine::Journal::Read(records, max);
}

extern "C" __attribute__((visibility("default"))) void vle_journal_clear()
{
    Norvane::ModelEngine::Journal::Clear();
}

extern "C" __attribute__((visibility("default"))) int64_t vle_journal_render_count()
{
    return Norvane::ModelEngine::Journal::RenderCount();
}
