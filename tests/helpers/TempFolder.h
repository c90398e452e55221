#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::test
{

/** A private temporary folder (mode 0700), removed with its content when destroyed. */
class TempFolder
{
public:
    /** Makes the folder in base, or in $VELTO_TEST_TMP (else /tmp) when base is empty. */
    explicit TempFolder (std::string base = {})
    {
        if (base.empty())
            base = std::getenv ("VELTO_TEST_TMP") != nullptr ? std::getenv ("VELTO_TEST_TMP") : "/tmp";

        ::mkdir (base.c_str(), 0711); // others may pass through, never list
        std::string pattern = base + "/velto-test-XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed in " + base);

        path = pattern;
    }

    ~TempFolder()
    {
        const std::string command = "rm -rf '" + path + "'";
        [[maybe_unused]] auto ignored = std::system (command.c_str());
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const std::string& getPath() const noexcept { return path; }
    std::string operator/ (const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

} // namespace velto::test
