/*
 * Starts a program in the background with everything it prints going into a file, notices its end
 * by polling waitpid without blocking, and answers questions about its output by rereading that
 * file. The child gets a process group of its own, so the destructor can kill the program and
 * whatever it started in one call. isRunning records the exit status once the child is reaped, and
 * waitForExit and the destructor both depend on it. countShownWindows separately counts visible
 * top-level windows of one name on the X display.
 */
#include "ProgramProcess.h"

#include "ProcessRunner.h"

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velto::test
{

ProgramProcess::ProgramProcess (const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                const std::string& outputFile)
    : outputPath (outputFile)
{
    // The file is opened before the fork so the child inherits it for both output streams; the
    // dup2 copies do not carry O_CLOEXEC, so only they reach the started program.
    const int output = ::open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid = ::fork();

    if (pid == 0)
    {
        ::setpgid (0, 0);
        ::dup2 (output, STDOUT_FILENO);
        ::dup2 (output, STDERR_FILENO);

        execProgram (program, arguments, environment);
    }

    // The parent sets the group as well, so it exists before any kill of the group, whichever
    // process runs first.
    if (pid > 0)
        ::setpgid (pid, pid);

    ::close (output);
}

ProgramProcess::~ProgramProcess()
{
    // A negative pid signals the whole group; waiting afterwards reaps the child so no zombie is
    // left behind.
    if (pid > 0 && isRunning())
    {
        ::kill (-pid, SIGKILL);
        waitForExit (std::chrono::seconds (10));
    }
}

bool ProgramProcess::isRunning()
{
    if (ended || pid <= 0)
        return false;

    int status = 0;

    // Any result other than the pid, including 0 while the child still runs, counts as running.
    if (::waitpid (pid, &status, WNOHANG) != pid)
        return true;

    // Once reaped, the pid may be reused, so ended stops later calls from waiting on it again.
    ended = true;
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    terminatingSignal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    return false;
}

int ProgramProcess::waitForExit (std::chrono::milliseconds limit)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;

    // Polls every 20 ms; when the limit passes with the program still running, ended stays false
    // and -1 is returned.
    while (isRunning() && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    return ended ? exitCode : -1;
}

std::string ProgramProcess::readOutput() const
{
    std::ifstream file (outputPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int ProgramProcess::countInOutput (const std::string& text) const
{
    const auto output = readOutput();
    int count = 0;

    // The search resumes after each match, so matches never overlap: "aa" is found twice in
    // "aaaa", not three times.
    for (auto at = output.find (text); at != std::string::npos; at = output.find (text, at + text.size()))
        ++count;

    return count;
}

bool ProgramProcess::waitForOutput (const std::string& text, std::chrono::milliseconds limit, int count)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;

    // The whole file is reread on every pass, so text printed between passes is still seen.
    while (countInOutput (text) < count)
    {
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

//==============================================================================
namespace
{
    /** The text of a window property of any text type (the toolkit writes UTF-8 text). */
    std::string readTextProperty (Display* display, Window window, const char* propertyName)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string text;

        // The length is counted in 32-bit units, so at most 4096 bytes of the name are read.
        if (XGetWindowProperty (display, window, XInternAtom (display, propertyName, False), 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining, &data)
                == Success
            && data != nullptr)
        {
            // Properties stored with 16- or 32-bit items are ignored, leaving the text empty.
            if (format == 8)
                text.assign (reinterpret_cast<const char*> (data), count);

            XFree (data);
        }

        return text;
    }

    std::string readWindowName (Display* display, Window window)
    {
        const auto name = readTextProperty (display, window, "_NET_WM_NAME");
        return name.empty() ? readTextProperty (display, window, "WM_NAME") : name;
    }
} // namespace

int countShownWindows (const std::string& name)
{
    // A window of another program may go while it is being read; that is no error here.
    static const auto ignoreErrors = XSetErrorHandler ([] (Display*, XErrorEvent*)
                                                       { return 0; });
    (void) ignoreErrors;

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return -1;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int childCount = 0;
    int shown = 0;

    // Only direct children of the root window are checked, and only those mapped and viewable
    // count.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &childCount) != 0)
    {
        for (unsigned int i = 0; i < childCount; ++i)
        {
            XWindowAttributes attributes{};

            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && readWindowName (display, children[i]) == name)
                ++shown;
        }

        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (display);
    return shown;
}

} // namespace velto::test
