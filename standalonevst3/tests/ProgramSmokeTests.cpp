// The program itself, started as a separate process on the X server (run
// under xvfb-run) with the fixture plug-in and a data root of its own; the
// machine has no audio device, as on CI.
#include "StandaloneSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using StandaloneTest::Hex;
using StandaloneTest::ReadFile;

namespace {

struct ProgramRun {
    // Stays -1 when the shell did not exit normally, so such a run cannot pass for an exit code of
    // 0.
    int mExitCode = -1;
    std::string mOutput;
};

// Gives each test a root of its own with a data folder for the program and a work folder to start
// it in. Run builds one shell command and waits for it; the tests then look at the exit code, the
// output, the fixture's call log and the files left behind.
class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but TearDown still runs, with mRoot empty.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        // Each % becomes a random hex digit, so tests running at the same time do not share a
        // root.
        mRoot = fs::temp_directory_path() / fs::unique_path("pv-program-%%%%-%%%%");
        fs::create_directories(mRoot / "data");
        fs::create_directories(mRoot / "work");
        // Kept beside the work and data folders, not inside them, so it does not turn up when
        // their files are listed.
        mFixtureLog = (mRoot / "fixture.log").string();
    }
    void TearDown() override
    {
        // The error code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        boost::system::error_code ec;
        fs::remove_all(mRoot, ec);
    }
    // The program's own folder under the data root.
    fs::path TmpFolder() const { return mRoot / "data" / "Norvane" / "Polyvault3" / "tmp"; }
    // The environment text is placed after the fixed assignments and before timeout, so it can
    // hold further assignments or a command that wraps the program, such as unshare. Arguments are
    // not quoted and are split by the shell, while the program's path is quoted, as it may contain
    // spaces. A program that hangs is ended after 60 seconds and shows up as a non-zero exit code.
    ProgramRun Run(const std::string& arguments, const std::string& environment = "",
                   const std::string& program = PV_STANDALONE_PROGRAM)
    {
        // Overwritten by each run, so the output returned belongs to that run alone.
        const fs::path output = mRoot / "output.txt";
        const std::string command = "cd '" + (mRoot / "work").string() + "' && POLYVAULT_PROGRAMDATA='" +
                                    (mRoot / "data").string() + "' PV_VST3_FIXTURE_LOG='" + mFixtureLog + "' " +
                                    environment + " timeout 60 '" + program + "' " + arguments + " > '" +
                                    output.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ProgramRun run;
        run.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.mOutput = ReadFile(output.string());
        return run;
    }
    std::string FixtureLog() const { return ReadFile(mFixtureLog); }
    static std::string Fixture() { return std::string("--plugin-path ") + PV_VST3_FIXTURE_BUNDLE; }
    // Every file below a folder, relative to it.
    static std::set<std::string> FilesBelow(const fs::path& folder)
    {
        // A set makes the comparison independent of the order in which the folder is walked.
        // Folders are listed too, so a new empty one is noticed. Names are compared, not contents.
        std::set<std::string> files;
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
            files.insert(fs::relative(it->path(), folder).string());
        return files;
    }

    fs::path mRoot;
    std::string mFixtureLog;
};

} // namespace

TEST_F(ProgramFixture, TheValgrindTestEndsAtOnceAndWritesNoState)
{
    const ProgramRun run = Run("--valgrind-test " + Fixture());
    EXPECT_EQ(run.mExitCode, 0) << run.mOutput;
    // The settings file shows that start-up got far enough to write it; the two missing state
    // files show that the closing save was not reached.
    EXPECT_TRUE(fs::exists(TmpFolder() / "standalone.pref"));
    EXPECT_FALSE(fs::exists(TmpFolder() / "lastpresetp.pref"));
    EXPECT_FALSE(fs::exists(TmpFolder() / "lastpresetc.pref"));
    // Ended before the plug-in was torn down.
    EXPECT_EQ(FixtureLog().find("component terminate"), std::string::npos) << FixtureLog();
}

