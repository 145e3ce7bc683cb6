// Gives the test process a UTS namespace of its own with the given host name, so that the
// computer name it reports is the test's choice. Needs root.
#pragma once

#include <string>

// Empty on success, else why the name could not be taken (for GTEST_SKIP).
std::string takeHostName(const std::string& name);

#define TAKE_HOST_NAME_OR_SKIP(name)                                                               \
    if (std::string unavailable = takeHostName(name); !unavailable.empty())                        \
    GTEST_SKIP() << unavailable
