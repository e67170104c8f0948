// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/SaverApp.h"

#include "saver/IdleProbe.h"
#include "saver/IdleService.h"
#include "saver/SaverHosts.h"
#include "saver/LockWatch.h"
#include "saver/ServiceState.h"
#include "saver/SessionInhibit.h"
#include "saver/ShowCommand.h"
#include "saver/ShowProcess.h"

#include "platform/core/InstanceMarker.h"
#include "platform/core/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace lf {

namespace {

// The savers that play their own hacks: the service stands aside for them.
// cinnamon-screensaver is Cinnamon's lock screen, not one of these: its
// shield is watched like GNOME's.
std::vector<std::string> OtherSavers()
{
    std::vector<std::string> names;
    for (TSaverDaemon daemon : RunningSaverDaemons())
        if (daemon != TSaverDaemon::CinnamonScreensaver)
            names.emplace_back(DaemonName(daemon));
    return names;
}

// Desktop name plus display system, such as "X on Wayland". Wayland is tested first, so it wins
// when both flags are set; an unknown desktop gets no suffix.
std::string SessionText(const TSession& session)
{
    std::string text = DesktopName(session);
    if (session.Desktop != TDesktop::Unknown)
        text += session.Wayland ? " on Wayland" : session.X11 ? " on X11" : "";
    return text;
}

// Where a termination signal is heard in the event loop: its handler only
// writes a byte.
int SignalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so logging
// and ending the show are left to the notifier in EndOnSignals.
void OnSignal(int signal)
{
    // The signal's number is the message itself: SIGTERM, SIGINT and SIGHUP each fit in one byte,
    // and the reader names the signal from it.
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!write(SignalPipe[1], &byte, 1);
}

// Loads the choice anew at each call and keeps nothing, so callers see what the file holds at that
// moment.
TSaverChoice Choice() { return LoadSaverChoice(); }

// An album on the command line, the stored choice and the demo album are all handed to PickAlbum.
// The idle service calls this through its Album hook, which is how a later --choose reaches a
// service that is already running.
std::optional<TShowAlbum> AlbumFor(const TSaverArgs& args, const TInstallPlaces& places)
{
    return PickAlbum(args.Album, Choice(), places.DemoAlbum());
}

// The service ends at once: its show first, whose end is part of this one.
void EndService(TShowProcess& show)
{
    // Cut before the wait: the callback would otherwise carry the show's end into
    // TIdleService::ShowEnded while the service is shutting down.
    show.OnEnded = nullptr;
    show.EndAndWait();
    // Makes app.exec() in RunService return 0, so an end by signal or by a lost session counts as
    // success.
    QCoreApplication::exit(0);
}

// Whether this service stands aside: another runs in this session (a login
// may start it twice: autostart and the systemd unit), or a saver that plays
// its own hacks.
bool StandsAside(const TInstanceMarker& marker)
{
    // The marker is asked first, so a second copy leaves without looking for other savers'
    // daemons.
    if (marker.AlreadyExists()) {
        SaverLog("another lumenfold-saver runs in this session: this one ends");
        return true;
    }
    // One other saver is enough to stand aside, and only the first is named in the log.
    if (std::vector<std::string> others = OtherSavers(); !others.empty()) {
        SaverLog(others.front() + " runs and saves the screen: lumenfold-saver does nothing here");
        return true;
    }
    return false;
}

// What the idle service asks of the session and does in it.
TServiceHooks ServiceHooks(const TSaverArgs& args, const TInstallPlaces& places, TShowProcess& show,
                           TSessionInhibit& inhibit)
{
    // The hooks hold references to args, places, show and inhibit, so those four must outlive each
    // copy of the hooks. RunService declares them ahead of the TIdleService for that reason.
    TServiceHooks hooks;
    hooks.OtherSavers = OtherSavers;
    hooks.Inhibitor = [&inhibit] { return inhibit.Inhibitor(); };
    hooks.Album = [&args, &places] { return AlbumFor(args, places); };
    hooks.StartShow = [&places, &show](const std::string& album, std::string& why) -> int64_t {
        // Looked up at each start, not once at startup. Without a player the hook returns 0 and
        // puts the reason in why.
        std::string player = places.Player();
        if (player.empty()) {
            why = "no player (lumenfold) beside " + places.OwnFolder + "lumenfold-saver";
            return 0;
        }
        return show.Start(ShowArgv(player, album), why);
    };
    hooks.EndShow = [&show] { show.End(); };
    hooks.Log = SaverLog;
    return hooks;
}

// What the service is about to do, in one line; and how to choose an album
// when there is none.
void LogStart(const TSession& session, const TIdleSource& source, const TLockWatch& locks,
              const std::optional<TShowAlbum>& album, int32_t idle)
{
    // Joined with commas: two watched sources "a" and "b" give "a, b". An empty result is logged
    // as having no D-Bus to hear locks from.
    std::string watched;
    for (const std::string& w : locks.Watched())
        watched += (watched.empty() ? "" : ", ") + w;
    SaverLog(SessionText(session) + ", idle source " + source.Name() + ": the show of " +
             (album ? album->Path : std::string("(no album yet)")) + " after " + std::to_string(idle) +
             " s idle; locks from " + (watched.empty() ? std::string("nowhere (no D-Bus)") : watched));
    // A missing album does not stop the service: the Album hook asks again later, so one chosen
    // meanwhile can still be played.
    if (!album)
        SaverLog(std::string("there is no album to play yet: ") + HowToChoose());
}

// The service hears the show end, the locks, the inhibitors; the session's
// end ends it.
void ConnectService(TIdleService& service, TIdleSource& source, TShowProcess& show, TLockWatch& locks,
                    TSessionInhibit& inhibit)
{
    // These callbacks keep references to the service and the show, so both have to exist for as
    // long as the sources can call.
    show.OnEnded = [&service](int code) { service.ShowEnded(code); };
    locks.OnLockChanged = [&service](const std::string& by, bool locked) { service.LockChanged(by, locked); };
    inhibit.OnChanged = [&service] { service.InhibitorsChanged(); };
    // Must follow the OnLockChanged assignment: a lock that is already on when the service starts
    // would otherwise have no listener.
    locks.TellCurrent();
    // A lost idle source is taken as the end of the session, so the show is ended too and the
    // event loop is left.
    source.OnLost = [&show](const std::string& why) {
        SaverLog(why + ": the session is over, lumenfold-saver ends");
        EndService(show);
    };
}

// A changed delay counts at once; a changed album at the next show.
void WatchChoice(QFileSystemWatcher& watcher, TIdleService& service)
{
    // Drops the last path section: "/a/b/saver.ini" becomes "/a/b".
    const QString folder = QString::fromStdString(SaverChoiceFileName()).section('/', 0, -2);
    // QFileSystemWatcher cannot add a path that does not exist, and before the first choice is
    // saved the folder may be missing.
    QDir().mkpath(folder);
    // The folder is watched, not the file: a watch on a file is lost once that file is removed or
    // replaced, and the file may not exist yet.
    watcher.addPath(folder);
    // Fires for a change to any entry of the folder, so SetIdleSeconds may be given the delay it
    // already has.
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged,
                     [&service] { service.SetIdleSeconds(Choice().IdleSeconds); });
}

