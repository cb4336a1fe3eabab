/*
 * Plays a restart of the shell from the pins to the balloon: a helper process owns the old desktop
 * and is killed, then TakeStockAfterDesktopRestart sorts the table into windows that are gone and
 * windows that live on. Its result goes to TellClosedWithDesktop, which words the balloon. The
 * pinned windows belong to a second helper that keeps running, so they die through their parent
 * and not with their own process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/tray_icon.h"
#include "pinning/desktop_restart.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

// The shell's process ends and takes the pinned windows under its desktop
// with it; what the table and the balloon make of it. Windows are hidden
// (re-parenting a visible one waits two seconds under Wine).
namespace {

NOTIFYICONDATAW g_balloon;
int g_balloons = 0;

BOOL WINAPI RecordBalloon(DWORD message, PNOTIFYICONDATAW data)
{
    if (message == NIM_MODIFY && (data->uFlags & NIF_INFO) != 0) {
        g_balloon = *data;
        ++g_balloons;
    }
    return TRUE;
}

// Fills the table directly, because RegisterWindow accepts only the shell's own host and the old
// desktop belongs to a helper. A failed ASSERT only leaves this function, hence the
// ASSERT_NO_FATAL_FAILURE around its calls.
void PinByHand(HWND window, DWORD processId, HWND desktop)
{
    RegisteredWindow entry = {};
    entry.handle = window;
    entry.savedExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    entry.savedStyle = GetWindowLongW(window, GWL_STYLE);
    entry.processId = processId;
    entry.placement.length = sizeof(WINDOWPLACEMENT);
    ASSERT_EQ(1, InsertRegisteredWindow(entry));
    SetParent(window, desktop);
    // Written while the window lives; once it is gone, its title can no longer be asked of it.
    WritePinnedRecord();
}

}  // namespace

TEST(DesktopRestart, GoneWindowsAreDroppedAndNamedSurvivorsArePinnedToTheNewDesktop)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    FindPinnedRecordPath();
    auto shell = std::make_unique<ForeignWindowHost>();
    HWND oldDesktop = shell->CreateDesktop(L"Progman");
    ASSERT_NE(nullptr, oldDesktop);
    ForeignWindowHost apps;
    // Four titles are one more than the balloon lists, and the empty one covers a window without a
    // title.
    const std::vector<std::wstring> titles = {L"メモ帳 - 下書き", L"表計算", L"", L"四つ目"};
    std::vector<HWND> doomed;
    for (const std::wstring& title : titles) {
        HWND window = apps.Create(title, L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
        ASSERT_NE(nullptr, window);
        ASSERT_NO_FATAL_FAILURE(PinByHand(window, apps.processId(), oldDesktop));
        doomed.push_back(window);
    }
    // Pinned, then taken off the desktop by its program before the shell ended.
    HWND survivor = apps.Create(L"生き残る窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
    ASSERT_NO_FATAL_FAILURE(PinByHand(survivor, apps.processId(), oldDesktop));
    // No longer a child of the old desktop, so it outlives it.
    SetParent(survivor, nullptr);

    shell->Kill();
    // The windows need not be gone the moment the process is killed, so the test waits before
    // taking stock.
    ASSERT_TRUE(WaitUntil([&] { return std::none_of(doomed.begin(), doomed.end(), IsWindow); }, 10000));
    FakeDesktopHost newDesktop(L"Progman", true);
    const ClosedWithDesktop closed = TakeStockAfterDesktopRestart();

    EXPECT_EQ(4, closed.count);
    // The first three in table (handle) order, with the titles they had.
    std::vector<std::pair<HWND, std::wstring>> byHandle;
    for (size_t i = 0; i < doomed.size(); ++i) {
        byHandle.push_back({doomed[i], titles[i]});
    }
    // Handles need not rise in the order of creation, so the expected titles are sorted as the
    // table is.
    std::sort(byHandle.begin(), byHandle.end());
    for (int i = 0; i < kClosedTitlesShown; ++i) {
        EXPECT_EQ(Utf8(byHandle[i].second), Utf8(closed.titles[i]));
    }
    ASSERT_EQ(1, RegisteredWindows().count);
    EXPECT_EQ(survivor, RegisteredWindows().entries[0].handle);
    EXPECT_EQ(newDesktop.window(), RealParent(survivor));

    g_notifyIcon = RecordBalloon;
    TellClosedWithDesktop(closed);
    g_notifyIcon = Shell_NotifyIconW;
    ASSERT_EQ(1, g_balloons);
    const std::wstring text = g_balloon.szInfo;
    EXPECT_EQ(0u, text.find(L"エクスプローラーの再起動で、固定していたウィンドウ 4 個が")) << Utf8(text);
    EXPECT_NE(std::wstring::npos, text.find(L"\n・" + byHandle[0].second));
    // 4 windows gone less the 3 listed leaves 1.
    EXPECT_NE(std::wstring::npos, text.find(L"\nほか 1 個"));

    // The new desktop is destroyed before the helper that owns this window, and would take a child
    // with it.
    SetParent(survivor, nullptr);
}
