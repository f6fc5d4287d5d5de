/*
 * kfl_string.cpp -- replacing and splitting text.
 */
#include "kfl_string.h"

#include <vector>

std::string kfl_string_replace(std::string search, std::string replacement, std::string text)
{
    if (search.empty())
        return text;
    std::string result;
    size_t from = 0;
    // The scan resumes at from, just past the last match, so matches never overlap and inserted
    // text is never searched; e.g. replacing "aa" by "b" in "aaa" matches at 0, resumes at 2,
    // finds nothing more and gives "ba".
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + search.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string kfl_string_replace_char(char from, char to, std::string text)
{
    for (char &c : text)
        if (c == from)
            c = to;
    return text;
}

KGL_StringVector kfl_string_split(char separator, std::string text)
{
    std::vector<std::string> runs;
    std::string run;
    // The loop runs one step past the end so that the last run is flushed; e.g. ",a,,bc" split on
    // ',' gives "a" and "bc", with the empty runs between separators dropped.
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && text[i] != separator) {
            run += text[i];
            continue;
        }
        if (!run.empty())
            runs.push_back(run);
        run.clear();
    }
    // The runs are collected in a std::vector first so that the list is built once at its final
    // length.
    KGL_StringVector list((int)runs.size());
    for (size_t i = 0; i < runs.size(); i++)
        list[(int)i] = runs[i];
    return list;
}
