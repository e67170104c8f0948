// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace lf::test {

namespace {

void Put(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

TScopedEnv::TScopedEnv(std::string name, const std::optional<std::string>& value) : FName(std::move(name))
{
    // The old value is copied before Put runs, because the pointer getenv returns may no longer
    // hold after setenv or unsetenv. An unset variable leaves FOld empty, which makes the
    // destructor unset it again.
    if (const char* old = std::getenv(FName.c_str()))
        FOld = old;
    Put(FName, value);
}

TScopedEnv::~TScopedEnv() { Put(FName, FOld); }

void TScopedEnv::Set(const std::optional<std::string>& value) { Put(FName, value); }

} // namespace lf::test
