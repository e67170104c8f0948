// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the process needs of its surroundings before anything else runs:
// launchers and daemons start the player in states that the libraries
// underneath do not expect, and each guard here turns one of them into
// either a normal start or a plain message.
#include <exception>
#include <string>

namespace lf {

// Opens whichever of descriptors 0, 1 and 2 is closed on /dev/null. A locker
// that closes them (xautolock closes 1 and 2) would otherwise hand those
// numbers to the next pipe or socket we open, and a library's warning to
// "stderr" would land in it. Call first thing in main.
void OpenStandardStreams();

// A message to a stderr that nobody reads any longer (a closed pipe) must
// cost the message, not the process: writes fail with EPIPE instead.
void IgnoreBrokenPipes();

// Descriptors a mode needs free at start: the toolkit's event loop and its
// display connection, our signal pipes, the album file, the threads' X
// connections and the sound libraries, with room to spare.
inline constexpr int DescriptorsNeeded = 64;

// Whether DescriptorsNeeded descriptors are free under RLIMIT_NOFILE, after
// raising its soft limit towards the hard one where that is short. When they
// are not, Message says so. Run out later, GLib's event loop aborts.
bool EnoughDescriptors(std::string& message);

// The text for an error that ends the start: "not enough memory" and what
// could not be had when memory or a thread ran short (std::bad_alloc; a
// std::system_error of EAGAIN or ENOMEM, which a thread that cannot start
// gives); else the error's own text, with the system's reason for a file
// that cannot be opened or read.
std::string StartupErrorText(const std::exception& error);
// Whether Error says that memory or a thread ran short.
bool RanShortOfMemory(const std::exception& error);
// Tells the user of an error that ends the start: in the error box, or on
// stderr alone when memory ran short (a box would need more of it).
void ReportStartupError(const std::exception& error);

// Whether the address space is all but used up (64 MB can no longer be
// reserved): what tells a library's failure that memory caused it, such as
// a plugin that could not be loaded.
bool AddressSpaceShort();

// "lumenfold: cannot open display 'X'" on stderr: one wording for every way
// a display turns out to be unreachable.
void SayCannotOpenDisplay(const char* display);

// From here on, the toolkit's fatal "cannot connect to the display" (a
// display that went away between our check and the toolkit's own connection)
// ends the program with our message and exit code 1, not an abort; so does
// any fatal error of the toolkit's once memory has run short (its display
// plugin cannot be loaded), a warning of its own then (it does not recover
// from most), and a thread of its own that cannot start, with "not enough
// memory".
void GuardDisplayConnection();

} // namespace lf
