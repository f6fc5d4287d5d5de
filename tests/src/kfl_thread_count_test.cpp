/*
 * kfl_thread_count_test.cpp -- the thread count: CALMOR_THREADS values accepted and
 * refused, and the affinity mask when the variable is not set.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>

#include <string>

#include "kfl_thread_count.h"

// The parser accepts only whole numbers 1 to 1024, with blanks around them allowed. Zero,
// negatives, fractions, words, empty or blank text, and digits past int all return 0 with one
// fixed fault line.
TEST(KflThreadCount, EnvironmentValues)
{
    struct Case {
        const char *name;
        const char *value;
        int count; /* 0: refused */
    };
    static const Case kCases[] = {
        {"one", "1", 1},
        {"eight", "8", 8},
        {"blanks around", " 4 ", 4},
        {"the largest", "1024", 1024},
        {"above the largest", "1025", 0},
        {"zero", "0", 0},
        {"negative", "-2", 0},
        {"empty", "", 0},
        {"blanks only", "  ", 0},
        {"a word", "all", 0},
        {"a fraction", "2.5", 0},
        {"digits past any int", "99999999999999999999", 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        std::string fault;
        EXPECT_EQ(kfl_thread_count_parse(c.value, fault), c.count);
        /* the one refusal, which calmor prints after its name */
        EXPECT_EQ(fault, c.count > 0 ? std::string()
                                     : std::string("the environment variable CALMOR_THREADS is \"") +
                                           c.value + "\"; allowed are the whole numbers 1 to 1024\n");
    }
}

// With the variable unset, the count comes from the affinity mask of the calling thread; a set
// value wins, and an unusable one gives 0 and a fault that quotes it.
TEST(KflThreadCount, VariableOrAffinity)
{
    const char *saved = getenv("CALMOR_THREADS");
    // The value is copied because the pointer getenv returns may not survive the setenv and
    // unsetenv calls that follow.
    const std::string old = saved ? saved : "";
    std::string fault;
    unsetenv("CALMOR_THREADS");
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // A pid of 0 asks for the calling thread's mask; CPU_COUNT then counts the CPUs it may run on.
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    EXPECT_EQ(kfl_thread_count(fault), CPU_COUNT(&mask));
    EXPECT_EQ(fault, "");
    setenv("CALMOR_THREADS", "3", 1);
    EXPECT_EQ(kfl_thread_count(fault), 3);
    setenv("CALMOR_THREADS", "x", 1);
    EXPECT_EQ(kfl_thread_count(fault), 0);
    EXPECT_NE(fault.find("CALMOR_THREADS is \"x\""), std::string::npos);
    // The variable is put back as it was, so later tests see the same environment.
    if (saved)
        setenv("CALMOR_THREADS", old.c_str(), 1);
    else
        unsetenv("CALMOR_THREADS");
}

// This function reports refusal through its bool and hands back the raw text instead of a fault
// line.
TEST(KflThreadCount, CountFromEnvironment)
{
    const char *saved = getenv(KFL_THREADS_VARIABLE);
    const std::string old = saved ? saved : "";
    struct Case { const char *name; const char *value; bool ok; int count; };
    static const Case kCases[] = {
        {"plain", "3", true, 3},           {"blanks around", " 2 ", true, 2},
        {"lowest", "1", true, 1},          {"highest", "1024", true, 1024},
        {"zero", "0", false, 0},           {"negative", "-2", false, 0},
        {"too many", "1025", false, 0},    {"word", "many", false, 0},
        {"trailing junk", "4x", false, 0}, {"fraction", "2.5", false, 0},
        {"huge", "99999999999999999999", false, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        setenv(KFL_THREADS_VARIABLE, c.value, 1);
        // No accepted value is negative, so -7 still being there proves a refusal leaves count
        // untouched.
        int count = -7;
        std::string text;
        EXPECT_EQ(kfl_thread_count_from_environment(count, text), c.ok);
        if (c.ok) {
            EXPECT_EQ(count, c.count);
        } else {
            EXPECT_EQ(count, -7);
            EXPECT_EQ(text, c.value);
        }
    }
    // Unset, the call succeeds with the pool's available count, which is at least 1.
    unsetenv(KFL_THREADS_VARIABLE);
    int count = 0;
    std::string text;
    EXPECT_TRUE(kfl_thread_count_from_environment(count, text));
    EXPECT_EQ(count, kgl_thread_count_available());
    EXPECT_GE(count, 1);
    // If the variable was not set before, the unsetenv above already restored that state.
    if (saved)
        setenv(KFL_THREADS_VARIABLE, old.c_str(), 1);
}
