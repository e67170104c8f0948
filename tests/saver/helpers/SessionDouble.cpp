// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-session-double FIFO: the desktop services of the idle service's
// tests. It reads one command a line from FIFO (a named pipe the test
// writes to) and answers "ok" (or "error: ...") on stdout once it is done:
//
//   session-manager           own org.gnome.SessionManager (nothing inhibited)
//   inhibit | uninhibit       an idle inhibitor comes or goes (its signals)
//   shield NAME               own a screen shield: org.freedesktop.ScreenSaver
//                             or org.gnome.ScreenSaver
//   active NAME true|false    that shield's ActiveChanged
//   login1                    own org.freedesktop.login1 on $DBUS_SYSTEM_BUS_ADDRESS
//   locked true|false         the session's LockedHint, and its PropertiesChanged
//
// `lumenfold-session-double mutter-key CODE` presses and releases evdev key
// CODE through Mutter's remote desktop interface and ends: a process of its
// own, since Mutter asks the session manager about a new remote session
// before it answers (the double, waiting for that answer, could not reply).
#include "SessionDouble.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSocketNotifier>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace lf::test {

namespace {
// Plays desktop services on D-Bus by command. The event loop in main reads lines from a named
// pipe, splits each at its first space and hands both halves to TDouble::Do, which registers
// objects, changes their state or sends a signal, and returns the answer to print. The state stays
// in one TDouble for the whole run, so a service has to be set up by its own command before the
// commands that change it are accepted. With mutter-key, main calls MutterKey as a client instead
// and exits without entering the event loop.
const char* SessionPath = "/org/freedesktop/login1/session/_33";
// Shared by the registration, the signals and GetInhibitors, so a client that follows a path it
// was given reaches the registered object.
const char* InhibitorPath = "/org/gnome/SessionManager/Inhibitor1";
} // namespace

// Reads the flag that Do sets before it signals, so a client asking again after InhibitorRemoved
// gets an empty list.
QList<QDBusObjectPath> TSessionManagerAdaptor::GetInhibitors()
{
    return Inhibited ? QList<QDBusObjectPath>{QDBusObjectPath(InhibitorPath)} : QList<QDBusObjectPath>{};
}

// The id is ignored, as is the pid below: whichever session or process a client asks about, it is
// led to the one session object served here.
QDBusObjectPath TLoginManagerAdaptor::GetSession(const QString&) { return QDBusObjectPath(SessionPath); }
QDBusObjectPath TLoginManagerAdaptor::GetSessionByPID(uint) { return QDBusObjectPath(SessionPath); }

namespace {

struct TDouble {
    QDBusConnection Session = QDBusConnection::sessionBus();
    QDBusConnection System = QDBusConnection::systemBus();
    // Plain carriers for the adaptors, which are created as their children and deleted with them.
    QObject ManagerObject, InhibitorObject, LoginObject, LoginSessionObject;
    // Not owned here. Null until the session-manager command has run, which is how Do knows to
    // refuse inhibit and uninhibit; LoginSession works the same way for locked.
    TSessionManagerAdaptor* Manager = nullptr;
    TLoginSessionAdaptor* LoginSession = nullptr;
    // Keyed by D-Bus name, so both screen saver names can be served at once, each with its own
    // state.
    std::map<std::string, std::unique_ptr<TShieldObject>> Shields;
    // Path of the remote session; empty until CreateSession has answered, so a further key sent
    // through the same object reuses the session.
    QString RemoteSession;

