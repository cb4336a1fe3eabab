/*
 * Expects the argument-free version query to return 10 under Windows 10.
 */
#include <gtest/gtest.h>

#include "system/windows_version.h"

TEST(WindowsVersion, Windows10PrefixReportsTen)
{
    EXPECT_EQ(10, GetWindowsMajorVersion());
}
