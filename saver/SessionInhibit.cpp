// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/SessionInhibit.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace lf {

namespace {

// Asks the session manager over D-Bus whether something holds idle off, and passes on word that
// this may have changed. The constructor subscribes to the manager's two signals; Changed forwards
// them to OnChanged without saying what changed, so the listener has to call Inhibitor for the new
// state. Inhibitor stores nothing and blocks its thread while it asks, up to CallTimeoutMs for
// each method call it sends.
constexpr int CallTimeoutMs = 2000;
constexpr const char* Manager = "org.gnome.SessionManager";
constexpr const char* ManagerPath = "/org/gnome/SessionManager";
// gnome-session's inhibit flag for "the session is idle".
constexpr uint IdleFlag = 8;

} // namespace

// On a closed connection the object is still usable: it subscribes to nothing, and Inhibitor
// returns an empty string.
TSessionInhibit::TSessionInhibit(const QDBusConnection& session) : FSession(session)
{
    if (!FSession.isConnected())
        return;
    qRegisterMetaType<QDBusObjectPath>(); // the signals' argument
    for (const char* signal : {"InhibitorAdded", "InhibitorRemoved"})
        FSession.connect(Manager, ManagerPath, Manager, signal, this, SLOT(Changed(QDBusObjectPath)));
}

std::string TSessionInhibit::Inhibitor()
{
    // Asked before any call to the manager, because a message to a name without an owner can make
    // the bus try to start a service for it.
    if (!FSession.isConnected() || !FSession.interface()->isServiceRegistered(Manager).value())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(Manager, ManagerPath, Manager, "IsInhibited");
    call << IdleFlag;
    QDBusReply<bool> inhibited = FSession.call(call, QDBus::Block, CallTimeoutMs);
    // An error or a timeout counts as not inhibited, so a manager that does not answer delays the
    // caller but does not hold idle off.
    if (!inhibited.isValid() || !inhibited.value())
        return {};
    // Who it is, for the log: the first inhibitor with the idle flag.
    QDBusMessage list = QDBusMessage::createMethodCall(Manager, ManagerPath, Manager, "GetInhibitors");
    QDBusReply<QList<QDBusObjectPath>> inhibitors = FSession.call(list, QDBus::Block, CallTimeoutMs);
    if (inhibitors.isValid())
        for (const QDBusObjectPath& path : inhibitors.value()) {
            auto ask = [&](const char* method) {
                QDBusMessage c =
                    QDBusMessage::createMethodCall(Manager, path.path(), "org.gnome.SessionManager.Inhibitor", method);
                return FSession.call(c, QDBus::Block, CallTimeoutMs);
            };
            QDBusMessage flags = ask("GetFlags");
            // The flags are a bit mask: 12 & 8 is 8, so that inhibitor counts, while 4 & 8 is 0
            // and is passed over. One that has gone since the list was fetched answers with an
            // error and is passed over too.
            if (flags.type() != QDBusMessage::ReplyMessage || flags.arguments().isEmpty() ||
                !(flags.arguments().first().toUInt() & IdleFlag))
                continue;
            QDBusMessage app = ask("GetAppId"), reason = ask("GetReason");
            std::string text = app.type() == QDBusMessage::ReplyMessage && !app.arguments().isEmpty()
                                   ? app.arguments().first().toString().toStdString()
                                   : std::string();
            if (reason.type() == QDBusMessage::ReplyMessage && !reason.arguments().isEmpty() &&
                !reason.arguments().first().toString().isEmpty())
                text += (text.empty() ? "" : " ") + ("(" + reason.arguments().first().toString().toStdString() + ")");
            if (!text.empty())
                return text + ", through org.gnome.SessionManager,";
        }
    // Idle is already known to be held off, so failing to learn by whom must still give a
    // non-empty answer.
    return "an application, through org.gnome.SessionManager,";
}

void TSessionInhibit::Changed(const QDBusObjectPath&)
{
    if (OnChanged)
        OnChanged();
}

} // namespace lf
