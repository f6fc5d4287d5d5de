/*
 * calmor_main.cpp -- entry point of the console solver.
 * The run sequence is not built yet: the program only says so and exits with 1.
 */
#include <cstdio>

int main()
{
    fprintf(stderr, "calmor: the solver is not built yet\n");
    return 1;
}
