// Writes the CLOCK_REALTIME of this moment (ns) to FILE, then becomes COMMAND: the start of
// every start-up measurement is the exec of the program itself, not of a wrapper around it.
//
//   exec_stamp FILE COMMAND [ARGUMENTS...]
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: exec_stamp FILE COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr) {
        std::perror("exec_stamp");
        return 1;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
    execvp(argv[2], argv + 2);
    std::perror("exec_stamp");
    return 127;
}
