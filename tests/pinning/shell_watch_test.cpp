#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/tray_icon.h"
#include "keywords/apply_keywords.h"
#include "keywords/keyword_files.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "pinning/shell_watch.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

// A shell that keeps restarting, in-process: the real main window of this
// process watches a stand-in shell of another process, windows of a third
// are pinned, and the balloon is read where the program hands it to the
// notification area.
namespace {

class ShellCrashLoop : public testing::Test {
protected:
    void SetUp() override
    {
        StartRecordingBalloons();
        UseProgramFolder(folder_.path());
        FindPinnedRecordPath();
    }
    void TearDown() override
    {
        if (main_) {
            DestroyWindow(main_);
            MSG quit;
            PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
        StopRecordingBalloons();
    }

    // A shell of a new process; the old one must be gone.
    HWND NewShell()
    {
        shell_.reset(new ForeignWindowHost);
        return shell_->CreateDesktop(L"Progman");
    }

    ScratchFolder folder_;
    std::unique_ptr<ForeignWindowHost> shell_;
    HWND main_ = nullptr;
};

bool AllTopLevel(const std::vector<HWND>& windows)
{
    for (HWND window : windows) {
        if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
            return false;
        }
    }
    return true;
}

bool AllUnder(const std::vector<HWND>& windows, HWND host)
{
    for (HWND window : windows) {
        if (GetAncestor(window, GA_PARENT) != host) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST_F(ShellCrashLoop, ThreeRestartsWithinAMinuteGiveEveryWindowBackTellOnceAndHoldKeywordPinsUntilCalm)
{
    // The minute of calm, shortened; the three restarts within a minute are not.
    g_shellCalmTime = 4000;
    wchar_t keywords[kPathCapacity];
    KeywordFilePath(KeywordKind::Plain, keywords, kPathCapacity);
    ASSERT_TRUE(WriteFileBytes(keywords, Utf16LeBytes(L"再起動を待つ窓\r\n")));
    HWND desktop = NewShell();
    ASSERT_NE(nullptr, desktop);
    ForeignWindowHost apps;
    const std::vector<HWND> windows = {
        apps.Create(L"再起動を待つ窓 一", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 120, 100),
        apps.Create(L"再起動を待つ窓 二", L"LowpaneForeignWindow", kForeignDefaultStyle, WS_EX_TOOLWINDOW, 500, 260),
    };
    std::vector<LONG> ownStyles, ownExStyles;
    for (HWND window : windows) {
        ASSERT_NE(nullptr, window);
        ownStyles.push_back(GetWindowLongW(window, GWL_STYLE));
        ownExStyles.push_back(GetWindowLongW(window, GWL_EXSTYLE));
    }
    main_ = CreateInProcessMainWindow();
    ASSERT_NE(nullptr, main_);
    PumpMessagesFor(300);
    ApplyKeywords(false);
    ASSERT_EQ(2, PinnedWindowCount());
    ASSERT_TRUE(WaitUntil([&] { return AllUnder(windows, desktop); }, 3000));

    for (int restart = 1; restart <= kShellRestartsInLoop; ++restart) {
        SCOPED_TRACE(restart);
        PumpMessagesFor(600);
        shell_->Behave(desktop, "hang-now", 3000);
        ASSERT_TRUE(WaitUntil([&] { return AllTopLevel(windows); }, 2800));
        shell_->Kill();
        desktop = NewShell();
        ASSERT_NE(nullptr, desktop);
        if (restart < kShellRestartsInLoop) {
            ASSERT_TRUE(WaitUntil([&] { return AllUnder(windows, desktop); }, 3000));
            EXPECT_TRUE(g_balloonTexts.empty());
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return PinnedWindowCount() == 0 && !g_balloonTexts.empty(); }, 5000));
    for (size_t i = 0; i < windows.size(); ++i) {
        EXPECT_TRUE(AllTopLevel({windows[i]}));
        EXPECT_EQ(ownStyles[i], GetWindowLongW(windows[i], GWL_STYLE));
        EXPECT_EQ(ownExStyles[i], GetWindowLongW(windows[i], GWL_EXSTYLE));
    }
    EXPECT_FALSE(FileExists(PinnedRecordPath()));
    ASSERT_EQ(1u, g_balloonTexts.size());
    EXPECT_EQ(Utf8(L"エクスプローラーが繰り返し再起動しているため、固定していた 2 個のウィンドウを元に戻しました。"),
              Utf8(g_balloonTexts[0]));
    EXPECT_EQ(L"Lowpane", g_balloonTitles[0]);

    // Within the calm, a keyword pass pins nothing; once the shell has kept
    // its process that long, it pins again.
    const DWORD calmFrom = GetTickCount();
    ApplyKeywords(false);
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_TRUE(AllTopLevel(windows));
    PumpMessagesFor(g_shellCalmTime - (GetTickCount() - calmFrom) + 600);
    ApplyKeywords(false);
    EXPECT_EQ(2, PinnedWindowCount());
    EXPECT_TRUE(WaitUntil([&] { return AllUnder(windows, desktop); }, 3000));
    EXPECT_EQ(1u, g_balloonTexts.size()) << "told once";
}
