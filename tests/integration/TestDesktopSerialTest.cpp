// The private test desktop itself: an X window manager that lists new windows, and a sound
// server whose default source makes sound.
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

// Asks the root window for the list that the window manager keeps there. A missing atom, property
// or reply gives an empty list, which the caller treats as not listed yet.
std::vector<xcb_window_t> clientList(xcb_connection_t* c, xcb_window_t root)
{
    auto atomCookie = xcb_intern_atom(c, 0, std::strlen("_NET_CLIENT_LIST"), "_NET_CLIENT_LIST");
    auto* atom = xcb_intern_atom_reply(c, atomCookie, nullptr);
    std::vector<xcb_window_t> list;
    if (!atom)
        return list;
    auto cookie = xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096);
    // xcb replies belong to the caller and must be freed; the atom's value has already gone into
    // the request.
    free(atom);
    if (auto* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        // The length is in bytes and a window id takes four.
        list.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
        free(reply);
    }
    return list;
}

} // namespace

TEST(TestDesktop, WindowManagerListsANewWindow)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0) << "no X display";
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    EXPECT_EQ(screen->width_in_pixels, 1920);
    EXPECT_EQ(screen->height_in_pixels, 1080);

    xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 320, 240, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    // xcb queues requests, so this sends the window to the server before the polling starts.
    xcb_flush(c);

    bool listed = false;
    // The window manager works in its own process, so the list is polled: 400 tries 50 ms apart,
    // about 20 seconds.
    for (int i = 0; i < 400 && !listed; ++i) {
        auto list = clientList(c, screen->root);
        listed = std::find(list.begin(), list.end(), window) != list.end();
        if (!listed)
            QThread::msleep(50);
    }
    // EXPECT rather than ASSERT, so the window and the connection are still released on failure.
    EXPECT_TRUE(listed);
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
}

TEST(TestDesktop, DefaultSourceIsNotSilent)
{
    QProcess parec;
    parec.start(QStringLiteral("parec"),
        { QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
            QStringLiteral("--channels=1") });
    ASSERT_TRUE(parec.waitForStarted());
    // Half a second of sound, however long the server takes to hand it over.
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Mono 16-bit sound at 48000 Hz is 96000 bytes a second, so 48000 bytes are half a second. The
    // timer ends the wait if the source delivers nothing.
    while (data.size() < 48000 && timer.elapsed() < 20000) {
        parec.waitForReadyRead(100);
        data += parec.readAllStandardOutput();
    }
    // parec records until it is stopped.
    parec.kill();
    parec.waitForFinished();

    ASSERT_GE(data.size(), 48000) << "less than half a second of sound";
    const auto* samples = reinterpret_cast<const int16_t*>(data.constData());
    int peak = 0;
    for (qsizetype i = 0; i < data.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    EXPECT_GT(peak, 3000);
}
