/*
 * ostrel_main.cpp -- the entry of the viewer ostrel: the run (ostrel_ui.h) gives the exit
 * code, which only this function hands to the system.
 */
#include "ostrel_ui.h"

int main(int argc, char **argv)
{
    return ostrel_run(argc, argv);
}
