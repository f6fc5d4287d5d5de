/*
 * calmor_command_line.cpp -- the program's arguments: backslash joining into words,
 * then one scan that stores file names and flags in the solver object.  Errors go
 * straight to standard error, one line each, before anything else is printed.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "calmor_command_line.h"
#include "calmor_entry.h"
#include "kfl_mesh.h"
#include "kfl_problem.h"
#include "kfl_solver.h"
#include "kfl_file.h"

static void command_line_error(const std::string &text)
{
    fprintf(stderr, "ERROR: %s: %s\n", CALMOR_NAME, text.c_str());
    fflush(stderr);
}

/* Each argument starts a word; a word ending in a backslash swallows the next argument
 * with a blank in place of the backslash, as long as there is one. */
static std::vector<std::string> join_words(int argc, const char *const *argv)
{
    std::vector<std::string> words;
    int i = 0;
    while (i < argc) {
        std::string word = argv[i] != nullptr ? argv[i] : "";
        i++;
        while (!word.empty() && word.back() == '\\' && i < argc) {
            word.back() = ' ';
            word += argv[i] != nullptr ? argv[i] : "";
            i++;
        }
        words.push_back(word);
    }
    return words;
}

/* The value of the option at words[i] for a readable-file option: false with the
 * messages when it is missing or does not open. */
static bool readable_value(const std::vector<std::string> &words, size_t i, std::string &value)
{
    if (i + 1 >= words.size()) {
        command_line_error("option " + words[i]);
        command_line_error("missing filename!!!");
        return false;
    }
    if (!kfl_file_is_readable(words[i + 1])) {
        command_line_error("option " + words[i]);
        command_line_error("can not read the file \"" + words[i + 1] + "\"");
        return false;
    }
    value = words[i + 1];
    return true;
}

/* An option of a file written as one word with its file ("--kres=case.kres") is
 * refused with the form to write: the option and the file are two words.  True for any
 * other word. */
static bool joined_option_refused(const std::string &word)
{
    static const char *const kFileOptions[] = {"--kprj", "--kprb", "--kmsh", "--kres", "--link"};
    for (const char *option : kFileOptions) {
        const std::string name = option;
        if (word.compare(0, name.size(), name) != 0 || word.size() == name.size() ||
            (word[name.size()] != '=' && word[name.size()] != ':'))
            continue;
        command_line_error("option " + word + " is not one word: write the option and its "
                           "file as two words, \"" + name + " " + word.substr(name.size() + 1) +
                           "\"");
        return false;
    }
    return true;
}

bool calmor_parse_command_line(KFL_Solver &solver, int argc, const char *const *argv)
{
    if (argc <= 1) {
        command_line_error("no arguments");
        calmor_print_start_banner();
        calmor_print_usage();
        calmor_print_exit_banner();
        return false;
    }
    const std::vector<std::string> words = join_words(argc, argv);
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &word = words[i];
        std::string value;
        if (!joined_option_refused(word))
            return false;
        if (word == "--kprj") {
            if (i + 1 >= words.size()) {
                command_line_error("option " + word);
                command_line_error("missing filename!!!");
                return false;
            }
            const std::string &base = words[i + 1];
            kfl_problem_set_file_name(solver.problem, base + ".kprb");
            solver.mesh.file_name = base + ".kmsh";
            solver.results_file = base + ".kres";
            return true;
        } else if (word == "--kprb") {
            if (!readable_value(words, i, value))
                return false;
            kfl_problem_set_file_name(solver.problem, value);
        } else if (word == "--kmsh") {
            if (!readable_value(words, i, value))
                return false;
            solver.mesh.file_name = value;
        } else if (word == "--kres") {
            if (!readable_value(words, i, value))
                return false;
            solver.results_file = value;
        } else if (word == "--link") {
            if (i + 1 >= words.size()) {
                command_line_error("option " + word);
                command_line_error("missing filename!!!");
                return false;
            }
            solver.link_read = true;
            solver.link_write = true;
            solver.link_file = words[i + 1];
        } else if (word == "--wait_on_exit") {
            solver.wait_on_exit = true;
        } else if (word == "-h") {
            calmor_print_start_banner();
            calmor_print_usage();
            calmor_print_exit_banner();
            solver.stop = true;
            return false;
        } else if (word == "-v") {
            calmor_print_version();
            solver.stop = true;
            return false;
        } else if (word == "--null") {
            solver.stop = true;
            return false;
        }
    }
    return true;
}
