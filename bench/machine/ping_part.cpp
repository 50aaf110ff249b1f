// A part that does nothing but say it runs: its first act is one byte on standard output.
#include <unistd.h>

#include "machine/machine.h"

int main() {
    char ping = '!';
    ssize_t written = write(STDOUT_FILENO, &ping, 1);
    (void)written;
    machine::Attach();
    machine::Terminate(0);
}
