// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder for one test's files, made under the temporary directory
// ($TMPDIR or /tmp) and removed with all it holds when the object goes.
#include <string>

namespace lf::test {

class TTempFolder {
public:
    // Prefix names the folder (Prefix-XXXXXX), so that a folder a crashed
    // test leaves behind says whose it was. Raises std::system_error when
    // the folder cannot be made.
    explicit TTempFolder(const std::string& prefix = "lumenfold-test");
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder's absolute path, without a trailing '/'.
    const std::string& Path() const { return FPath; }
    // Name inside the folder.
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

} // namespace lf::test
