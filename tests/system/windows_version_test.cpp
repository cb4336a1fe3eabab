/*
 * Checks banner parsing against a table of strings, then the argument-free query against the
 * environment the test runs in.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "system/windows_version.h"

struct BannerCase {
    const wchar_t* banner;
    int expected;
};

class WindowsVersionBanners : public testing::TestWithParam<BannerCase> {};

TEST_P(WindowsVersionBanners, FirstRunOfDigitsIsTheVersion)
{
    // The banner is streamed so that a failure shows its input.
    EXPECT_EQ(GetParam().expected, ParseWindowsMajorVersion(GetParam().banner)) << Utf8(GetParam().banner);
}

// The first number wins even outside the brackets, so "Windows 11 [Version 10.0.22631]" gives 11.
// No digits, or twenty nines, too large even for 64 bits, give -1.
INSTANTIATE_TEST_SUITE_P(
    Banners, WindowsVersionBanners,
    testing::Values(BannerCase{L"\r\nMicrosoft Windows [Version 10.0.19045.3803]\r\n", 10},
                    BannerCase{L"\r\nMicrosoft Windows [Version 6.1.7601]\r\n", 6},
                    BannerCase{L"\r\nMicrosoft Windows 11 [Version 10.0.22631]\r\n", 11},
                    BannerCase{L"Build 2024: Windows [Version 10.0]", 2024},
                    BannerCase{L"", -1},
                    BannerCase{L"'ver.exe' is not recognized as an internal or external command", -1},
                    BannerCase{L"Version 99999999999999999999", -1}));

TEST(WindowsVersion, DefaultPrefixReportsWindows7)
{
    // Windows 7 is version 6.1, hence 6 and not 7.
    EXPECT_EQ(6, GetWindowsMajorVersion());
}
