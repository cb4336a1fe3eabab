#include <gtest/gtest.h>

#include <string>

#include "support/scenario_test.h"
#include "support/standins.h"

// On Windows 10 with the virtual-desktop option on: a window a start takes
// back from the record gets its companion again, as a pinned one does.
namespace {

// Decimal, not hexadecimal: a handle of 0x1A2B gives "6699".
std::wstring HandleText(HWND window)
{
    return std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

int CompanionsOf(const std::wstring& companion, HWND window)
{
    int count = 0;
    for (const CompanionRecord& record : CompanionRecords(companion)) {
        // The handle is the second argument; the size check comes first so that a shorter record
        // is skipped, not read past its end.
        if (record.arguments.size() >= 2 && record.arguments[1] == HandleText(window)) {
            ++count;
        }
    }
    return count;
}

class TakeBackWithCompanions : public ScenarioTest {};

}  // namespace

TEST_F(TakeBackWithCompanions, AWindowTakenBackAfterAKillGetsItsCompanionAgain)
{
    HWND window = host.Create(L"仮想デスクトップで固定した窓");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(),
                               std::string("[OTHERS]\r\nDOTNET_NOTIFICATION=0\r\n[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n")));
    const std::wstring companion = InstallCompanion(program.folder());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(Pin(window));
    ASSERT_TRUE(WaitForCompanionCount(companion, 1));
    ASSERT_TRUE(program.Kill());
    EndAllCompanions();
    ASSERT_EQ(1, CompanionsOf(companion, window));

    ASSERT_TRUE(program.Start());
    EXPECT_TRUE(WaitForCompanionCount(companion, 2));
    EXPECT_EQ(2, CompanionsOf(companion, window));
    EXPECT_TRUE(Pinned(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
    EndAllCompanions();
}