TEST_F(ProgramFixture, HelpListsTheOptionsAndAnUnknownOneIsReportedAndIgnored)
{
    // The option before --help is valid and would let the program run for five seconds, yet help
    // is printed and the program does not start.
    const ProgramRun help = Run("--dead-line 5 --help " + Fixture());
    EXPECT_EQ(help.mExitCode, 0) << help.mOutput;
    for (const char* option : {"--plugin-path <path>", "--dead-line <seconds>", "--valgrind-test", "--help"})
        EXPECT_NE(help.mOutput.find(option), std::string::npos) << option << " in\n" << help.mOutput;
    EXPECT_FALSE(fs::exists(TmpFolder())) << "the program did not start";
    EXPECT_TRUE(FixtureLog().empty());

    // --valgrind-test follows the unknown option to show that parsing goes on after it, and to end
    // the run at once.
    const ProgramRun unknown = Run("--frobnicate --valgrind-test " + Fixture());
    EXPECT_EQ(unknown.mExitCode, 0) << unknown.mOutput;
    EXPECT_NE(unknown.mOutput.find("unknown option ignored: --frobnicate (--help lists the options)"),
              std::string::npos)
        << unknown.mOutput;
    EXPECT_TRUE(fs::exists(TmpFolder() / "standalone.pref")) << "it started all the same";
}

TEST_F(ProgramFixture, TheDeadLineQuitsWithBothStatesAndTheNextStartRestoresThem)
{
    // Given to the first run alone. The second runs without them, so "proc-one" and "ctrl-one" can
    // reach its plug-in only through the saved files.
    const std::string states = "PV_VST3_FIXTURE_STATE_P=proc-one PV_VST3_FIXTURE_STATE_C=ctrl-one";
    const ProgramRun first = Run("--dead-line 2 " + Fixture(), states);
    EXPECT_EQ(first.mExitCode, 0) << first.mOutput;
    EXPECT_EQ(ReadFile((TmpFolder() / "lastpresetp.pref").string()), "proc-one");
    EXPECT_EQ(ReadFile((TmpFolder() / "lastpresetc.pref").string()), "ctrl-one");
    EXPECT_NE(FixtureLog().find("component terminate"), std::string::npos);

    // Empties the fixture's log, so the calls found below are those of the second run.
    std::ofstream(mFixtureLog, std::ios::trunc);
    const ProgramRun second = Run("--dead-line 1 " + Fixture());
    EXPECT_EQ(second.mExitCode, 0) << second.mOutput;
    const std::string log = FixtureLog();
    EXPECT_NE(log.find("component setState " + Hex("proc-one")), std::string::npos) << log;
    EXPECT_NE(log.find("controller setComponentState " + Hex("proc-one")), std::string::npos) << log;
    EXPECT_NE(log.find("controller setState " + Hex("ctrl-one")), std::string::npos) << log;
}

TEST_F(ProgramFixture, ALibraryWithoutFactoryEndsStartUpWithAnError)
{
    // A text file under a library's name: the dynamic loader rejects it, so start-up fails at
    // loading and gets no factory.
    std::ofstream((mRoot / "work" / "NoFactory.so").string()) << "not a library";
    const ProgramRun run = Run("--plugin-path " + (mRoot / "work" / "NoFactory.so").string());
    EXPECT_NE(run.mExitCode, 0) << run.mOutput;
    EXPECT_NE(run.mOutput.find("ERROR : "), std::string::npos) << run.mOutput;
    EXPECT_NE(run.mOutput.find("HOST returning -1..."), std::string::npos) << run.mOutput;
    // A log configuration is optional: its absence is no warning.
    EXPECT_EQ(run.mOutput.find("log.conf"), std::string::npos) << run.mOutput;
    // A start-up that failed has no session to save, so it must not leave a state file behind.
    EXPECT_FALSE(fs::exists(TmpFolder() / "lastpresetp.pref"));
}

