/*
 * ostrel_home_test.cpp -- every test of this program runs with HOME set to a fresh
 * temporary directory and without HOMEDRIVE, HOMEPATH and ORVIX_DIR, and the process-wide
 * property set takes its paths from there, so no test writes into the real home.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "ostrel_process.h"
#include "ostrel_properties.h"

namespace {

std::string temp_home;

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        temp_home = make_temp_dir();
        unsetenv("HOMEDRIVE");
        unsetenv("HOMEPATH");
        unsetenv("ORVIX_DIR");
        setenv("HOME", temp_home.c_str(), 1);
        ostrel_properties_set_defaults(ostrel_properties());
    }
};

::testing::Environment *const temporary_home =
    ::testing::AddGlobalTestEnvironment(new TemporaryHome);

} /* namespace */

TEST(OstrelHome, PropertyPathsLieInTheTemporaryHome)
{
    const OSTREL_Properties &p = ostrel_properties();
    EXPECT_FALSE(temp_home.empty());
    EXPECT_EQ(p.home_dir, temp_home);
    EXPECT_EQ(p.file_path, temp_home + "/.orvix/ostrel.kprp");
}
