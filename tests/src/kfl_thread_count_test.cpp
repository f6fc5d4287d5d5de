/*
 * kfl_thread_count_test.cpp -- the thread count: CALMOR_THREADS values accepted and
 * refused, and the affinity mask when the variable is not set.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>

#include <string>

#include "kfl_thread_count.h"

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
        EXPECT_EQ(fault, c.count > 0 ? std::string()
                                     : std::string("ERROR: KFL: CALMOR_THREADS \"") + c.value +
                                           "\" is not a whole number in 1 .. 1024 !!!\n");
    }
}

TEST(KflThreadCount, VariableOrAffinity)
{
    const char *saved = getenv("CALMOR_THREADS");
    const std::string old = saved ? saved : "";
    std::string fault;
    unsetenv("CALMOR_THREADS");
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    EXPECT_EQ(kfl_thread_count(fault), CPU_COUNT(&mask));
    EXPECT_EQ(fault, "");
    setenv("CALMOR_THREADS", "3", 1);
    EXPECT_EQ(kfl_thread_count(fault), 3);
    setenv("CALMOR_THREADS", "x", 1);
    EXPECT_EQ(kfl_thread_count(fault), 0);
    EXPECT_NE(fault.find("CALMOR_THREADS \"x\""), std::string::npos);
    if (saved)
        setenv("CALMOR_THREADS", old.c_str(), 1);
    else
        unsetenv("CALMOR_THREADS");
}
