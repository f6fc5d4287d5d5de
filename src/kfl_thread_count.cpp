/*
 * kfl_thread_count.cpp -- the worker count from the environment, with the one refusal
 * of a value that is no count.
 */
#include "kfl_thread_count.h"

#include <cstdlib>

const char *const KFL_THREADS_VARIABLE = "CALMOR_THREADS";

bool kfl_thread_count_from_environment(int &count, std::string &text)
{
    const char *value = getenv(KFL_THREADS_VARIABLE);
    // An unset or empty variable is no refusal: the count falls back to the CPUs available.
    if (value == nullptr || value[0] == '\0') {
        count = kgl_thread_count_available();
        return true;
    }
    // On refusal count keeps its old value and text keeps the raw value, so the caller can quote
    // it.
    if (!kgl_thread_count_parse(value, count)) {
        text = value;
        return false;
    }
    return true;
}

int kfl_thread_count_parse(const std::string &value, std::string &fault)
{
    int count = 0;
    // A value that parses clears fault, so a fault left from an earlier call never survives a
    // success.
    if (kgl_thread_count_parse(value.c_str(), count)) {
        fault.clear();
        return count;
    }
    fault = std::string("the environment variable ") + KFL_THREADS_VARIABLE + " is \"" + value +
            "\"; allowed are the whole numbers " + std::to_string(KGL_THREADS_MIN) + " to " +
            std::to_string(KFL_THREAD_COUNT_MAX) + "\n";
    return 0;
}

int kfl_thread_count(std::string &fault)
{
    int count = 0;
    std::string text;
    if (kfl_thread_count_from_environment(count, text)) {
        fault.clear();
        return count;
    }
    // Reached only when the environment value was refused, so this parse fails again and yields 0
    // with the refusal line in fault.
    return kfl_thread_count_parse(text, fault);
}
