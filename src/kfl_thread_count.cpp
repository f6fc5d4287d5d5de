/*
 * kfl_thread_count.cpp -- the thread count from the environment or the affinity mask.
 */
#include "kfl_thread_count.h"

#include <sched.h>

#include <cstdlib>

int kfl_thread_count_parse(const std::string &value, std::string &fault)
{
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t");
    long long count = 0;
    bool ok = first != std::string::npos;
    for (size_t k = first; ok && k <= last; k++) {
        ok = value[k] >= '0' && value[k] <= '9';
        count = count * 10 + (value[k] - '0');
        ok = ok && count <= KFL_THREAD_COUNT_MAX;
    }
    if (ok && count >= 1) {
        fault.clear();
        return (int)count;
    }
    fault = "ERROR: KFL: CALMOR_THREADS \"" + value + "\" is not a whole number in 1 .. " +
            std::to_string(KFL_THREAD_COUNT_MAX) + " !!!\n";
    return 0;
}

int kfl_thread_count(std::string &fault)
{
    fault.clear();
    const char *value = std::getenv("CALMOR_THREADS");
    if (value)
        return kfl_thread_count_parse(value, fault);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 1;
    const int count = CPU_COUNT(&mask);
    return count > 0 ? count : 1;
}
