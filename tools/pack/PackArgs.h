#pragma once
// lumenfold-pack's command line: what to do, and the options of a packing run.
#include "album/Presentation.h"
#include "tools/pack/Inputs.h"
#include "tools/pack/Photo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lf::pack {

extern const char Usage[];

struct TPackOptions {
    std::string Output, Music, MusicExt;
    // The player's path when the first one is a program (ELF) file, then
    // photos and folders.
    std::vector<std::string> Inputs;
    uint8_t PhotoOrder = 1, EffectOrder = 1;
    std::vector<uint8_t> Effects;
    bool AllowBlankEffects = false;
    uint16_t HeaderValue = 0;
    std::string GeneratorName = "lumenfold-pack", GeneratorMaker = "Lumenfold";
    TInputOptions InputOptions;
    TPhotoOptions Photo;
    // Backdrop and caption kind; the captions are made when packing.
    TPresentation Presentation;
    std::string CaptionsFile; // with the Text caption kind only
};

struct TCommand {
    enum { Help, Inspect, Pack } Kind = Pack;
    std::string InspectPath;
    bool Json = false;
    TPackOptions Options;
};

// Raises EPackError for an unknown option or a bad value.
TCommand ParseCommandLine(const std::vector<std::string>& args);

// "1-11,20,35" -> 1..11, 20, 35.
std::vector<uint8_t> ParseEffects(const std::string& text);

} // namespace lf::pack
