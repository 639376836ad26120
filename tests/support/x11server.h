#pragma once

// What an X server says about windows, asked over a connection of the test's
// own, so that what Qt believes plays no part; and a window manager started
// for a test.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace x11test {

/// How long a test waits for a window manager: one maps windows on its own
/// time, and a loaded machine takes a while.
inline constexpr int Patience = 20000;

/// From the inter-client conventions: the flags of a window's size hints
/// (WM_NORMAL_HINTS) that give a minimum and a maximum size.
inline constexpr uint32_t PMinSize = 16, PMaxSize = 32;

struct Server
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    Server() = default;
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    ~Server() { xcb_disconnect(c); }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    /// The 32-bit values of a window property of any type, empty when it is not set.
    std::vector<uint32_t> property(xcb_window_t w, const char *name) const
    {
        std::vector<uint32_t> values;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    bool viewable(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w),
                                                                                   nullptr);
        const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return result;
    }
};

inline bool windowManagerRunning()
{
    Server s;
    return !s.property(s.root(), "_NET_SUPPORTING_WM_CHECK").empty();
}

/// A manager announces itself before it has finished starting, and a window
/// mapped in between may never be managed at all (its request is dropped).
/// It is ready once it has framed a window of ours; a probe it missed is
/// replaced by a new one.
inline bool windowManagerFramesWindows(int probes)
{
    Server s;
    for (int attempt = 0; attempt < probes; ++attempt) {
        const xcb_window_t probe = xcb_generate_id(s.c);
        xcb_create_window(s.c, XCB_COPY_FROM_PARENT, probe, s.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(s.c, probe);
        xcb_flush(s.c);
        bool framed = false;
        for (int i = 0; i < 10 && !framed; ++i) {
            usleep(50 * 1000);
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s.c, xcb_query_tree(s.c, probe), nullptr);
            framed = tree && tree->parent != s.root();
            std::free(tree);
        }
        xcb_destroy_window(s.c, probe);
        xcb_flush(s.c);
        if (framed)
            return true;
    }
    return false;
}

/// Returns once the server has carried out every request sent before on `c`.
inline void roundTrip(xcb_connection_t *c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

/// Returns once the window manager has dealt with everything the server had
/// for it before: a manager handles its requests in turn. One that answers a
/// request for the extents of a frame (openbox) is asked that, with nothing
/// shown; another (weston's) is shown a window of ours, which it answers by
/// setting the window's state. A round trip to the server where no manager
/// runs. False when no answer came within `timeoutMs`.
inline bool windowManagerCaughtUp(int timeoutMs = Patience)
{
    Server s;
    const std::vector<uint32_t> supported = s.property(s.root(), "_NET_SUPPORTED");
    const xcb_atom_t request = s.atom("_NET_REQUEST_FRAME_EXTENTS");
    const bool askExtents = std::find(supported.begin(), supported.end(), request) != supported.end();
    const xcb_atom_t answer = s.atom(askExtents ? "_NET_FRAME_EXTENTS" : "WM_STATE");
    const xcb_window_t probe = xcb_generate_id(s.c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(s.c, XCB_COPY_FROM_PARENT, probe, s.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    bool answered = s.property(s.root(), "_NET_SUPPORTING_WM_CHECK").empty();
    if (!answered) {
        if (askExtents) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = probe;
            message.type = request;
            xcb_send_event(s.c, 0, s.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&message));
        } else {
            xcb_map_window(s.c, probe);
        }
        xcb_flush(s.c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!answered) {
            xcb_generic_event_t *event = xcb_poll_for_event(s.c);
            if (!event) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0 || xcb_connection_has_error(s.c))
                    break;
                pollfd fd{xcb_get_file_descriptor(s.c), POLLIN, 0};
                poll(&fd, 1, int(left.count()));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                answered = notify->window == probe && notify->atom == answer;
            }
            std::free(event);
        }
    }
    xcb_destroy_window(s.c, probe);
    roundTrip(s.c);
    return answered;
}

/// The window manager a test runs under, started before Qt connects (Qt
/// reads once what a manager supports) and ended with the test.
class WindowManager
{
public:
    enum class Start { Running, NotInstalled, Failed };

    Start start(const char *name)
    {
        char *const args[] = {const_cast<char *>(name), nullptr};
        if (posix_spawnp(&m_pid, name, nullptr, nullptr, args, environ) != 0) {
            std::fprintf(stderr, "%s could not be started\n", name);
            m_pid = 0;
            return Start::NotInstalled;
        }
        // A loaded machine may take a while to start it.
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 600 && !windowManagerRunning() && !exited; ++i) {
            usleep(50 * 1000);
            exited = waitpid(m_pid, &status, WNOHANG) == m_pid;
        }
        if (!windowManagerRunning() || !windowManagerFramesWindows(60)) {
            std::fprintf(stderr, "%s did not come up%s\n", name, exited ? " (it exited)" : "");
            if (exited)
                m_pid = 0;
            return Start::Failed;
        }
        return Start::Running;
    }

    WindowManager() = default;
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    ~WindowManager()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = 0;
};

/// Starts the window manager that DOTWREN_TEST_WM names, if it names one:
/// 0 when the test goes on, else the status it is to end with (77, skipped,
/// when that manager is not installed).
inline int startNamedWindowManager(WindowManager &manager)
{
    const char *name = std::getenv("DOTWREN_TEST_WM");
    if (!name || !*name)
        return 0;
    switch (manager.start(name)) {
    case WindowManager::Start::Running: return 0;
    case WindowManager::Start::NotInstalled: return 77;
    case WindowManager::Start::Failed: break;
    }
    return 1;
}

} // namespace x11test
