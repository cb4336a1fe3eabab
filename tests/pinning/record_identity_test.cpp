#include <gtest/gtest.h>

#include "app/app_state.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/window_tree.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

// A pinned window that died and whose handle value came back for another
// program's window: release and exit drop the entry without touching the
// window. Wine does not hand a freed handle value out again soon, so the
// table here holds an entry whose owner is not the window's.
namespace {

class ReusedHandle : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder_.path());
        // Hidden: re-parenting a visible window of another process waits under Wine.
        window_ = foreign_.Create(L"よその窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
        ASSERT_NE(nullptr, window_);
        SetParent(window_, desktop_.window());
        before_ = {GetWindowLongW(window_, GWL_STYLE), GetWindowLongW(window_, GWL_EXSTYLE)};
    }

    // The entry the dead window left: its program, and styles that are not
    // this window's.
    void InsertEntryOf(DWORD processId, DWORD threadId)
    {
        RegisteredWindow entry = {};
        entry.handle = window_;
        entry.savedExStyle = WS_EX_TOOLWINDOW;
        entry.savedStyle = WS_POPUP | WS_VISIBLE;
        entry.processId = processId;
        entry.threadId = threadId;
        entry.placement.length = sizeof(WINDOWPLACEMENT);
        entry.placement.rcNormalPosition = RECT{5, 5, 50, 50};
        ASSERT_EQ(1, InsertRegisteredWindow(entry));
    }

    bool Untouched()
    {
        return RealParent(window_) == desktop_.window() && GetWindowLongW(window_, GWL_STYLE) == before_.first &&
               GetWindowLongW(window_, GWL_EXSTYLE) == before_.second;
    }

    DWORD ForeignThread() { return GetWindowThreadProcessId(window_, nullptr); }

    ScratchFolder folder_;
    FakeDesktopHost desktop_{L"Progman", true};
    ForeignWindowHost foreign_;
    HWND window_ = nullptr;
    std::pair<LONG, LONG> before_;
};

}  // namespace

TEST_F(ReusedHandle, ReleaseAllDropsAnEntryOfAnotherProcessWithoutTouchingTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(InsertEntryOf(GetCurrentProcessId(), GetCurrentThreadId()));
    UnregisterAll();
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_TRUE(Untouched());
}

TEST_F(ReusedHandle, TheReleaseOfOneDropsAnEntryOfAnotherThreadOfTheSameProcess)
{
    ASSERT_NO_FATAL_FAILURE(InsertEntryOf(foreign_.processId(), ForeignThread() + 1));
    UnregisterWindow(window_);
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_TRUE(Untouched());
}

TEST_F(ReusedHandle, TheEndOfTheSessionDropsItToo)
{
    ASSERT_NO_FATAL_FAILURE(InsertEntryOf(foreign_.processId() + 4, 0));
    GiveBackAllForSessionEnd();
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_TRUE(Untouched());
}

TEST_F(ReusedHandle, AnEntryOfTheWindowsOwnThreadIsGivenBack)
{
    ASSERT_NO_FATAL_FAILURE(InsertEntryOf(foreign_.processId(), ForeignThread()));
    UnregisterAll();
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_EQ(GetDesktopWindow(), RealParent(window_));
    EXPECT_EQ(WS_EX_TOOLWINDOW, GetWindowLongW(window_, GWL_EXSTYLE) & ~WS_EX_LAYERED & WS_EX_TOOLWINDOW);
}
