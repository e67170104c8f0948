// SPDX-License-Identifier: GPL-3.0-or-later
// Input for the GNOME tests: mutter's headless mode has no seat of its own
// and no virtual-keyboard protocol, and wtype finds nothing to type with;
// mutter takes input from a remote-desktop session on its D-Bus interface
// (org.gnome.Mutter.RemoteDesktop), as a screen-sharing client would send
// it. The session lives as long as this program's bus connection.
//
// mutter adds the session's virtual devices on its input thread some time
// after the session starts, and drops what comes before: a test keeps one
// session for its whole run (commands read from stdin, "ok" written after
// each), and types a first key until a window sees it.
// Usage: lumenfold-mutter-input        then lines: key KEYSYM | move DX DY
//   KEYSYM as X names it: a = 0x61, Alt_L = 0xffe9, Tab = 0xff09
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const Service = "org.gnome.Mutter.RemoteDesktop";

bool Call(QDBusInterface& session, const char* method, const QVariantList& args = {})
{
    QDBusMessage reply = session.callWithArgumentList(QDBus::Block, method, args);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "lumenfold-mutter-input: %s: %s\n", method, qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface desktop(Service, "/org/gnome/Mutter/RemoteDesktop", Service, bus);
    QDBusReply<QDBusObjectPath> made = desktop.call("CreateSession");
    if (!made.isValid()) {
        std::fprintf(stderr, "lumenfold-mutter-input: CreateSession: %s\n", qPrintable(made.error().message()));
        return 1;
    }
    QDBusInterface session(Service, made.value().path(), "org.gnome.Mutter.RemoteDesktop.Session", bus);
    if (!Call(session, "Start"))
        return 1;
    std::cout << "started" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        bool ok = false;
        if (what == "key") {
            std::string keysym;
            words >> keysym;
            const uint sym = uint(std::strtoul(keysym.c_str(), nullptr, 0));
            ok = Call(session, "NotifyKeyboardKeysym", {sym, true}) &&
                 Call(session, "NotifyKeyboardKeysym", {sym, false});
        } else if (what == "press" || what == "release") {
            std::string keysym;
            words >> keysym;
            ok = Call(session, "NotifyKeyboardKeysym",
                      {uint(std::strtoul(keysym.c_str(), nullptr, 0)), what == "press"});
        } else if (what == "move") {
            double dx = 0, dy = 0;
            words >> dx >> dy;
            ok = Call(session, "NotifyPointerMotionRelative", {dx, dy});
        } else {
            std::fprintf(stderr, "lumenfold-mutter-input: unknown command: %s\n", line.c_str());
        }
        std::cout << (ok ? "ok" : "failed") << std::endl;
    }
    Call(session, "Stop");
    return 0;
}
