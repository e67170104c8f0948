// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lf::test {

TTempFolder::TTempFolder(const std::string& prefix)
{
    // The folder's path is fixed now: a test that points $TMPDIR elsewhere
    // later still has its folder removed.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
    FPath = std::filesystem::absolute(pattern).string();
}

TTempFolder::~TTempFolder()
{
    // A test may have left read-only folders behind: open them up first,
    // or remove_all stops at their contents.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

} // namespace lf::test
