// Preloaded into the program by tests: the kernel seems to refuse UDP sockets, as it does
// under a policy that forbids them, so that the program's socket layer cannot start.
#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>

extern "C" int socket(int domain, int type, int protocol)
{
    if (domain == AF_INET && (type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC)) == SOCK_DGRAM) {
        errno = EACCES;
        return -1;
    }
    using Socket = int (*)(int, int, int);
    static auto realSocket = reinterpret_cast<Socket>(dlsym(RTLD_NEXT, "socket"));
    return realSocket(domain, type, protocol);
}
