// SPDX-License-Identifier: GPL-3.0-or-later
// The idle service's decisions over a source and a session of the test's:
// what starts a show, what ends one, what holds one off, and that each
// decision is one line of the log.
#include "saver/IdleService.h"

#include <gtest/gtest.h>

using namespace lf;

namespace {

// Stands in for a desktop's idle notice: it only records what the service asks of it and never
// reports idle by itself, so the tests call Idle() and Active() on the service directly.
class TFakeSource : public TIdleSource {
public:
    std::string Name() const override { return "fake"; }
    void Watch(int32_t seconds) override { Watched.push_back(seconds); }
    void Restart() override { ++Restarts; }
    void ShowRunning(bool running) override { Running.push_back(running); }
    std::vector<int32_t> Watched;
    int Restarts = 0;
    std::vector<bool> Running;
};

// The hooks capture the fixture and read its fields when they are called, so a test changes the
// session by assigning a field, even after the service exists.
class IdleService : public testing::Test {
protected:
    IdleService()
    {
        Hooks.OtherSavers = [this] { return Others; };
        Hooks.Inhibitor = [this] { return Inhibitor; };
        // An empty path stands for having no album at all; the reason is filled in only for the
        // demo, as the log line quotes it.
        Hooks.Album = [this]() -> std::optional<TShowAlbum> {
            if (Album.empty())
                return std::nullopt;
            return TShowAlbum{Album, AlbumFrom, AlbumFrom == TAlbumFrom::Demo ? "no album is chosen" : ""};
        };
        // The album is recorded before the outcome is decided, so Started counts attempts, failed
        // ones too. A failure is a pid of 0 with its reason in why.
        Hooks.StartShow = [this](const std::string& album, std::string& why) -> int64_t {
            Started.push_back(album);
            why = StartFails;
            return StartFails.empty() ? 4242 : 0;
        };
        Hooks.EndShow = [this] { ++Ends; };
        Hooks.Log = [this](const std::string& line) { Log.push_back(line); };
    }
    // Built at the first call, so a test can set fields before the service exists; later calls
    // return the same object with its state.
    TIdleService& Service()
    {
        if (!FService)
            FService = std::make_unique<TIdleService>(Source, Hooks, 300);
        return *FService;
    }
    // The log since the last look, then forgotten.
    std::vector<std::string> NewLog() { return std::exchange(Log, {}); }
    // True only for exactly one line, so an extra line fails the check as much as a missing one.
    static bool Has(const std::vector<std::string>& lines, const std::string& part)
    {
        return lines.size() == 1 && lines[0].find(part) != std::string::npos;
    }

