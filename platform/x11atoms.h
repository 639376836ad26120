#pragma once

#include <xcb/xcb.h>

#include <vector>

namespace dotwren {

/// The server's atom for `name`, made if it has none yet; XCB_ATOM_NONE when
/// the server does not answer.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name);

/// The atoms a window's `property` holds, such as its _NET_WM_STATE; empty
/// when the property is unset or of another type.
std::vector<xcb_atom_t> atomsOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property);

} // namespace dotwren
