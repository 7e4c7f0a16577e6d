// ferrow_no_thp: runs a command without transparent huge pages, for
// measuring a program as it runs where the system offers none. The setting
// holds for this process and what it starts (prctl PR_SET_THP_DISABLE is
// inherited across exec); the system's own setting is left alone.
//
//   ferrow_no_thp COMMAND [ARG]...
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ferrow_no_thp COMMAND [ARG]...\n");
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::perror("ferrow_no_thp: prctl");
        return 2;
    }
    execvp(argv[1], argv + 1);
    std::perror("ferrow_no_thp: exec");
    return 127;
}
