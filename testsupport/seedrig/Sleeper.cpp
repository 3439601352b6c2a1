// A stand-in for a client process: it does nothing until it is killed. The
// rig places copies of it under the names of the client's processes, since
// the seed load finds and kills processes by the path of their executable
// (and the executable of a script would be its interpreter).

#include <unistd.h>

int main() {
    for (;;) pause();
}
