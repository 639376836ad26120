// Start-up of the real program beside the floor program, watched from outside:
// an X client on a private Xvfb sees each program's main window created,
// mapped and painted, and the time from starting the process until the
// window's whole area has been drawn is the start-up time. Peak resident
// memory comes from the kernel's accounting of the process. Nothing is added
// to the programs measured.

#include "ratioreport.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Timeout = std::chrono::seconds(20);
// How long a program may go on after its first frame before its peak memory
// is read: what it sets up right after showing belongs to start-up too.
constexpr auto Settle = std::chrono::milliseconds(250);

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Environment of the programs started: ours, on the private display, on X11.
std::vector<std::string> childEnvironment(const std::string &display)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0
            && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, const char *folder, bool quiet)
{
    std::vector<char *> argv, envp;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/// A private X server for the whole run, so no desktop, window manager or
/// other client takes part.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::vector<std::string> args = {
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            env.emplace_back(*e);
        m_server = spawn(args, env, nullptr, true);
        close(fds[1]);
        if (m_server <= 0) {
            close(fds[0]);
            m_error = "Xvfb could not be started";
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            m_error = "Xvfb did not report its display";
            return;
        }
        m_name = ":" + number;
        m_connection = xcb_connect(m_name.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            m_error = "cannot connect to " + m_name;
            return;
        }
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present) {
            m_error = "the X server has no DAMAGE extension";
            return;
        }
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        m_damageRequest = damage->major_opcode;
        free(xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ready = true;
    }

    ~PrivateDisplay()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

    bool ready() const { return m_ready; }
    const std::string &error() const { return m_error; }
    const std::string &name() const { return m_name; }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    uint8_t damageEvent() const { return m_damageEvent; }
    uint8_t damageRequest() const { return m_damageRequest; }

private:
    pid_t m_server = -1;
    std::string m_name;
    std::string m_error;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    uint8_t m_damageRequest = 0;
    bool m_ready = false;
};

PrivateDisplay &display()
{
    static PrivateDisplay d;
    return d;
}

struct Launch
{
    double mappedSeconds = 0;     ///< Process start until the main window is mapped.
    double firstFrameSeconds = 0; ///< Process start until its whole area is drawn.
    double cpuSeconds = 0;        ///< Processor time of all its threads until that frame.
    double peakMegabytes = 0;     ///< Highest resident set of the process once settled.
    std::string error;
};

double peakResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Run time of every thread of the process so far, from the scheduler's own
// accounting (nanoseconds, unlike the clock ticks of /proc/PID/stat). Only
// threads still running are listed: one that has ended is not counted.
double cpuSecondsOf(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR *dir = opendir(tasks.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            double runNanoseconds = 0;
            if (schedstat >> runNanoseconds)
                total += runNanoseconds * 1e-9;
        }
        closedir(dir);
    }
    return total;
}

// One top-level window of the program under watch, and which of its pixels
// have been drawn since it was mapped.
struct Watched
{
    int width = 0, height = 0;
    bool mapped = false;
    bool overrideRedirect = false;
    std::vector<uint8_t> drawn;
    long remaining = 0;

    void resetCoverage()
    {
        drawn.assign(size_t(width) * size_t(height), 0);
        remaining = long(width) * height;
    }
    void cover(const xcb_rectangle_t &r)
    {
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(width, r.x + r.width), y1 = std::min(height, r.y + r.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                uint8_t &cell = drawn[size_t(y) * size_t(width) + size_t(x)];
                if (!cell) {
                    cell = 1;
                    --remaining;
                }
            }
        }
    }
};

