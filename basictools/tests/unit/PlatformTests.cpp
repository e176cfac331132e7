#include "DynamicLibrary.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>

using namespace Norvane;

TEST(Platform, LibrarySuffixMapsContentNames)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"dovetailProcessor.dll", "dovetailProcessor.so"},
        {"halvexProcessor.DLL", "halvexProcessor.so"},
        {"already.so", "already.so"},
        {"nodll", "nodll"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::LibraryFileName(c.in), c.out) << c.in;
}

TEST(Platform, ProgramDataComesFromTheEnvironment)
{
    ::setenv("POLYVAULT_PROGRAMDATA", "/tmp/pv-root///", 1);
    EXPECT_EQ(Platform::ProgramDataFolder(), "/tmp/pv-root");
    ::unsetenv("POLYVAULT_PROGRAMDATA");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(Platform::ProgramDataFolder(), "/tmp/xdg");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(Platform, LoadsALibraryAndResolvesASymbol)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(PV_TESTLIB_PATH)) << library.GetErrorText();
    using AnswerFn = int (*)();
    auto answer = reinterpret_cast<AnswerFn>(library.GetSymbol("PvTestSymbolAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.GetSymbol("NoSuchSymbol"), nullptr);
    EXPECT_NE(library.GetErrorText().find("NoSuchSymbol"), std::string::npos);
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
}

TEST(Platform, FailedLoadKeepsTheSystemText)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Load("/nonexistent/libnothing.so"));
    EXPECT_NE(library.GetErrorText().find("libnothing.so"), std::string::npos);
}

TEST(Platform, DenormalFlushIsScoped)
{
    volatile float tiny = FLT_MIN;
    {
        Platform::ScopedDenormalFlush flush;
        volatile float half = tiny / 4.0f;
        EXPECT_EQ(half, 0.0f);
    }
    volatile float half = tiny / 4.0f;
    EXPECT_NE(half, 0.0f);
}
