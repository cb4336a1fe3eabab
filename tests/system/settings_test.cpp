#include <gtest/gtest.h>

#include "app/app_state.h"
#include "support/test_support.h"
#include "system/settings.h"

TEST(Settings, DefaultsWithoutFile)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    g_app.Settings = AppSettings{7, 7, 7, 7, 7};
    ReadSettings();
    EXPECT_EQ(0, g_app.Settings.NO_TITLE);
}