Launch launch(const std::string &program)
{
    Launch result;
    PrivateDisplay &d = display();
    xcb_connection_t *c = d.connection();
    while (xcb_generic_event_t *stale = xcb_poll_for_event(c))
        free(stale);

    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn({program}, childEnvironment(d.name()), DOTWREN_SOURCE_DIR, false);
    if (pid <= 0) {
        result.error = "cannot start " + program;
        return result;
    }

    std::map<xcb_window_t, Watched> windows;
    xcb_window_t main = XCB_NONE;
    const int fd = xcb_get_file_descriptor(c);
    bool done = false;
    while (!done && result.error.empty()) {
        if (Clock::now() - start > Timeout) {
            result.error = "no painted window within the time limit";
            break;
        }
        pollfd p{fd, POLLIN, 100};
        poll(&p, 1, 100);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (e->parent == d.root()) {
                    // Watch it before it can be mapped, so its first drawing is seen.
                    xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                    xcb_flush(c);
                    Watched &w = windows[e->window];
                    w.width = e->width;
                    w.height = e->height;
                    w.overrideRedirect = e->override_redirect;
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                if (auto w = windows.find(e->window);
                    w != windows.end() && (w->second.width != e->width || w->second.height != e->height)) {
                    w->second.width = e->width;
                    w->second.height = e->height;
                    w->second.resetCoverage();
                }
            } else if (type == XCB_MAP_NOTIFY) {
                auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (auto w = windows.find(e->window); w != windows.end() && !w->second.mapped) {
                    w->second.mapped = true;
                    w->second.resetCoverage();
                    if (main == XCB_NONE && !w->second.overrideRedirect) {
                        main = e->window;
                        result.mappedSeconds = secondsSince(start);
                    }
                }
            } else if (type == d.damageEvent()) {
                auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                if (e->drawable == main) {
                    Watched &w = windows[main];
                    w.cover(e->area);
                    if (w.remaining == 0) {
                        result.firstFrameSeconds = secondsSince(start);
                        result.cpuSeconds = cpuSecondsOf(pid);
                        done = true;
                    }
                }
            } else if (type == 0) {
                auto *e = reinterpret_cast<xcb_generic_error_t *>(event);
                // Every top-level window is watched blindly: one gone before
                // its watch was set up, or an input-only one (which cannot be
                // drawn on, so the watch is refused with BadMatch), is no fault.
                const bool watch = e->major_code == d.damageRequest() && e->minor_code == XCB_DAMAGE_CREATE;
                if (!watch
                    || (e->error_code != XCB_WINDOW && e->error_code != XCB_DRAWABLE && e->error_code != XCB_MATCH))
                    result.error = "X error " + std::to_string(e->error_code) + " from request "
                        + std::to_string(e->major_code) + "." + std::to_string(e->minor_code);
            }
            free(event);
        }
        int status = 0;
        if (!done && waitpid(pid, &status, WNOHANG) == pid) {
            result.error = program + " ended before its window was painted";
            return result;
        }
    }
    if (done) {
        usleep(useconds_t(std::chrono::duration_cast<std::chrono::microseconds>(Settle).count()));
        result.peakMegabytes = peakResidentMegabytes(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return result;
}

struct Samples
{
    std::vector<double> dotwren, floor, ratio;
    void add(double a, double b)
    {
        dotwren.push_back(a);
        floor.push_back(b);
        ratio.push_back(b > 0 ? a / b : 0);
    }
};

// Both the time to the first frame and the peak memory, against the floor's.
constexpr double Target = 1.10;

// Each iteration starts both programs, in turn which goes first, so a drift
// in the machine's speed falls on both alike; ratios are taken pair by pair.
void BM_StartUp(benchmark::State &state)
{
    if (!display().ready()) {
        state.SkipWithError(display().error().c_str());
        return;
    }
    // Once each untimed: the first start of anything fills the system's caches.
    for (const char *program : {DOTWREN_PROGRAM, FLOOR_PROGRAM}) {
        const Launch warm = launch(program);
        if (!warm.error.empty()) {
            state.SkipWithError(warm.error.c_str());
            return;
        }
    }

    Samples time, cpu, memory, mapped;
    bool dotwrenFirst = false;
    for (auto _ : state) {
        dotwrenFirst = !dotwrenFirst;
        Launch a, b;
        if (dotwrenFirst) {
            a = launch(DOTWREN_PROGRAM);
            b = launch(FLOOR_PROGRAM);
        } else {
            b = launch(FLOOR_PROGRAM);
            a = launch(DOTWREN_PROGRAM);
        }
        if (!a.error.empty() || !b.error.empty()) {
            state.SkipWithError((a.error.empty() ? b.error : a.error).c_str());
            break;
        }
        state.SetIterationTime(a.firstFrameSeconds);
        time.add(a.firstFrameSeconds, b.firstFrameSeconds);
        cpu.add(a.cpuSeconds, b.cpuSeconds);
        memory.add(a.peakMegabytes, b.peakMegabytes);
        mapped.add(a.mappedSeconds, b.mappedSeconds);
    }
    if (time.ratio.empty())
        return;

    using dotwren::bench::median;
    state.counters["dotwren_ms"] = median(time.dotwren) * 1e3;
    state.counters["floor_ms"] = median(time.floor) * 1e3;
    state.counters["time_ratio"] = median(time.ratio);
    state.counters["dotwren_cpu_ms"] = median(cpu.dotwren) * 1e3;
    state.counters["floor_cpu_ms"] = median(cpu.floor) * 1e3;
    state.counters["cpu_ratio"] = median(cpu.ratio);
    state.counters["dotwren_map_ms"] = median(mapped.dotwren) * 1e3;
    state.counters["floor_map_ms"] = median(mapped.floor) * 1e3;
    state.counters["dotwren_MB"] = median(memory.dotwren);
    state.counters["floor_MB"] = median(memory.floor);
    state.counters["memory_ratio"] = median(memory.ratio);
    char label[160];
    std::snprintf(label, sizeof label, "%zu pairs; time %.2fx, memory %.2fx the floor (targets %.2f: %s, %s)",
                  time.ratio.size(), median(time.ratio), median(memory.ratio), Target,
                  median(time.ratio) <= Target ? "met" : "MISSED", median(memory.ratio) <= Target ? "met" : "MISSED");
    state.SetLabel(label);
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return dotwren::bench::runWithRatios(argc, argv, {});
}
