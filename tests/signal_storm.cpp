// signal_storm <pid> <count>: the end-to-end test's storm of termination requests.
// Exit status 0 when every signal reached the program, 1 otherwise.

#include "SignalStorm.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    const int count = std::atoi(argv[2]);
    const int delivered = SendTerminationStorm(pid, count);
    std::printf("%d\n", delivered);
    return delivered == count ? 0 : 1;
}
