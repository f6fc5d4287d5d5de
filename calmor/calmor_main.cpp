/*
 * calmor_main.cpp -- process entry of the console solver; the run itself is
 * calmor_main in calmor_entry.cpp.
 */
#include <csignal>

#include "calmor_entry.h"

int main(int argc, char **argv)
{
    /* A file-size limit fails the write that meets it (the safe writer then removes its
     * temporary file and the run reports the failure) instead of killing the run. */
    std::signal(SIGXFSZ, SIG_IGN);
    return calmor_main(argc, argv);
}
