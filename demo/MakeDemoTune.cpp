// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the demo album's music: an eight-bar tune in C major as a Standard
// MIDI File (format 1), a flute melody over string chords and a finger bass,
// about 19 seconds at 100 beats a minute. It ends on the dominant and every
// note stops by the last bar line, so it loops back to the start seamlessly.
//
// Usage: lumenfold-make-demo-tune FILE.mid
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Division = 480; // ticks per quarter note
constexpr int Eighth = Division / 2;
constexpr int Bar = 4 * Division;
constexpr int Bars = 8;
constexpr uint32_t QuarterMicroseconds = 600000; // 100 beats a minute

struct TEvent {
    int Tick;
    std::vector<uint8_t> Bytes;
};

class TTrack {
public:
    void Add(int tick, std::vector<uint8_t> bytes) { FEvents.push_back({tick, std::move(bytes)}); }
    void Note(int channel, int tick, int length, int key, int velocity)
    {
        Add(tick, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
        // A little short of the full length, so that repeated keys sound apart.
        Add(tick + length - 10, {uint8_t(0x80 | channel), uint8_t(key), 0});
    }
    void Meta(int tick, uint8_t type, const std::string& data)
    {
        std::vector<uint8_t> bytes{0xFF, type, uint8_t(data.size())};
        bytes.insert(bytes.end(), data.begin(), data.end());
        Add(tick, std::move(bytes));
    }

    // The chunk: events in time order (note-offs before note-ons at the
    // same tick), delta times, and the end of the track at the last bar line.
    std::vector<uint8_t> Chunk() const
    {
        auto events = FEvents;
        std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
            if (a.Tick != b.Tick)
                return a.Tick < b.Tick;
            return (a.Bytes[0] & 0xF0) == 0x80 && (b.Bytes[0] & 0xF0) != 0x80;
        });
        events.push_back({Bars * Bar, {0xFF, 0x2F, 0x00}});
        std::vector<uint8_t> body;
        int last = 0;
        for (const auto& e : events) {
            uint32_t delta = uint32_t(e.Tick - last);
            last = e.Tick;
            uint8_t vlq[4];
            int n = 0;
            vlq[n++] = uint8_t(delta & 0x7F);
            while (delta >>= 7)
                vlq[n++] = uint8_t(0x80 | (delta & 0x7F));
            while (n)
                body.push_back(vlq[--n]);
            body.insert(body.end(), e.Bytes.begin(), e.Bytes.end());
        }
        std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.push_back(uint8_t(body.size() >> shift));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    }

private:
    std::vector<TEvent> FEvents;
};

// Melody notes as (key, length in eighths); each bar adds up to eight.
struct TNote {
    int Key, Eighths;
};
const std::vector<TNote> Melody = {
    {76, 2}, {79, 2}, {84, 3}, {83, 1},          // C
    {81, 4}, {79, 2}, {76, 2},                   // Am
    {77, 2}, {81, 2}, {84, 2}, {81, 2},          // F
    {79, 6}, {74, 2},                            // G
    {76, 1}, {77, 1}, {79, 2}, {76, 2}, {72, 2}, // C
    {69, 2}, {72, 2}, {76, 4},                   // Am
    {77, 2}, {76, 2}, {74, 2}, {69, 2},          // Dm
    {71, 4}, {74, 2}, {67, 2},                   // G, leading back to the start
};

struct TChord {
    int Bass;
    int Keys[3];
};
const TChord Chords[Bars] = {
    {36, {55, 60, 64}}, {33, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}},
    {36, {55, 60, 64}}, {33, {57, 60, 64}}, {38, {57, 62, 65}}, {43, {55, 59, 62}},
};

void Program(TTrack& track, int channel, int program, int volume, const std::string& name)
{
    track.Meta(0, 0x03, name);
    track.Add(0, {uint8_t(0xC0 | channel), uint8_t(program)});
    track.Add(0, {uint8_t(0xB0 | channel), 7, uint8_t(volume)});
    track.Add(0, {uint8_t(0xB0 | channel), 91, 40}); // a touch of reverb
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.mid\n", argv[0]);
        return 2;
    }
    TTrack conductor;
    conductor.Meta(0, 0x03, "Lumenfold Demo");
    conductor.Meta(0, 0x51,
                   std::string{char(QuarterMicroseconds >> 16), char((QuarterMicroseconds >> 8) & 0xFF),
                               char(QuarterMicroseconds & 0xFF)});
    conductor.Meta(0, 0x58, std::string{4, 2, 24, 8}); // 4/4

    TTrack melody, strings, bass;
    Program(melody, 0, 73, 100, "Flute");   // General MIDI 74: flute
    Program(strings, 1, 48, 70, "Strings"); // 49: string ensemble 1
    Program(bass, 2, 33, 90, "Bass");       // 34: electric bass (finger)
    int tick = 0;
    for (const TNote& n : Melody) {
        melody.Note(0, tick, n.Eighths * Eighth, n.Key, 92);
        tick += n.Eighths * Eighth;
    }
    for (int bar = 0; bar < Bars; ++bar) {
        const TChord& c = Chords[bar];
        int at = bar * Bar;
        for (int key : c.Keys)
            strings.Note(1, at, Bar, key, 58);
        bass.Note(2, at, 2 * Division, c.Bass, 96);
        bass.Note(2, at + 2 * Division, Division, c.Bass + 7, 84);
        bass.Note(2, at + 3 * Division, Division, c.Bass + 12, 84);
    }
    if (tick != Bars * Bar) {
        std::fprintf(stderr, "%s: the melody does not fill %d bars\n", argv[0], Bars);
        return 1;
    }

    std::vector<uint8_t> file{
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, uint8_t(Division >> 8), uint8_t(Division & 0xFF)};
    for (const TTrack* track : {&conductor, &melody, &strings, &bass}) {
        auto chunk = track->Chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
