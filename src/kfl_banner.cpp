/*
 * kfl_banner.cpp -- the start and exit banners, printed with C stdio and flushed so they
 * stay in program order with the log and the C++ streams.
 */
#include "kfl_banner.h"

#include <cstdio>

/* count copies of c; nothing for a count of zero or less. */
static void put_fill(int count, char c)
{
    for (int i = 0; i < count; i++)
        putchar(c);
}

/* One blank, width characters c and a line end. */
static void put_rule(int width, char c)
{
    putchar(' ');
    put_fill(width, c);
    putchar('\n');
}

static void put_blank_box_line(int width)
{
    printf(" *");
    put_fill(width - 2, ' ');
    printf("*\n");
}

void kfl_print_start_banner(int width, std::string name, std::string version,
                            std::string description)
{
    printf("\n");
    put_rule(width, '*');
    put_blank_box_line(width);
    printf(" * -- %s ", name.c_str());
    put_fill(width - 8 - (int)name.size(), '-');
    printf(" *\n");
    put_blank_box_line(width);
    printf(" *    Version %s", version.c_str());
    put_fill(width - 14 - (int)version.size(), ' ');
    printf("*\n");
    printf(" *    %s", description.c_str());
    put_fill(width - 6 - (int)description.size(), ' ');
    printf("*\n");
    put_blank_box_line(width);
    put_rule(width, '*');
    printf(" %s has started\n", name.c_str());
    put_rule(width, '-');
    printf("\n");
    fflush(stdout);
}

void kfl_print_exit_banner(int width, std::string name, int exit_code)
{
    printf("\n");
    put_rule(width, '-');
    if (exit_code == 0)
        printf(" %s has exited normaly\n", name.c_str());
    else
        printf(" %s has exited with the error code %d\n", name.c_str(), exit_code);
    put_rule(width, '*');
    put_rule(width, '*');
    printf("\n");
    fflush(stdout);
}

void kfl_print_normal_exit_banner(int width, std::string name)
{
    kfl_print_exit_banner(width, name, 0);
}
