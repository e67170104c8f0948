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

void OnSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!write(SignalPipe[1], &byte, 1);
}

TSaverChoice Choice() { return LoadSaverChoice(); }

std::optional<TShowAlbum> AlbumFor(const TSaverArgs& args, const TInstallPlaces& places)
{
    return PickAlbum(args.Album, Choice(), places.DemoAlbum());
}

} // namespace

void SaverLog(const std::string& line) { std::fprintf(stderr, "lumenfold-saver: %s\n", line.c_str()); }

int RunService(const TSaverArgs& args)
{
    int argc = 1;
    char name[] = "lumenfold-saver";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // One service per session (a login may start it twice: autostart and
    // the systemd unit).
    TInstanceMarker marker("lumenfold-saver", ServiceSessionKey([](const char* n) { return std::getenv(n); }));
    if (marker.AlreadyExists()) {
        SaverLog("another lumenfold-saver runs in this session: this one ends");
        return 0;
    }
    if (std::vector<std::string> others = OtherSavers(); !others.empty()) {
        SaverLog(others.front() + " runs and saves the screen: lumenfold-saver does nothing here");
        return 0;
    }
    const TSession session = DetectSession([](const char* n) { return std::getenv(n); });
    QDBusConnection sessionBus = SessionBusIfAny();
    QDBusConnection systemBus = QDBusConnection::systemBus();
    TIdleProbe probe = ProbeIdleSource(session, sessionBus);
    if (!probe.Source) {
        SaverLog(SessionText(session) + ": no idle source (" + probe.Why + "); lumenfold-saver cannot work here");
        return 1;
    }
    TIdleSource& source = *probe.Source;
    const TInstallPlaces places = OwnInstallPlaces();
    TShowProcess show;
    TSessionInhibit inhibit(sessionBus);
    TLockWatch locks(sessionBus, systemBus);

    TServiceHooks hooks;
    hooks.OtherSavers = OtherSavers;
    hooks.Inhibitor = [&] { return inhibit.Inhibitor(); };
    hooks.Album = [&] { return AlbumFor(args, places); };
    hooks.StartShow = [&](const std::string& album, std::string& why) -> int64_t {
        std::string player = places.Player();
        if (player.empty()) {
            why = "no player (lumenfold) beside " + places.OwnFolder + "lumenfold-saver";
            return 0;
        }
        return show.Start(ShowArgv(player, album), why);
    };
    hooks.EndShow = [&] { show.End(); };
    hooks.Log = SaverLog;
    const int32_t idle = args.IdleSeconds ? *args.IdleSeconds : Choice().IdleSeconds;

    std::string watched;
    for (const std::string& w : locks.Watched())
        watched += (watched.empty() ? "" : ", ") + w;
    std::optional<TShowAlbum> album = AlbumFor(args, places);
    SaverLog(SessionText(session) + ", idle source " + source.Name() + ": the show of " +
             (album ? album->Path : std::string("(no album yet)")) + " after " + std::to_string(idle) +
             " s idle; locks from " + (watched.empty() ? std::string("nowhere (no D-Bus)") : watched));
    if (!album)
        SaverLog(std::string("there is no album to play yet: ") + HowToChoose());

    TIdleService service(source, hooks, idle);
    show.OnEnded = [&](int code) { service.ShowEnded(code); };
    locks.OnLockChanged = [&](const std::string& by, bool locked) { service.LockChanged(by, locked); };
    inhibit.OnChanged = [&] { service.InhibitorsChanged(); };
    locks.TellCurrent();
    source.OnLost = [&](const std::string& why) {
        SaverLog(why + ": the session is over, lumenfold-saver ends");
        show.OnEnded = nullptr; // its end is part of this one
        show.EndAndWait();
        app.exit(0);
    };

    // A changed delay counts at once; a changed album at the next show.
    QFileSystemWatcher watcher;
    if (!args.IdleSeconds) {
        const QString folder = QString::fromStdString(SaverChoiceFileName()).section('/', 0, -2);
        QDir().mkpath(folder);
        watcher.addPath(folder);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged,
                         [&] { service.SetIdleSeconds(Choice().IdleSeconds); });
    }

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        throw Exception("socketpair failed");
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    QSocketNotifier signalled(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, [&] {
        unsigned char byte = 0;
        (void)!read(SignalPipe[0], &byte, 1);
        SaverLog(std::string(strsignal(byte)) + ": lumenfold-saver ends" + (show.Running() ? ", and its show" : ""));
        show.OnEnded = nullptr;
        show.EndAndWait();
        app.exit(0);
    });
    return app.exec();
}

int ChooseAlbum(const TSaverArgs& args)
{
    std::string why;
    if (!IsAlbumFile(args.Album, why)) {
        SaverLog(why);
        return 2;
    }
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
    choice = LoadSaverChoice();
    std::printf("The screen saver's album is now %s, shown after %d s idle (in %s).\n", choice.Album.c_str(),
                int(choice.IdleSeconds), SaverChoiceFileName().c_str());
    return 0;
}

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
    const TServiceOn on = ServiceTurnedOn();
    const std::vector<int> running = RunningServices(ServiceSessionKey([](const char* n) { return std::getenv(n); }));
    const std::string autostart = UserAutostartEntry();
    line("service:",
         (on.On ? "on (" + on.By + ")"
                : "off (turned on by a copy of lumenfold-saver.desktop in " +
                      autostart.substr(0, autostart.rfind('/') + 1) + ")") +
             (running.empty() ? ", not running" : ", running (pid " + std::to_string(running.front()) + ")"));
    return 0;
}

} // namespace lf
