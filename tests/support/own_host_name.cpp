#include "support/own_host_name.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string takeHostName(const std::string& name)
{
    if (geteuid() != 0)
        return "needs root to give the test a host name of its own";
    if (unshare(CLONE_NEWUTS) != 0 || sethostname(name.data(), name.size()) != 0)
        return "cannot set a host name of the test's own: " + std::string(std::strerror(errno));
    return {};
}