// SIGTERM, SIGINT and SIGHUP, heard in the event loop while the notifier
// lives: the service ends, and its show.
std::unique_ptr<QSocketNotifier> EndOnSignals(TShowProcess& show)
{
    // The pair must exist before the handlers are installed, or an early signal would be written
    // to descriptor -1. Close-on-exec keeps both ends out of the player's process.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        throw Exception("socketpair failed");
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Needs the QCoreApplication to exist already, since the notifier works through its event
    // loop.
    auto signalled = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalled.get(), &QSocketNotifier::activated, [&show] {
        unsigned char byte = 0;
        (void)!read(SignalPipe[0], &byte, 1);
        // Logged before EndService, while Running() still tells whether a show is being ended
        // along with the service.
        SaverLog(std::string(strsignal(byte)) + ": lumenfold-saver ends" + (show.Running() ? ", and its show" : ""));
        EndService(show);
    });
    // The caller has to keep the pointer: destroying the notifier leaves the handlers writing
    // bytes that nobody reads.
    return signalled;
}

} // namespace

// The line is passed as an argument, not as the format, so a percent sign in a file name is
// printed as it stands.
void SaverLog(const std::string& line) { std::fprintf(stderr, "lumenfold-saver: %s\n", line.c_str()); }

int RunService(const TSaverArgs& args)
{
    // QCoreApplication keeps references to argc and argv, so these locals must live as long as
    // app. The real arguments were parsed before this and come in args.
    int argc = 1;
    char name[] = "lumenfold-saver";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // One service per session.
    TInstanceMarker marker("lumenfold-saver", ServiceSessionKey([](const char* n) { return std::getenv(n); }));
    // Checked before the idle source is probed or the buses are opened, so a copy that stands
    // aside leaves the session alone.
    if (StandsAside(marker))
        return 0;
    const TSession session = DetectSession([](const char* n) { return std::getenv(n); });
    QDBusConnection sessionBus = SessionBusIfAny();
    QDBusConnection systemBus = QDBusConnection::systemBus();
    TIdleProbe probe = ProbeIdleSource(session, sessionBus);
    if (!probe.Source) {
        SaverLog(SessionText(session) + ": no idle source (" + probe.Why + "); lumenfold-saver cannot work here");
        return 1;
    }
    // A reference into probe, which therefore has to stay in scope until the event loop ends.
    TIdleSource& source = *probe.Source;
    const TInstallPlaces places = OwnInstallPlaces();
    TShowProcess show;
    TSessionInhibit inhibit(sessionBus);
    TLockWatch locks(sessionBus, systemBus);

    const TServiceHooks hooks = ServiceHooks(args, places, show, inhibit);
    // The command line wins over the stored delay: with --idle-time 10 and a stored 300, the show
    // comes after 10 s.
    const int32_t idle = args.IdleSeconds ? *args.IdleSeconds : Choice().IdleSeconds;
    LogStart(session, source, locks, AlbumFor(args, places), idle);

    TIdleService service(source, hooks, idle);
    ConnectService(service, source, show, locks, inhibit);
    QFileSystemWatcher watcher;
    // With --idle-time the delay is fixed for this run; watching the file would let the next save
    // replace it.
    if (!args.IdleSeconds)
        WatchChoice(watcher, service);
    const std::unique_ptr<QSocketNotifier> signalled = EndOnSignals(show);
    return app.exec();
}

