/*
 * ostrel_main.cpp -- the entry of the viewer ostrel.  It runs the start-up (command line,
 * loads, banner, directories, property file); the main window is not part of this build
 * yet, so a successful start-up ends with a note and the exit banner.
 */
#include <cstdio>
#include <string>

#include "kfl_banner.h"
#include "ostrel_start_up.h"

/* The viewer's entry: 0 after a normal run, 1 when the command line ends the program,
 * -1 when the per-user directory cannot be prepared. */
static int ostrel_main(int argc, char **argv)
{
    std::string user_dir;
    const int start = ostrel_start_up(argc, argv, user_dir);
    if (start == OSTREL_START_END)
        return 1;
    if (start == OSTREL_START_NO_HOME) {
        std::fprintf(stderr, "Can not run Ostrel !!!\nORVIX_HOME_DIR error\n"
                             "Can not access directory:\n%s\n", user_dir.c_str());
        return -1;
    }
    std::printf("Ostrel: the main window is not built yet.\n");
    kfl_print_normal_exit_banner(76, "Ostrel");
    return 0;
}

int main(int argc, char **argv)
{
    return ostrel_main(argc, argv);
}
