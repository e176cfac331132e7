// The editor on an X server that no window manager ever ran on, and on which
// no one interned the window manager's atoms: a host that leaves Xlib's
// default error handler in place opens it, survives and sees it drawn.
// GoogleTest before Xlib, whose macros take some of its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A virtual X server of the test's own, on a display number it picks itself,
// with no client of ours on it yet; stopped with its owner.
class BareServer {
  public:
    BareServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        mPid = fork();
        if (mPid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "+extension", "GLX",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (!number.empty())
            mName = ":" + number;
    }
    ~BareServer()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& Name() const { return mName; }

  private:
    pid_t mPid = -1;
    std::string mName;
};

bool AtomExists(Display* display, const char* name)
{
    return XInternAtom(display, name, True) != None;
}

TEST(BareDisplay, EditorOpensAndDrawsWithoutWindowManager)
{
    BareServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    // A connection that interns nothing keeps the server from resetting
    // between the host's start and its end.
    Display* watcher = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(watcher, nullptr);
    ASSERT_FALSE(AtomExists(watcher, "WM_PROTOCOLS")) << "the server is not bare";

    const std::string command =
        "DISPLAY=" + server.Name() + " '" PV_BARE_DISPLAY_HOST "' '" PV_BUNDLE_PATH "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        output += buffer.data();
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ":\n" << output;
    EXPECT_NE(output.find("drew "), std::string::npos) << output;
    // The plug-in made what its window code looks up.
    EXPECT_TRUE(AtomExists(watcher, "WM_PROTOCOLS"));
    EXPECT_TRUE(AtomExists(watcher, "_NET_WM_WINDOW_TYPE"));
    XCloseDisplay(watcher);
}

} // namespace