    TFakeSource Source;
    TServiceHooks Hooks;
    std::vector<std::string> Others;
    std::string Inhibitor;
    std::string Album = "/home/me/Holiday.scr";
    TAlbumFrom AlbumFrom = TAlbumFrom::Chosen;
    std::string StartFails;
    std::vector<std::string> Started, Log;
    int Ends = 0;
    // Declared last, so it is destroyed first, while the source, the hooks and the fields they
    // read still exist.
    std::unique_ptr<TIdleService> FService;
};

TEST_F(IdleService, StartsTheShowAtIdleAndEndsItAtInput)
{
    TIdleService& s = Service();
    EXPECT_EQ(Source.Watched, std::vector<int32_t>{300});
    s.Idle();
    EXPECT_EQ(Started, std::vector<std::string>{Album});
    EXPECT_TRUE(Has(NewLog(), "idle for 300 s: the show of /home/me/Holiday.scr starts (pid 4242)"));
    EXPECT_TRUE(s.Showing());
    EXPECT_EQ(Source.Running, std::vector<bool>{true});
    s.Idle(); // a second idle while it plays starts nothing
    EXPECT_EQ(Started.size(), 1u);

    // The EndShow hook only counts, so no process ends here: the test reports the exit itself
    // through ShowEnded, and a second Active before that must not ask again.
    s.Active();
    EXPECT_EQ(Ends, 1);
    EXPECT_TRUE(Has(NewLog(), "input again: the show ends"));
    s.Active(); // asked once
    EXPECT_EQ(Ends, 1);
    // 143 is 128 + 15, the code of a process that SIGTERM ended.
    s.ShowEnded(143); // by our SIGTERM: said already
    EXPECT_TRUE(NewLog().empty());
    EXPECT_FALSE(s.Showing());
    EXPECT_EQ(Source.Running, (std::vector<bool>{true, false}));
    s.Active(); // input with no show: nothing to decide
    EXPECT_EQ(Ends, 1);
    EXPECT_TRUE(NewLog().empty());
}

TEST_F(IdleService, SaysWhyAShowEndedByItselfAndWaitsForTheNextIdle)
{
    TIdleService& s = Service();
    // The second round calls Idle with no Active in between: a show that ended by itself leaves
    // the service ready for the next idle notice.
    for (auto [code, said] :
         {std::pair{0, "the show ended (a key or the pointer)"}, std::pair{1, "the show ended with exit code 1"}}) {
        s.Idle();
        // Drops the line about the start, so that Has sees the line about the end alone.
        NewLog();
        s.ShowEnded(code);
        EXPECT_TRUE(Has(NewLog(), said));
        EXPECT_EQ(Ends, 0);
    }
    EXPECT_EQ(Started.size(), 2u);
}

TEST_F(IdleService, PlaysTheDemoAndSaysSoOrSaysHowToChoose)
{
    AlbumFrom = TAlbumFrom::Demo;
    Service().Idle();
    EXPECT_TRUE(Has(NewLog(), "(the demo album: no album is chosen) starts"));
    Service().ShowEnded(0);
    NewLog();
    // The Album hook now returns nothing, so Started stays at the one demo show.
    Album.clear();
    Service().Idle();
    EXPECT_TRUE(Has(NewLog(), std::string("no album to play: ") + HowToChoose()));
    EXPECT_EQ(Started.size(), 1u);
}

TEST_F(IdleService, StandsAsideForAnotherSaver)
{
    // Two names, to check that the log joins them with "and".
    Others = {"xscreensaver", "mate-screensaver"};
    Service().Idle();
    EXPECT_TRUE(Started.empty());
    EXPECT_TRUE(Has(NewLog(), "but xscreensaver and mate-screensaver run and save the screen: no show"));
}

TEST_F(IdleService, SaysWhyAShowCouldNotStartAndTriesAtTheNextIdle)
{
    StartFails = "no player";
    Service().Idle();
    EXPECT_TRUE(Has(NewLog(), "the show of /home/me/Holiday.scr could not start: no player"));
    // The pid of 0 must not count as a running show, or the next idle would be ignored as a second
    // one during play.
    EXPECT_FALSE(Service().Showing());
    StartFails.clear();
    Service().Active();
    Service().Idle();
    EXPECT_TRUE(Service().Showing());
}

TEST_F(IdleService, HoldsTheShowOffWhileAnInhibitorHoldsIdleOff)
{
    TIdleService& s = Service();
    Inhibitor = "org.example.VideoPlayer";
    s.Idle();
    EXPECT_TRUE(Started.empty());
    EXPECT_TRUE(Has(NewLog(), "org.example.VideoPlayer holds idle off: no show until it lets go"));
    s.InhibitorsChanged(); // another one came or went, this one still holds
    EXPECT_EQ(Source.Restarts, 0);
    Inhibitor.clear();
    s.InhibitorsChanged();
    // Letting go does not start the show at once: the source is asked to count the idle time anew,
    // and only its next notice starts one.
    EXPECT_EQ(Source.Restarts, 1);
    EXPECT_TRUE(Has(NewLog(), "the show starts after 300 s more without input"));
    s.InhibitorsChanged(); // told once
    EXPECT_EQ(Source.Restarts, 1);
    EXPECT_TRUE(Started.empty());
    s.Idle(); // the source, the idle time later
    EXPECT_EQ(Started.size(), 1u);

    // Input while held off: the idle time counts from that input, so an
    // inhibitor that goes later needs no restart.
    s.Active();
    // Closes the show started above; otherwise the next Idle would come while one plays and never
    // reach the inhibitor. Restarts is still 1 from the first half, so an unchanged 1 means no new
    // restart.
    s.ShowEnded(143);
    Inhibitor = "x";
    s.Idle();
    s.Active();
    Inhibitor.clear();
    s.InhibitorsChanged();
    EXPECT_EQ(Source.Restarts, 1);
}

TEST_F(IdleService, NeverPlaysUnderALockAndEndsTheShowWhenOneComes)
{
    TIdleService& s = Service();
    s.LockChanged("login1 session 3", true);
    EXPECT_TRUE(Has(NewLog(), "the session is locked (login1 session 3): no show until it is unlocked"));
    // Locks are kept by who reports them: with two holders, the session counts as unlocked only
    // once both have let go, and the log goes on naming the first.
    s.LockChanged("org.gnome.ScreenSaver", true); // a second says so too: nothing new
    EXPECT_TRUE(NewLog().empty());
    s.Idle();
    EXPECT_TRUE(Started.empty());
    EXPECT_TRUE(Has(NewLog(), "the session is locked (login1 session 3): no show"));
    s.LockChanged("login1 session 3", false);
    EXPECT_TRUE(NewLog().empty()); // the shield is still up
    s.LockChanged("org.gnome.ScreenSaver", false);
    EXPECT_TRUE(Has(NewLog(), "the session is unlocked"));
    // Releasing a lock that is no longer held is silent.
    s.LockChanged("org.gnome.ScreenSaver", false);
    EXPECT_TRUE(NewLog().empty());

    s.Active();
    s.Idle();
    ASSERT_TRUE(s.Showing());
    NewLog();
    s.LockChanged("org.freedesktop.ScreenSaver", true);
    EXPECT_EQ(Ends, 1);
    EXPECT_TRUE(Has(NewLog(), "the session is locked (org.freedesktop.ScreenSaver): the show ends"));
    s.Active(); // the input that comes with the lock asks nothing more
    EXPECT_EQ(Ends, 1);
}

TEST_F(IdleService, WatchesANewIdleTime)
{
    TIdleService& s = Service();
    // The same time again neither logs nor watches anew: the only 300 in Watched comes from the
    // service's construction.
    s.SetIdleSeconds(300);
    EXPECT_TRUE(NewLog().empty());
    s.SetIdleSeconds(600);
    EXPECT_EQ(Source.Watched, (std::vector<int32_t>{300, 600}));
    EXPECT_TRUE(Has(NewLog(), "the idle time is now 600 s"));
    s.Idle();
    EXPECT_TRUE(Has(NewLog(), "idle for 600 s: the show of"));
}

} // namespace
