// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-play: plays a music file through the show's music player, so
// that a person can hear the seams of a looping MIDI tune.
//
//   lumenfold-play FILE                       plays until Ctrl-C
//   lumenfold-play --wav OUT --seconds N FILE renders N seconds into OUT
//                                             (no sound card needed)
#include "music/PlaySound.h"
#include "platform/media/MediaControl.h"
#include "tools/play/WavHeader.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::atomic<bool> Interrupted{false};

// Keeps everything the output renders, and where each run began and ended.
class TRecorder : public lf::TMediaOutputTap {
public:
    void Mixed(const float* samples, int frames, int rate, uint64_t) override
    {
        std::lock_guard lock(Lock);
        Rate = rate;
        Samples.insert(Samples.end(), samples, samples + 2 * frames);
    }
    void Started(lf::MCIDEVICEID, uint64_t frame) override
    {
        std::lock_guard lock(Lock);
        Starts.push_back(frame);
    }
    void Ended(lf::MCIDEVICEID, uint64_t frame) override
    {
        std::lock_guard lock(Lock);
        Ends.push_back(frame);
    }

    std::mutex Lock;
    int Rate = 0;
    std::vector<float> Samples;
    std::vector<uint64_t> Starts, Ends;
};

bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate)
{
    std::vector<uint8_t> bytes = lf::WavHeader(static_cast<uint32_t>(rate), static_cast<uint32_t>(samples.size() * 2));
    for (float s : samples) {
        float clipped = s > 1 ? 1 : s < -1 ? -1 : s;
        auto v = static_cast<uint16_t>(static_cast<int16_t>(clipped * 32767));
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

const char UsageText[] =
    "usage: lumenfold-play FILE                        play until Ctrl-C\n"
    "       lumenfold-play --wav OUT --seconds N FILE  render N seconds into OUT\n"
    "\n"
    "Plays FILE through the show's music player, as the show plays an album's\n"
    "music: a .mid tune starts again at its end, in a loop; any other file\n"
    "(WAV, OGG, MP3, FLAC) plays once and is then silent.\n";

int Usage()
{
    std::fputs(UsageText, stderr);
    return 2;
}

struct TArgs {
    std::string File, Wav;
    double Seconds = 0;
};

// The command line into Args: -1 when it asks for a run, else the exit code
// (0 after the help, 2 after the usage for a bad one).
int ReadArgs(int argc, char** argv, TArgs& args)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            return 0;
        }
        if (arg == "--wav" && i + 1 < argc)
            args.Wav = argv[++i];
        else if (arg == "--seconds" && i + 1 < argc)
            args.Seconds = std::atof(argv[++i]);
        else if (!arg.empty() && arg[0] != '-' && args.File.empty())
            args.File = arg;
        else
            return Usage();
    }
    if (args.File.empty() || (!args.Wav.empty() && args.Seconds <= 0))
        return Usage();
    return -1;
}

// Plays the file until Ctrl-C or SIGTERM, or for the seconds asked when
// rendering; 1 when it cannot be opened.
int Play(QCoreApplication& app, const TArgs& args)
{
    lf::TPlaySound player(args.File);
    if (!player.Opened()) {
        std::fprintf(stderr, "lumenfold-play: cannot open %s\n", args.File.c_str());
        return 1;
    }
    player.Play();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Interrupted)
            app.quit();
    });
    poll.start(100);
    if (!args.Wav.empty())
        QTimer::singleShot(static_cast<int>(args.Seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    return 0;
}

// What was rendered: the gap at each restart of the tune on stdout, the
// samples into the WAV file.
int Report(TRecorder& recorder, const std::string& wav)
{
    std::lock_guard lock(recorder.Lock);
    for (size_t k = 0; k < recorder.Ends.size() && k + 1 < recorder.Starts.size(); ++k)
        std::printf("restart %zu: %.1f ms from the end of the tune to its restart\n", k + 1,
                    (recorder.Starts[k + 1] - recorder.Ends[k]) * 1000.0 / recorder.Rate);
    if (!WriteWav(wav, recorder.Samples, recorder.Rate)) {
        std::fprintf(stderr, "lumenfold-play: cannot write %s\n", wav.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TArgs args;
    if (int code = ReadArgs(argc, argv, args); code >= 0)
        return code;
    if (!args.Wav.empty())
        setenv("SDL_AUDIODRIVER", "dummy", 1); // render in time, on no sound card

    QCoreApplication app(argc, argv);
    std::signal(SIGINT, [](int) { Interrupted = true; });
    std::signal(SIGTERM, [](int) { Interrupted = true; });

    TRecorder recorder;
    if (!args.Wav.empty())
        lf::SetMediaOutputTap(&recorder);
    const int status = Play(app, args);
    lf::SetMediaOutputTap(nullptr);
    if (args.Wav.empty() || status)
        return status;
    return Report(recorder, args.Wav);
}
