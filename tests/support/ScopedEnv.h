// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One environment variable set or unset for a scope, and put back as it was
// (its old value, or unset) when the scope ends.
#include <optional>
#include <string>

namespace lf::test {

class TScopedEnv {
public:
    // Value: the variable's value for the scope; nothing unsets it.
    TScopedEnv(std::string name, const std::optional<std::string>& value);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

    // Changes the variable again; the end of the scope still restores the
    // value it had before the first change.
    void Set(const std::optional<std::string>& value);

private:
    std::string FName;
    std::optional<std::string> FOld;
};

} // namespace lf::test