TEST_F(ProgramFixture, WithoutAudioDeviceItRunsSilentAndTheFirstStartOpensTheSettingsAfterTheView)
{
    // The configuration the environment names lets the start-up records through.
    const std::string conf = (mRoot / "init.conf").string();
    std::ofstream(conf) << "init debug\n";
    const ProgramRun run = Run("--dead-line 2 " + Fixture(), "POLYVAULT_LOG_CONF='" + conf + "'");
    EXPECT_EQ(run.mExitCode, 0) << run.mOutput;
    const std::string& out = run.mOutput;
    const size_t firstStart = out.find("FIRST START - Cannot find Standalone pref file - ");
    const size_t noDevice = out.find("HOST no audio device is open: the program runs without sound");
    const size_t view = out.find(" Attach View");
    const size_t settings = out.find("HOST open Audio MIDI Settings");
    // These have to be asserted before the positions are compared: npos is the largest size_t, so
    // the comparison below would pass even if the settings record were missing.
    ASSERT_NE(firstStart, std::string::npos) << out;
    ASSERT_NE(noDevice, std::string::npos) << out;
    ASSERT_NE(view, std::string::npos) << out;
    ASSERT_NE(settings, std::string::npos) << out;
    // Positions in the output stand for time: the view is attached before the settings open.
    EXPECT_LT(view, settings);
    EXPECT_EQ(out.find("Audio processor connected to the audio device"), std::string::npos);
    EXPECT_TRUE(fs::exists(TmpFolder() / "standalone.pref"));

    // The second start is no first start.
    const ProgramRun again = Run("--valgrind-test " + Fixture());
    EXPECT_EQ(again.mOutput.find("FIRST START"), std::string::npos) << again.mOutput;
}

TEST_F(ProgramFixture, FromACopyOfItsFoldersItWritesOnlyUnderTheDataRoot)
{
    // The program's folder as installed: the program, the bundle link and its resources.
    const fs::path built = fs::path(PV_STANDALONE_PROGRAM).parent_path();
    const fs::path copy = mRoot / "install" / "bin" / "standalone";
    fs::create_directories(copy / "resources");
    boost::system::error_code ec;
    // A hard link costs no copy and still is a file inside the new folder, where a symbolic link
    // would resolve back to the build folder. It cannot cross file systems, so when the temporary
    // folder lies on another one the program is copied instead.
    fs::create_hard_link(PV_STANDALONE_PROGRAM, copy / "Polyvault3", ec);
    if (ec)
        fs::copy_file(PV_STANDALONE_PROGRAM, copy / "Polyvault3");
    fs::copy_file(PV_STANDALONE_GUI_XML, copy / "resources" / "Polyvault 3_gui.xml");
    fs::create_directories(copy / "Polyvault 3.vst3" / "Contents" / "x86_64-linux");
    // Copies the link itself, not the library it points to. The run below still hosts the fixture,
    // which --plugin-path names.
    fs::copy_symlink(built / "Polyvault 3.vst3" / "Contents" / "x86_64-linux" / "Polyvault 3.so",
                     copy / "Polyvault 3.vst3" / "Contents" / "x86_64-linux" / "Polyvault 3.so");
    // Taken after the copy is complete and before the program starts, so any difference later
    // comes from the run.
    const std::set<std::string> before = FilesBelow(mRoot / "install");
    const std::set<std::string> workBefore = FilesBelow(mRoot / "work");

    const ProgramRun run = Run("--dead-line 1 " + Fixture(), "", (copy / "Polyvault3").string());
    EXPECT_EQ(run.mExitCode, 0) << run.mOutput;
    EXPECT_EQ(FilesBelow(mRoot / "install"), before);
    EXPECT_EQ(FilesBelow(mRoot / "work"), workBefore);
    // The run did write its three files, so the unchanged folders above do not simply mean that
    // nothing was saved.
    for (const char* name : {"standalone.pref", "lastpresetp.pref", "lastpresetc.pref"})
        EXPECT_TRUE(fs::exists(TmpFolder() / name)) << name;
}

