/*
 * calmor_main.cpp -- process entry of the console solver; the run itself is
 * calmor_main in calmor_entry.cpp.
 */
#include "calmor_entry.h"

int main(int argc, char **argv)
{
    return calmor_main(argc, argv);
}
