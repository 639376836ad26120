/*
 * Each function sends one request and blocks until its reply comes; the reply is malloc'ed by xcb
 * and freed here, and a null one gives XCB_ATOM_NONE or an empty list.
 */
#include "platform/x11atoms.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dotwren {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_atom_t> atoms;
    // The length counts 32-bit units, so up to 1024 atoms are read.
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The value's length is in bytes: 12 bytes give 12 / 4 = 3 atoms.
            atoms.assign(values, values + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
        }
        std::free(reply);
    }
    return atoms;
}

} // namespace dotwren
