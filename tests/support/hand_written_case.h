/*
 * hand_written_case.h -- the bar written by hand from docs/case-files.md
 * (tests/data/calmor/hand_written_case: bar.kprb, bar.kmsh, bar.kres), copied into a
 * fresh directory for a run of the calmor program, and the arguments that name its three
 * files.
 */
#ifndef HAND_WRITTEN_CASE_H
#define HAND_WRITTEN_CASE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"

const std::vector<std::string> kHandWrittenRun = {"--kprb", "bar.kprb", "--kmsh", "bar.kmsh",
                                                  "--kres", "bar.kres"};

/* A fresh directory holding a copy of the case's three files. */
inline std::string hand_written_case_copy()
{
    const std::string from = std::string(KLS_SOURCE_DIR) + "/tests/data/calmor/hand_written_case/";
    const std::string dir = make_temp_dir();
    for (const char *f : {"bar.kprb", "bar.kmsh", "bar.kres"})
        EXPECT_TRUE(write_file_bytes(dir + "/" + f, read_file_bytes(from + f))) << f;
    return dir;
}

#endif
