/*
 * kfl_thread_count.cpp -- the thread count of the worker pool, with this layer's refusal.
 */
#include "kfl_thread_count.h"

int kfl_thread_count_parse(const std::string &value, std::string &fault)
{
    int count = 0;
    if (kgl_thread_count_parse(value.c_str(), count)) {
        fault.clear();
        return count;
    }
    fault = "ERROR: KFL: CALMOR_THREADS \"" + value + "\" is not a whole number in 1 .. " +
            std::to_string(KFL_THREAD_COUNT_MAX) + " !!!\n";
    return 0;
}

int kfl_thread_count(std::string &fault)
{
    int count = 0;
    std::string text;
    if (kgl_thread_count_from_environment(count, text)) {
        fault.clear();
        return count;
    }
    return kfl_thread_count_parse(text, fault);
}
