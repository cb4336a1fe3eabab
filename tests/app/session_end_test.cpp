#include <gtest/gtest.h>

#include "app/session_end.h"

TEST(SessionEnd, LowpaneAsksToBeToldAtTheTopOfTheApplicationsRange)
{
    DWORD level = 0;
    DWORD flags = 0;
    AskToBeToldFirstAtSessionEnd();
    ASSERT_TRUE(GetProcessShutdownParameters(&level, &flags));
    // Applications have 0x100-0x3FF; higher levels are asked first.
    EXPECT_EQ(0x3FFu, level);
    EXPECT_EQ(0u, flags);
}