TEST_F(ProgramFixture, ASecondInstanceRunsBesideTheFirst)
{
    // Both instances get the same data root, so they share the settings and state files.
    const std::string data = "POLYVAULT_PROGRAMDATA='" + (mRoot / "data").string() + "' ";
    const std::string program = std::string("timeout 60 '") + PV_STANDALONE_PROGRAM + "' --dead-line 2 " + Fixture();
    // Run waits for its program to end, so two at once need a command of their own. The first
    // starts in the background, the second half a second later, while the first has most of its
    // two seconds left. wait $! collects the exit code of the first, and the sum is zero when both
    // ended with 0.
    const std::string command = "cd '" + (mRoot / "work").string() + "' && (" + data + program + " > first.txt 2>&1 & " +
                                "sleep 0.5; " + data + program + " > second.txt 2>&1; second=$?; wait $!; first=$?; " +
                                "exit $((first + second)))";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ReadFile((mRoot / "work" / "first.txt").string()) << ReadFile((mRoot / "work" / "second.txt").string());
}

// What the program finds at its settings path is looked at before anything is
// opened or created there: a FIFO is never waited on (the program starts and
// quits within its dead-line) and stays a FIFO; a settings file that cannot be
// read (mode 0200, read by a user who is no root) keeps its bytes and its mode.
// A state file past its cap is moved aside, unread, before the close writes
// the session's states.
TEST_F(ProgramFixture, WhatCannotBeReadAtTheSettingsAndStatePathsIsLeftOrKept)
{
    // The program has not run yet in this root, so its folder has to be made before anything can
    // be put there.
    fs::create_directories(TmpFolder());
    const std::string settings = (TmpFolder() / "standalone.pref").string();
    // Nobody holds the other end of this FIFO, so an ordinary blocking open for reading would wait
    // until timeout ended the program.
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    const ProgramRun fifo = Run("--dead-line 2 " + Fixture());
    EXPECT_EQ(fifo.mExitCode, 0) << fifo.mOutput;
    EXPECT_EQ(fs::status(settings).type(), fs::fifo_file);
    EXPECT_NE(FixtureLog().find("component terminate"), std::string::npos) << "it quit through its tear-down";

    fs::remove(settings);
    const std::string bytes = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"MidiDevice_1\" val=\"Keys\"/>"
                              "</PROPERTIES>\n";
    std::ofstream(settings) << bytes;
    fs::permissions(settings, fs::owner_write);
    const fs::path processorState = TmpFolder() / "lastpresetp.pref";
    std::ofstream(processorState.string()) << "";
    // One byte more than 64 MiB: (64 << 20) + 1 = 67108865. Growing an empty file this way writes
    // no data, so the test stays quick.
    fs::resize_file(processorState, (64u << 20) + 1);
    // Root reads any file: the program then runs as an ordinary user, whose
    // files these are (a user namespace maps the test's own user to it).
    std::string asUser;
    if (::geteuid() == 0) {
        // Tries the namespace with a harmless command first, because some systems and containers
        // forbid it. The FIFO half has already been checked by then.
        if (std::system("unshare --user --map-user=1000 --map-group=1000 true > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "run as root, and no user namespace can run the program as an ordinary user";
        // Handed to Run as its environment text, so it wraps timeout and the program. Root is
        // mapped to user 1000 and loses the right to read past the file's mode.
        asUser = "unshare --user --map-user=1000 --map-group=1000";
    }
    const ProgramRun unreadable = Run("--dead-line 2 " + Fixture(), asUser);
    EXPECT_EQ(unreadable.mExitCode, 0) << unreadable.mOutput;
    // Made readable again for the test itself, which could not open the file either when run as an
    // ordinary user.
    fs::permissions(settings, fs::owner_read | fs::owner_write);
    EXPECT_EQ(ReadFile(settings), bytes);
    // Unlike the oversized state file, settings that cannot be read are not moved aside: they stay
    // under their own name.
    EXPECT_FALSE(fs::exists(settings + ".bad"));
    // The full size under the new name shows that the file was moved whole and not cut down.
    EXPECT_EQ(fs::file_size(processorState.string() + ".bad"), (64u << 20) + 1);
    EXPECT_LT(fs::file_size(processorState), 64u << 20) << "the session's state replaced it";
}
