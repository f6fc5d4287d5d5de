/*
 * kfl_banner.cpp -- the start and exit banners, printed through the console channel and
 * flushed so they stay in program order with the log and the C++ streams.
 */
#include "kfl_banner.h"

#include "kfl_console.h"

/* count copies of c; nothing for a count of zero or less. */
static void put_fill(int count, char c)
{
    if (count > 0)
        kfl_console_write(std::string((size_t)count, c));
}

/* One blank, width characters c and a line end. */
static void put_rule(int width, char c)
{
    kfl_console_write(" ");
    put_fill(width, c);
    kfl_console_write("\n");
}

static void put_blank_box_line(int width)
{
    kfl_console_print(" *");
    put_fill(width - 2, ' ');
    kfl_console_print("*\n");
}

void kfl_print_start_banner(int width, std::string name, std::string version,
                            std::string description)
{
    kfl_console_print("\n");
    put_rule(width, '*');
    put_blank_box_line(width);
    kfl_console_print(" * -- %s ", name.c_str());
    put_fill(width - 8 - (int)name.size(), '-');
    kfl_console_print(" *\n");
    put_blank_box_line(width);
    kfl_console_print(" *    Version %s", version.c_str());
    put_fill(width - 14 - (int)version.size(), ' ');
    kfl_console_print("*\n");
    kfl_console_print(" *    %s", description.c_str());
    put_fill(width - 6 - (int)description.size(), ' ');
    kfl_console_print("*\n");
    put_blank_box_line(width);
    put_rule(width, '*');
    kfl_console_print(" %s has started\n", name.c_str());
    put_rule(width, '-');
    kfl_console_print("\n");
    kfl_console_flush();
}

void kfl_print_exit_banner(int width, std::string name, int exit_code)
{
    kfl_console_print("\n");
    put_rule(width, '-');
    if (exit_code == 0)
        kfl_console_print(" %s has exited normaly\n", name.c_str());
    else
        kfl_console_print(" %s has exited with the error code %d\n", name.c_str(), exit_code);
    put_rule(width, '*');
    put_rule(width, '*');
    kfl_console_print("\n");
    kfl_console_flush();
}

void kfl_print_normal_exit_banner(int width, std::string name)
{
    kfl_print_exit_banner(width, name, 0);
}
