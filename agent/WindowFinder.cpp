/*
 * Searches the window manager's client list for a title and asks for the first match to be
 * activated. It borrows Qt's own X11 connection, so nothing is opened or closed here. The helpers
 * wait for each reply, copy what they need and free it.
 */
#include "agent/WindowFinder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace WindowFinder
{
namespace
{
xcb_atom_t Atom(xcb_connection_t* pConn, const char* pszName)
{
    // The 0 (only_if_exists off) creates an unknown name, so XCB_ATOM_NONE here means that the
    // request failed.
    xcb_intern_atom_reply_t* pReply = xcb_intern_atom_reply(
        pConn, xcb_intern_atom(pConn, 0, static_cast<uint16_t>(strlen(pszName)), pszName), nullptr);
    if (pReply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = pReply->atom;
    std::free(pReply);
    return atom;
}

// The whole value of a property, or empty.
QByteArray Property(xcb_connection_t* pConn, xcb_window_t wnd, xcb_atom_t atom, xcb_atom_t type)
{
    // The length counts 32-bit units, so 1 << 16 asks for up to 256 KiB. A property of another
    // type comes back with an empty value.
    xcb_get_property_reply_t* pReply = xcb_get_property_reply(
        pConn, xcb_get_property(pConn, 0, wnd, atom, type, 0, 1u << 16), nullptr);
    if (pReply == nullptr)
        return QByteArray();
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(pReply)),
                           xcb_get_property_value_length(pReply));
    std::free(pReply);
    return value;
}

xcb_connection_t* Connection()
{
    // Without an application object, or on a platform other than X11, there is no such interface
    // and the result is null.
    auto* pX11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return pX11 != nullptr ? pX11->connection() : nullptr;
}
} // namespace

bool Activate(const QString& sTitle)
{
    xcb_connection_t* pConn = Connection();
    if (pConn == nullptr || sTitle.isEmpty())
        return false;
    const xcb_screen_t* pScreen = xcb_setup_roots_iterator(xcb_get_setup(pConn)).data;
    if (pScreen == nullptr)
        return false;
    const xcb_atom_t atomList = Atom(pConn, "_NET_CLIENT_LIST");
    const xcb_atom_t atomName = Atom(pConn, "_NET_WM_NAME");
    const xcb_atom_t atomUtf8 = Atom(pConn, "UTF8_STRING");
    const xcb_atom_t atomActive = Atom(pConn, "_NET_ACTIVE_WINDOW");

    const QByteArray list = Property(pConn, pScreen->root, atomList, XCB_ATOM_WINDOW);
    const QByteArray title = sTitle.toUtf8();
    const auto* pWindows = reinterpret_cast<const xcb_window_t*>(list.constData());
    // A window id takes 4 bytes, so a 40-byte list holds 10 windows; an empty list skips the loop.
    const int nWindows = list.size() / static_cast<int>(sizeof(xcb_window_t));
    for (int i = 0; i < nWindows; ++i)
    {
        const xcb_window_t wnd = pWindows[i];
        QByteArray name = Property(pConn, wnd, atomName, atomUtf8);
        // Windows that do not set the UTF-8 name are matched by the older WM_NAME.
        if (name.isEmpty())
            name = Property(pConn, wnd, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (name != title)
            continue;
        // Ask the window manager to restore and activate it, as a pager would.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = wnd;
        ev.type = atomActive;
        // Source 2 marks a request from a pager; window managers may refuse an ordinary
        // application's request to avoid focus stealing.
        ev.data.data32[0] = 2;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // Mapping another program's top-level window is redirected to the window manager, which
        // restores it if it was minimised.
        xcb_map_window(pConn, wnd);
        // The event goes to the root window with the substructure masks because that is where the
        // window manager listens.
        xcb_send_event(pConn, 0, pScreen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        // xcb buffers requests, so without the flush they could stay unsent. True means that the
        // request was sent, not that the window manager followed it.
        xcb_flush(pConn);
        return true;
    }
    return false;
}
} // namespace WindowFinder
