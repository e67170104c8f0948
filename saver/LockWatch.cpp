// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/LockWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace lf {

namespace {

// Gathers lock reports from two buses into one callback, OnLockChanged. The constructor subscribes
// to the desktop shields and to logind's session; TellCurrent then asks for locks already in
// place, which no signal would announce. Signals and queries both pass through Tell under the same
// name, since the idle service keeps its locks by that name. Queries block, for up to this many
// milliseconds per call.
constexpr int CallTimeoutMs = 2000;
constexpr const char* Login1 = "org.freedesktop.login1";

// One row per desktop. Service serves as the bus name, the interface and the name reported; Path
// is needed only for the GetActive call.
struct TShield {
    const char* Service;
    const char* Path;
    const char* Slot;
};
// Each desktop's screen shield: its service, object and our slot for its
// ActiveChanged.
const TShield Shields[] = {
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", SLOT(GnomeActive(bool))},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", SLOT(FreedesktopActive(bool))},
    {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver", SLOT(CinnamonActive(bool))},
};

// logind's object paths spell a session's id with "_XX" for each byte
// that a path may not hold ("_33" is session 3).
std::string Unescaped(const std::string& label)
{
    std::string text;
    for (size_t i = 0; i < label.size(); ++i) {
        // "_312" becomes "12": the two digits are read as hexadecimal 31, the character 1, and the
        // 2 is copied. An underscore without two hex digits after it stays as it is. The casts
        // matter because isxdigit is undefined for negative char values.
        if (label[i] == '_' && i + 2 < label.size() && std::isxdigit(static_cast<unsigned char>(label[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(label[i + 2]))) {
            text += char(std::stoi(label.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += label[i];
        }
    }
    return text;
}

// The connection is tested first because interface() gives null on an unconnected bus. Asking for
// the owner does not start the service.
bool Owned(const QDBusConnection& bus, const char* service)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(service).value();
}

} // namespace

TLockWatch::TLockWatch(const QDBusConnection& session, const QDBusConnection& system)
    : FSession(session), FSystem(system)
{
    // Subscribed whether or not the name has an owner yet, so a shield that starts later is heard
    // too.
    if (FSession.isConnected())
        for (const TShield& shield : Shields) {
            // Any object path: KDE's sends it from /ScreenSaver as well.
            FSession.connect(shield.Service, "", shield.Service, "ActiveChanged", this, shield.Slot);
            FWatched.push_back(shield.Service);
        }
    if (FSystem.isConnected() && Owned(FSystem, Login1)) {
        FLoginSession = QString::fromStdString(LoginSessionPath());
        if (!FLoginSession.isEmpty()) {
            FSystem.connect(Login1, FLoginSession, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                            SLOT(SessionProperties(QString, QVariantMap, QStringList)));
            // A path ending in "/_33" gives "login1 session 3".
            FLoginName = "login1 session " + Unescaped(FLoginSession.section('/', -1).toStdString());
            FWatched.push_back(FLoginName);
        }
    }
}

// Returns an empty path when every attempt fails; the constructor then leaves logind out.
std::string TLockWatch::LoginSessionPath()
{
    // Our own session: the one the session manager named, else the one
    // this process belongs to.
    auto ask = [&](const char* method, const QVariant& arg) -> std::string {
        QDBusMessage call =
            QDBusMessage::createMethodCall(Login1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", method);
        call << arg;
        QDBusReply<QDBusObjectPath> reply = FSystem.call(call, QDBus::Block, CallTimeoutMs);
        return reply.isValid() ? reply.value().path().toStdString() : std::string();
    };
    std::string path;
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id)
        path = ask("GetSession", QString(id));
    // logind takes the process id as an unsigned 32-bit number, hence the cast: a signed argument
    // would not match the method's signature.
    if (path.empty())
        path = ask("GetSessionByPID", QVariant::fromValue(uint(getpid())));
    if (path.empty())
        path = ask("GetSession", QString("auto"));
    return path;
}

// A failed or timed-out call counts as not locked, so an unanswered query does not hold the show
// off.
bool TLockWatch::LockedHint()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Login1, FLoginSession, "org.freedesktop.DBus.Properties", "Get");
    call << QString("org.freedesktop.login1.Session") << QString("LockedHint");
    QDBusReply<QDBusVariant> reply = FSystem.call(call, QDBus::Block, CallTimeoutMs);
    return reply.isValid() && reply.value().variant().toBool();
}

// Reports only locks that are on; silence means unlocked. OnLockChanged must be set before this is
// called, or Tell drops the answers.
void TLockWatch::TellCurrent()
{
    for (const TShield& shield : Shields) {
        // Calling a name without an owner could make the bus start that service.
        if (!Owned(FSession, shield.Service))
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(shield.Service, shield.Path, shield.Service, "GetActive");
        QDBusReply<bool> reply = FSession.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.isValid() && reply.value())
            Tell(shield.Service, true);
    }
    if (!FLoginSession.isEmpty() && LockedHint())
        Tell(FLoginName, true);
}

// These names must equal the Service entries in Shields: a lock told by TellCurrent is lifted only
// by an unlock under the same name.
void TLockWatch::GnomeActive(bool active) { Tell("org.gnome.ScreenSaver", active); }
void TLockWatch::FreedesktopActive(bool active) { Tell("org.freedesktop.ScreenSaver", active); }
void TLockWatch::CinnamonActive(bool active) { Tell("org.cinnamon.ScreenSaver", active); }

// The signal covers all properties of the object, so other interfaces and other changes are passed
// over.
void TLockWatch::SessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != "org.freedesktop.login1.Session")
        return;
    if (auto it = changed.find("LockedHint"); it != changed.end())
        Tell(FLoginName, it->toBool());
    else if (invalidated.contains("LockedHint"))
        Tell(FLoginName, LockedHint());
}

void TLockWatch::Tell(const std::string& by, bool locked)
{
    if (OnLockChanged)
        OnLockChanged(by, locked);
}

} // namespace lf
