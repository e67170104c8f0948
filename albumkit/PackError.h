// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A refusal: the packer prints the message and ends with exit code 2,
// leaving no output behind.
#include "platform/core/SysUtils.h"

namespace lf::pack {

class EPackError : public Exception {
    using Exception::Exception;
};

// The run was cancelled through TPackOptions::Cancel.
class EPackCancelled : public EPackError {
public:
    EPackCancelled() : EPackError("cancelled") {}
};

constexpr int ExitRefused = 2;
constexpr int ExitNoAlbum = 1;

} // namespace lf::pack
