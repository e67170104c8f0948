// SPDX-License-Identifier: GPL-3.0-or-later
// The music pane: a file is taken only when the packer would take it, with
// the packer's own reason when not; what it says about looping; play and
// stop through the media device.
#include "maker/ui/panes/MusicPane.h"

#include "PaneTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/music/MusicFixtures.h"

#include <QPushButton>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lf {
namespace {

// Runs a TMusicPane on small files written to a temporary folder and reads back its getters, its
// Changed signal and its buttons. The rows of this struct feed the parameterized test: the pane
// holds a good tune first, so a refusal can be seen to leave that choice alone. The two tests
// after it follow one pane through choosing, playing, stopping and removing music, and through the
// folders it offers as its choice and the home folder change.
struct TWrongFile {
    const char* Name;
    std::string Bytes;
    const char* Reason; // part of the message the user reads
};

class MusicPaneWrongFile : public ::testing::TestWithParam<TWrongFile> {};

TEST_P(MusicPaneWrongFile, IsRefusedWithThePackersReason)
{
    const TWrongFile& c = GetParam();
    test::TTempFolder folder{"lumenfold-music-pane"};
    const std::string good = folder.File("tune.mid");
    test::WriteBytes(good, test::MidiBytes({{60, 480}}));
    const std::string path = folder.File(c.Name);
    // Bytes is a std::string copied by its own length, so zero bytes inside a row reach the file
    // and an empty row makes a file of no bytes.
    test::WriteBytes(path, std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.end()));

    TMusicPane pane;
    ASSERT_TRUE(pane.SetMusicFile(QString::fromStdString(good)));
    // Attached after the good tune is set, so the count of 0 below speaks of the refused call
    // alone.
    QSignalSpy changed(&pane, &TMusicPane::Changed);
    EXPECT_FALSE(pane.SetMusicFile(QString::fromStdString(path)));
    EXPECT_EQ(pane.MusicFile(), QString::fromStdString(good)) << "the music chosen before stays";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(pane.ErrorText().contains(c.Reason)) << pane.ErrorText().toStdString();
    EXPECT_EQ(pane.ErrorText().count(QString::fromStdString(path)), 1) << "names the file, once";
    // The path ends in the name, so the one path counted above already holds this one: the message
    // may not give the bare name a second time.
    EXPECT_EQ(pane.ErrorText().count(QString::fromStdString(c.Name)), 1) << pane.ErrorText().toStdString();
}

// The explicit length of 8 keeps the zeros of the MIDI header; without it the string would end
// after "MThd", at 4 characters. That row has a .wav name over MIDI content, while the last two
// have the same content and fail by their extension, an unknown one or none.
INSTANTIATE_TEST_SUITE_P(Files, MusicPaneWrongFile,
                         ::testing::Values(TWrongFile{"notes.mp3", "these are words, not sound", "is not MP3 music"},
                                           TWrongFile{"tune.wav", std::string("MThd\0\0\0\x06", 8),
                                                      "holds MIDI music, not the WAVE music"},
                                           TWrongFile{"silence.ogg", "", "is empty"},
                                           TWrongFile{"song.xyz", "OggS", "is not one the player plays"},
                                           TWrongFile{"song", "OggS", "has no extension"}));

TEST(MusicPane, SaysWhatLoopsAndPlaysAndStops)
{
    test::TTempFolder folder{"lumenfold-music-pane"};
    const std::string tune = folder.File("tune.mid"), song = folder.File("song.wav");
    test::WriteBytes(tune, test::MidiBytes({{60, 480}}));
    test::WriteBytes(song, test::WavBytes(5.0));

    TMusicPane pane;
    auto* play = test::Named<QPushButton>(pane, "Play the music");
    auto* stop = test::Named<QPushButton>(pane, "Stop the music");
    ASSERT_TRUE(play && stop);
    EXPECT_FALSE(play->isEnabled()) << "nothing to play yet";

    // Nothing is removed between the two choices: the second file replaces the first, and the loop
    // text must follow it.
    ASSERT_TRUE(pane.SetMusicFile(QString::fromStdString(tune)));
    EXPECT_EQ(pane.LoopText(), "MIDI music: it loops.");
    ASSERT_TRUE(pane.SetMusicFile(QString::fromStdString(song)));
    EXPECT_EQ(pane.LoopText(), "WAVE music: it plays once.");
    EXPECT_TRUE(pane.ErrorText().isEmpty());

    ASSERT_TRUE(play->isEnabled());
    play->click();
    // Read straight after the click with no event loop run between, so the pane must report
    // playing as soon as the click returns.
    ASSERT_TRUE(pane.Playing()) << pane.ErrorText().toStdString();
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(play->isEnabled());
    stop->click();
    EXPECT_FALSE(pane.Playing());
    EXPECT_TRUE(play->isEnabled());

    // Choosing other music stops what plays.
    ASSERT_TRUE(pane.Play());
    // Attached once the music plays, so the 1 expected below is the removal's: stopping and
    // clearing together announce a single change.
    QSignalSpy changed(&pane, &TMusicPane::Changed);
    test::Named<QPushButton>(pane, "Remove the music")->click();
    EXPECT_FALSE(pane.Playing());
    EXPECT_TRUE(pane.MusicFile().isEmpty());
    EXPECT_EQ(changed.count(), 1);
}

// The file dialog opens where music is, not in the photos' folder: the
// chosen music's folder, else the user's music folder, else home.
TEST(MusicPane, TheDialogOpensWhereMusicIs)
{
    test::TTempFolder home{"lumenfold-music-home"};
    test::TScopedEnv homeVar{"HOME", home.Path()};
    // User folders can be renamed in user-dirs.dirs under XDG_CONFIG_HOME. This points at a folder
    // the test does not create, so the settings of whoever runs it cannot name another music
    // folder.
    test::TScopedEnv dirs{"XDG_CONFIG_HOME", home.File("config")};
    TMusicPane pane;
    EXPECT_EQ(pane.StartFolder(), QString::fromStdString(home.Path())) << "no music folder: home";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File("Music"))));
    // The same pane is asked again after the folder appears, so the answer must be looked up at
    // the call and not kept from construction.
    EXPECT_EQ(pane.StartFolder(), QString::fromStdString(home.File("Music")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File("tunes"))));
    test::WriteBytes(home.File("tunes/tune.mid"), test::MidiBytes({{60, 480}}));
    // Music still exists here, so this shows the order: the chosen file's folder wins over it.
    ASSERT_TRUE(pane.SetMusicFile(QString::fromStdString(home.File("tunes/tune.mid"))));
    EXPECT_EQ(pane.StartFolder(), QString::fromStdString(home.File("tunes")));
}

} // namespace
} // namespace lf
