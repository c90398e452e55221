#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace velto::test
{

/** Sets (or, given no value, unsets) an environment variable for the life of the
    object and restores the old state afterwards. TZ changes take effect at once.
*/
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (std::string variableName, const std::optional<std::string>& value)
        : name (std::move (variableName))
    {
        if (const auto* old = std::getenv (name.c_str()))
            previous = old;

        apply (value);
    }

    ~ScopedEnvironmentVariable() { apply (previous); }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    void apply (const std::optional<std::string>& value)
    {
        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());

        if (name == "TZ")
            ::tzset();
    }

    std::string name;
    std::optional<std::string> previous;
};

} // namespace velto::test
