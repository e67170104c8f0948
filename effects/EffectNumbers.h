// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The effect numbers an album names: 0 for none, then the band effects,
// which copy rectangles of the picture, and the region effects, which draw
// it through a region. Other numbers draw nothing.
namespace lf {

inline constexpr int NoEffect = 0;
inline constexpr int FirstBandEffect = 1, LastBandEffect = 11;
inline constexpr int FirstRegionEffect = 12, LastRegionEffect = 35;
inline constexpr int EffectCount = LastRegionEffect; // numbered 1 to EffectCount
// The player's effect number until its owner sets one: outside 1 to
// EffectCount, so a transition run before an effect is chosen paces through
// all its steps and draws nothing. Why 51 and not 0: it is the number the
// player has always started with; any number outside the range means the
// same, and an album's effect list may hold them too (0 asks for none).
inline constexpr int UnsetEffect = 51;

constexpr bool IsBandEffect(int effect) { return effect >= FirstBandEffect && effect <= LastBandEffect; }
constexpr bool IsRegionEffect(int effect) { return effect >= FirstRegionEffect && effect <= LastRegionEffect; }

} // namespace lf
