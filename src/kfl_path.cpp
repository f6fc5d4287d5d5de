/*
 * kfl_path.cpp -- the pieces of a file path, cut at the last "/" or backslash.
 */
#include "kfl_path.h"

static size_t last_separator(const std::string &path)
{
    return path.find_last_of("/\\");
}

std::string kfl_path_basename(std::string path)
{
    const size_t at = last_separator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string kfl_path_stem(std::string path)
{
    const std::string base = kfl_path_basename(path);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string kfl_path_extension(std::string path)
{
    const std::string base = kfl_path_basename(path);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? std::string() : base.substr(dot + 1);
}

std::string kfl_path_directory(std::string path)
{
    const size_t at = last_separator(path);
    if (at == std::string::npos)
        return std::string();
    /* The root keeps its "/", so that a name composed from it stays absolute. */
    if (at == 0 && path[0] == '/')
        return "/";
    return path.substr(0, at);
}
