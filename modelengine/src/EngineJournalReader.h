#pragma once
// The call journal of an engine library, read by the processors' tests: the
// library is opened by its file name, the same copy the processor under test
// loads, and its journal records calls from the reader's creation on.
#include "EngineJournal.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace Norvane::ModelEngine {

struct EngineJournalReader {
    void* library = nullptr;
    VleJournalEnable enable = nullptr;
    VleJournalRead read = nullptr;

    explicit EngineJournalReader(const std::string& libraryFile)
    {
        library = dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        enable = reinterpret_cast<VleJournalEnable>(dlsym(library, "vle_journal_enable"));
        read = reinterpret_cast<VleJournalRead>(dlsym(library, "vle_journal_read"));
        if (enable)
            enable(1, 0);
    }
    ~EngineJournalReader()
    {
        if (enable)
            enable(0, 0);
        if (library)
            dlclose(library);
    }
    EngineJournalReader(const EngineJournalReader&) = delete;
    EngineJournalReader& operator=(const EngineJournalReader&) = delete;

    // Every call since the last one taken.
    std::vector<VleJournalRecord> Take()
    {
        std::vector<VleJournalRecord> records(Journal::kCapacity);
        records.resize(static_cast<size_t>(read(records.data(), static_cast<int32_t>(records.size()))));
        enable(1, 0);
        return records;
    }
};

} // namespace Norvane::ModelEngine