    // Carries out one command and returns the line to print. Failures come back as text too, so a
    // refused command does not end the process.
    std::string Do(const std::string& word, const std::string& arg)
    {
        if (word == "session-manager") {
            Manager = new TSessionManagerAdaptor(&ManagerObject);
            new TInhibitorAdaptor(&InhibitorObject);
            // The objects are registered before the name is claimed: a client that waits for the
            // name to appear can call them at once. The chain stops at the first failure.
            if (!Session.registerObject("/org/gnome/SessionManager", &ManagerObject) ||
                !Session.registerObject(InhibitorPath, &InhibitorObject) ||
                !Session.registerService("org.gnome.SessionManager"))
                return "error: " + Session.lastError().message().toStdString();
            return "ok";
        }
        if (word == "inhibit" || word == "uninhibit") {
            if (!Manager)
                return "error: no session manager";
            // Set before the signal is emitted, so that a client reacting to it with a question
            // gets the new state.
            Manager->Inhibited = word == "inhibit";
            if (Manager->Inhibited)
                emit Manager->InhibitorAdded(QDBusObjectPath(InhibitorPath));
            else
                emit Manager->InhibitorRemoved(QDBusObjectPath(InhibitorPath));
            return "ok";
        }
        if (word == "shield") {
            auto shield = std::make_unique<TShieldObject>();
            // The path follows from the name: org.gnome.ScreenSaver becomes
            // /org/gnome/ScreenSaver.
            const QString path = "/" + QString::fromStdString(arg).replace('.', '/');
            // The interface name is passed at registration, which lets one class stand for either
            // screen saver; exporting the slots makes GetActive callable.
            if (!Session.registerObject(path, QString::fromStdString(arg), shield.get(),
                                        QDBusConnection::ExportAllSlots) ||
                !Session.registerService(QString::fromStdString(arg)))
                return "error: " + Session.lastError().message().toStdString();
            // Kept only once both registrations have succeeded. After a failure the object is
            // destroyed on return, and QtDBus drops the path of a destroyed object.
            Shields[arg] = std::move(shield);
            return "ok";
        }
        if (word == "active") {
            // For "org.gnome.ScreenSaver true" the space is at 21, so the name is the first 21
            // characters and the state starts at 22. Any state other than "true" counts as false.
            const size_t space = arg.find(' ');
            const std::string name = arg.substr(0, space);
            const bool active = arg.substr(space + 1) == "true";
            auto it = Shields.find(name);
            if (it == Shields.end())
                return "error: no shield " + name;
            it->second->Active = active;
            const QString path = "/" + QString::fromStdString(name).replace('.', '/');
            // Built by hand because the shield class declares no signal and its interface name is
            // known only at run time.
            QDBusMessage signal = QDBusMessage::createSignal(path, QString::fromStdString(name), "ActiveChanged");
            signal << active;
            return Session.send(signal) ? "ok" : "error: not sent";
        }
        if (word == "login1") {
            new TLoginManagerAdaptor(&LoginObject);
            LoginSession = new TLoginSessionAdaptor(&LoginSessionObject);
            if (!System.registerObject("/org/freedesktop/login1", &LoginObject) ||
                !System.registerObject(SessionPath, &LoginSessionObject, QDBusConnection::ExportAdaptors) ||
                !System.registerService("org.freedesktop.login1"))
                return "error: " + System.lastError().message().toStdString();
            return "ok";
        }
        if (word == "locked") {
            if (!LoginSession)
                return "error: no login1";
            LoginSession->Locked = arg == "true";
            // QtDBus does not announce a changed Q_PROPERTY by itself. The arguments follow the
            // standard signal: the interface, the changed values, and the names of properties
            // invalidated without a value, here none.
            QDBusMessage signal =
                QDBusMessage::createSignal(SessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
            signal << QString("org.freedesktop.login1.Session") << QVariantMap{{"LockedHint", LoginSession->Locked}}
                   << QStringList();
            return System.send(signal) ? "ok" : "error: not sent";
        }
        return "error: unknown command " + word;
    }

    // Uses blocking calls, since each step depends on the one before: CreateSession gives the path
    // that Start and the key calls are addressed to. The first error reply ends the sequence and
    // becomes the answer.
    std::string MutterKey(uint code)
    {
        const char* service = "org.gnome.Mutter.RemoteDesktop";
        if (RemoteSession.isEmpty()) {
            QDBusReply<QDBusObjectPath> created = Session.call(
                QDBusMessage::createMethodCall(service, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession"));
            if (!created.isValid())
                return "error: " + created.error().message().toStdString();
            RemoteSession = created.value().path();
            QDBusMessage started = Session.call(QDBusMessage::createMethodCall(
                service, RemoteSession, "org.gnome.Mutter.RemoteDesktop.Session", "Start"));
            if (started.type() != QDBusMessage::ReplyMessage)
                return "error: " + started.errorMessage().toStdString();
        }
        for (bool pressed : {true, false}) {
            QDBusMessage key = QDBusMessage::createMethodCall(
                service, RemoteSession, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode");
            // The C++ types decide the D-Bus signature: uint and bool give "ub", whereas a signed
            // code would be sent as "ib".
            key << code << pressed;
            QDBusMessage reply = Session.call(key);
            if (reply.type() != QDBusMessage::ReplyMessage)
                return "error: " + reply.errorMessage().toStdString();
        }
        return "ok";
    }
};

} // namespace
} // namespace lf::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "mutter-key") {
        const std::string answer = lf::test::TDouble().MutterKey(uint(std::stoul(argv[2])));
        std::printf("%s\n", answer.c_str());
        return answer == "ok" ? 0 : 1;
    }
    // The signals' argument, for the adaptors to relay.
    qRegisterMetaType<QDBusObjectPath>();
    lf::test::TDouble services;
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumenfold-session-double FIFO | mutter-key CODE\n");
        return 2;
    }
    // Read and write: a writer that closes is no end of the commands.
    const int commands = open(argv[1], O_RDWR | O_CLOEXEC);
    if (commands < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is held back in a buffer, so without the flush a test waiting for this
    // line, or for an answer further down, would wait on.
    std::fflush(stdout);
    QSocketNotifier input(commands, QSocketNotifier::Read);
    // Keeps an unfinished line between reads, as a read may end inside a command or bring several.
    // "locked tr" followed by "ue\ninhibit\n" yields the two commands "locked true" and "inhibit".
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        // One read per activation: the notifier has said that data is there, so the read does not
        // hold up the event loop, which also has to answer D-Bus calls.
        const ssize_t got = read(commands, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // Only the first space splits: "active org.gnome.ScreenSaver true" gives the word
            // "active" and leaves the other space for Do. Without a space the whole line is the
            // word and the argument is empty.
            const size_t space = line.find(' ');
            const std::string answer =
                services.Do(line.substr(0, space), space == std::string::npos ? std::string() : line.substr(space + 1));
            std::printf("%s\n", answer.c_str());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
