/*
 * calmor_refused_allocation_run.cpp -- test helper program: runs calmor as its main does
 * (calmor_process_main) in a process of its own, where one allocation of the run throws
 * std::bad_alloc as a refused one does: the one that comes a given number of allocations
 * after a temporary file whose path holds a given text is created (the safe writer's
 * create hook, kfl_file_replace.h).  The global operator new and delete of this program
 * count, and take their memory from malloc.
 *
 *   calmor_refused_allocation_run TEXT ALLOWED CALMOR-ARGUMENTS...
 *
 * ALLOWED allocations go on after the creation; the next one is refused, later ones go
 * on again.  Exits with calmor's code, nothing added to its output; 2 on bad arguments.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "calmor_entry.h"
#include "kfl_file_replace.h"

namespace {

/* Allocations still let through once armed; refused at the one that finds 0. */
std::atomic<bool> g_armed(false);
std::atomic<long> g_allowed(0);
long g_allowed_after_create = 0;
const char *g_text = "";

void *allocate(std::size_t bytes)
{
    if (g_armed.load() && g_allowed.fetch_sub(1) == 0) {
        g_armed = false;
        throw std::bad_alloc();
    }
    void *p = std::malloc(bytes != 0 ? bytes : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void arm_on_create(const std::string &temp)
{
    if (temp.find(g_text) != std::string::npos) {
        g_allowed = g_allowed_after_create;
        g_armed = true;
    }
}

} // namespace

void *operator new(std::size_t bytes) { return allocate(bytes); }
void *operator new[](std::size_t bytes) { return allocate(bytes); }
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept
{
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t bytes, const std::nothrow_t &tag) noexcept
{
    return operator new(bytes, tag);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

int main(int argc, char **argv)
{
    if (argc < 3 || std::atol(argv[2]) < 0) {
        std::fprintf(stderr, "usage: %s TEXT ALLOWED CALMOR-ARGUMENTS...\n", argv[0]);
        return 2;
    }
    g_text = argv[1];
    g_allowed_after_create = std::atol(argv[2]);
    kfl_file_replace_set_create_hook(arm_on_create);
    std::vector<const char *> args{"calmor"};
    for (int k = 3; k < argc; k++)
        args.push_back(argv[k]);
    return calmor_process_main((int)args.size(), args.data());
}
