#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "pinning/pinned_record.h"
#include "pinning/pinning_notices.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"
#include "support/window_tree.h"

// A command that changes many windows rewrites the record once or twice,
// not once a window. Every rewrite asked for is counted while the record is
// held open without sharing, so none of them can land.
namespace {

class RecordRewrites : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder_.path());
        FindPinnedRecordPath();
        windows_ = CreateSortedWindows(20);
    }
    void TearDown() override
    {
        Release();
        UnregisterAll();
        for (HWND window : windows_) {
            DestroyWindow(window);
        }
    }

    void Hold()
    {
        ASSERT_TRUE(WriteFileBytes(PinnedRecordPath(), std::string("held")));
        held_ = CreateFileW(PinnedRecordPath(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held_);
        g_pinnedRecordRewrites = 0;
    }
    void Release()
    {
        if (held_ != INVALID_HANDLE_VALUE) {
            CloseHandle(held_);
            held_ = INVALID_HANDLE_VALUE;
        }
    }

    ScratchFolder folder_;
    FakeDesktopHost desktop_{L"WorkerW", true};
    std::vector<HWND> windows_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

bool Names(const std::string& record, HWND window)
{
    char handle[32];
    // The line break before and the space after pin down the whole field: a search for 1a2 doesn't
    // match a line for 1a20.
    snprintf(handle, sizeof handle, "\nW %llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return record.find(handle) != std::string::npos;
}

}  // namespace

TEST_F(RecordRewrites, APassThatPinsTwentyWindowsWritesTheRecordOnceBeforeAnyChanges)
{
    ASSERT_NO_FATAL_FAILURE(Hold());
    EXPECT_EQ(20, RegisterWindows(windows_.data(), static_cast<int>(windows_.size())));
    EXPECT_EQ(1, g_pinnedRecordRewrites);
    for (HWND window : windows_) {
        EXPECT_EQ(desktop_.window(), RealParent(window));
    }
}

TEST_F(RecordRewrites, ReleasingTwentyWindowsAtOnceWritesTheRecordOnce)
{
    ASSERT_EQ(20, RegisterWindows(windows_.data(), static_cast<int>(windows_.size())));
    ASSERT_NO_FATAL_FAILURE(Hold());
    UnregisterAll();
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_EQ(1, g_pinnedRecordRewrites);
}

TEST_F(RecordRewrites, TheOneRecordBeforeThePassNamesEveryWindowItPins)
{
    ASSERT_EQ(20, RegisterWindows(windows_.data(), static_cast<int>(windows_.size())));
    const std::string bytes = ReadFileBytes(PinnedRecordPath());
    const std::string record(bytes.begin(), bytes.end());
    for (HWND window : windows_) {
        EXPECT_TRUE(Names(record, window));
    }
}

TEST_F(RecordRewrites, EachPinByItselfStillWritesBeforeTheWindowChanges)
{
    ASSERT_NO_FATAL_FAILURE(Hold());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1, RegisterWindow(windows_[i]));
    }
    EXPECT_EQ(3, g_pinnedRecordRewrites);
}
