/*
 * ostrel_pixmaps.cpp -- the pixmap search list.
 */
#include "ostrel_pixmaps.h"

#include <vector>

#include <sys/stat.h>

static std::vector<std::string> &directories()
{
    // A function-local static, built on first use, so the list exists whenever any caller first
    // reaches it.
    static std::vector<std::string> list;
    return list;
}

void ostrel_add_pixmap_directory(const std::string &dir)
{
    // An empty name is stored as "/", so no stored entry is empty and dir.back() below is valid.
    directories().push_back(dir.empty() ? "/" : dir);
}

std::string ostrel_find_pixmap_file(const std::string &name)
{
    if (name.empty())
        return "";
    for (const std::string &dir : directories()) {
        // Exactly one slash is put between the directory and the name.
        const std::string path = dir.back() == '/' ? dir + name : dir + "/" + name;
        struct stat info;
        // Only regular files match; missing paths and directories are skipped, and the first match
        // wins.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return path;
    }
    return "";
}
