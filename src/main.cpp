// morrowglint - plays the show.
#include "runtime/shell.h"

int main() { shell_main(); }