int ChooseAlbum(const TSaverArgs& args)
{
    std::string why;
    // Checked before anything is loaded or saved, so a bad file leaves the earlier choice as it
    // was.
    if (!IsAlbumFile(args.Album, why)) {
        SaverLog(why);
        return 2;
    }
    // Starts from the stored choice so that a call without --idle-time changes the album and keeps
    // the delay.
    TSaverChoice choice = LoadSaverChoice();
    choice.Album = args.Album;
    if (args.IdleSeconds)
        choice.IdleSeconds = *args.IdleSeconds;
    try {
        SaveSaverChoice(choice);
    } catch (const Exception& e) {
        SaverLog(e.what());
        return 1;
    }
    // Read back, so the message reports what the file now yields, not what was asked for.
    choice = LoadSaverChoice();
    std::printf("The screen saver's album is now %s, shown after %d s idle (in %s).\n", choice.Album.c_str(),
                int(choice.IdleSeconds), SaverChoiceFileName().c_str());
    return 0;
}

// Takes no instance marker and starts no show, so it can run beside a working service. It uses the
// same probe and album pick as RunService, and so reports what the service would find.
int PrintStatus(const TSaverArgs& args)
{
    int argc = 1;
    char name[] = "lumenfold-saver";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TSession session = DetectSession([](const char* n) { return std::getenv(n); });
    QDBusConnection sessionBus = SessionBusIfAny();
    TIdleProbe probe = ProbeIdleSource(session, sessionBus);
    const TInstallPlaces places = OwnInstallPlaces();
    const TSaverChoice choice = LoadSaverChoice();
    std::optional<TShowAlbum> album = PickAlbum(args.Album, choice, places.DemoAlbum());

    // The width of 13 is that of the longest key, "other savers:", which keeps the values in one
    // column.
    auto line = [](const char* key, const std::string& value) { std::printf("%-13s %s\n", key, value.c_str()); };
    line("session:", SessionText(session));
    line("idle source:", probe.Source ? probe.Source->Name() : "none: " + probe.Why);
    if (!album)
        line("album:", std::string("none: ") + HowToChoose());
    else
        line("album:", album->Path + " (" +
                           (album->From == TAlbumFrom::CommandLine ? std::string("given with --album")
                            : album->From == TAlbumFrom::Chosen    ? std::string("chosen")
                                                                   : "the demo album: " + album->Note) +
                           ")");
    line("idle time:", std::to_string(args.IdleSeconds ? *args.IdleSeconds : choice.IdleSeconds) + " s (" +
                           (args.IdleSeconds ? std::string("given with --idle-time")
                                             : "from " + SaverChoiceFileName() + ", else the default") +
                           ")");
    std::string others;
    for (const std::string& o : OtherSavers())
        others += (others.empty() ? "" : ", ") + o;
    line("other savers:", others.empty() ? std::string("none") : others + ": the idle service stands aside for them");
    // What the album maker's "Use as screen saver" says it sets up here.
    const TSaverHost host = ChooseSaverHost(session, RunningSaverDaemons());
    line("shown by:", SaverHostName(host) +
                          (host == TSaverHost::IdleService ? " (this session is " + DesktopName(session) + ")" : ""));
    // Being turned on and running are found separately, since a service may be turned on but not
    // started yet, or started by hand while turned off.
    const TServiceOn on = ServiceTurnedOn();
    const std::vector<int> running = RunningServices(ServiceSessionKey([](const char* n) { return std::getenv(n); }));
    const std::string autostart = UserAutostartEntry();
    // The folder shown is the entry's path up to its last slash. RunningServices sorts its result,
    // so the pid shown is the lowest one.
    line("service:",
         (on.On ? "on (" + on.By + ")"
                : "off (turned on by a copy of lumenfold-saver.desktop in " +
                      autostart.substr(0, autostart.rfind('/') + 1) + ")") +
             (running.empty() ? ", not running" : ", running (pid " + std::to_string(running.front()) + ")"));
    return 0;
}

} // namespace lf
