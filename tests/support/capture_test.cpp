/* capture_test.cpp -- the capture helper sees C stdio, C++ streams and raw writes in order. */
#include "capture.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(TestSupport, CapturesBothStreamsAtDescriptorLevel)
{
    OutputCapture cap;
    printf("a");
    std::cout << "b";
    fflush(stdout);
    (void)!write(1, "c", 1);
    fprintf(stderr, "x");
    std::cerr << "y";
    cap.stop();
    EXPECT_EQ(cap.out(), "abc");
    EXPECT_EQ(cap.err(), "xy");
}

TEST(TestSupport, MasksDigitRuns)
{
    EXPECT_EQ(mask_digits("t=123 ms at 0x7ff0"), "t=# ms at #x#ff#");
}
