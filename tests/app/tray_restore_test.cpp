/*
 * Drives the restoring of the tray icon and the closed-windows balloon with g_notifyIcon pointed
 * at a recorder, so the real notification area is left alone. Each call is copied into g_calls,
 * and g_failuresLeft scripts how many adds and modifies fail, which decides whether
 * RestoreTrayIcon finishes at once or leaves the rest to a timer on the fixture's window. Tests of
 * the slow path pump messages with WaitUntil until g_app.TrayRestoreStarted is zero again. The
 * balloon's wording is also checked by itself, without an icon.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/tray_icon.h"
#include "pinning/desktop_restart.h"
#include "support/dialog_watcher.h"
#include "support/test_support.h"

// Putting the icon back after "TaskbarCreated", and the balloon that tells
// of windows closed with the desktop, against a recording notification area.
namespace {

struct NotifyCall {
    DWORD message;
    NOTIFYICONDATAW data;
};

std::vector<NotifyCall> g_calls;
int g_failuresLeft = 0;  // adds and modifies that fail before they work; -1: all fail

// Deletes and balloon modifies succeed without using up a failure, so the scripted count is spent
// on adds and plain modifies alone. With g_failuresLeft at 1, an add returns FALSE and lowers it
// to 0, and the modify after it returns TRUE.
BOOL WINAPI RecordingNotifyIcon(DWORD message, PNOTIFYICONDATAW data)
{
    // The structure is stored by value, so its text can still be checked after the caller's own
    // copy is gone.
    g_calls.push_back({message, *data});
    if (message == NIM_DELETE || (message == NIM_MODIFY && (data->uFlags & NIF_INFO) != 0)) {
        return TRUE;
    }
    if (g_failuresLeft == 0) {
        return TRUE;
    }
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
    }
    return FALSE;
}

std::vector<DWORD> Messages()
{
    std::vector<DWORD> messages;
    for (const NotifyCall& call : g_calls) {
        messages.push_back(call.message);
    }
    return messages;
}

// Points into g_calls, so the result is valid only until the next recorded call, which may move
// the vector's storage.
const NotifyCall* BalloonCall()
{
    for (const NotifyCall& call : g_calls) {
        if (call.message == NIM_MODIFY && (call.data.uFlags & NIF_INFO) != 0) {
            return &call;
        }
    }
    return nullptr;
}

// The count is independent of the titles given, so a case can claim more closed windows than it
// names. Titles past kClosedTitlesShown are left out, and a title too long for its slot is cut.
ClosedWithDesktop Closed(int count, std::vector<std::wstring> titles)
{
    ClosedWithDesktop closed = {};
    closed.count = count;
    for (size_t i = 0; i < titles.size() && i < static_cast<size_t>(kClosedTitlesShown); ++i) {
        wcsncpy_s(closed.titles[i], kWindowTextCapacity, titles[i].c_str(), _TRUNCATE);
    }
    return closed;
}

class TrayRestore : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_failuresLeft = 0;
        g_notifyIcon = RecordingNotifyIcon;
        window_ = CreateWindowExW(0, L"STATIC", L"Lowpane", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
    }
    void TearDown() override
    {
        // A test that ends early can leave the retry timer running; it must not fire into the next
        // test.
        KillTimer(window_, kTrayRestoreTimer);
        DestroyWindow(window_);
        g_notifyIcon = Shell_NotifyIconW;
    }

    HWND window_ = nullptr;
};

const std::wstring kHead = L"エクスプローラーの再起動で、固定していたウィンドウ ";
const std::wstring kTail = L" 個がデスクトップと一緒に閉じられました。";

}  // namespace

TEST(ClosedWithDesktopText, SaysHowManyAndNamesTheFirstFew)
{
    const std::wstring long127(127, L'長');
    struct Case {
        ClosedWithDesktop closed;
        std::wstring expected;
    };
    // The lines under the heading follow from both numbers: 5 closed with 3 titles names three and
    // adds a line for the other 2. A title of 127 characters is cut to 40, and percent signs must
    // come out as typed, so a title must not be used as a format.
    const Case cases[] = {
        {Closed(0, {}), L""},
        {Closed(1, {L"メモ帳"}), kHead + L"1" + kTail + L"\n・メモ帳"},
        {Closed(2, {L"", L"100% \"%s\" %d"}), kHead + L"2" + kTail + L"\n・（タイトルなし）\n・100% \"%s\" %d"},
        {Closed(5, {L"一", L"二", L"三"}), kHead + L"5" + kTail + L"\n・一\n・二\n・三\nほか 2 個"},
        {Closed(4, {long127, long127, long127}),
         kHead + L"4" + kTail + L"\n・" + std::wstring(40, L'長') + L"\n・" + std::wstring(40, L'長') + L"\n・" +
             std::wstring(40, L'長') + L"\nほか 1 個"},
    };
    for (const Case& c : cases) {
        wchar_t text[256];
        FormatClosedWithDesktop(c.closed, text, 256);
        EXPECT_EQ(Utf8(c.expected), Utf8(text));
    }
}

TEST_F(TrayRestore, AnIconThatIsStillThereIsKeptAsItIs)
{
    g_failuresLeft = 1;  // the add: the icon exists
    RestoreTrayIcon(window_);
    EXPECT_EQ((std::vector<DWORD>{NIM_ADD, NIM_MODIFY}), Messages());
    EXPECT_EQ(0u, g_app.TrayRestoreStarted);
}

TEST_F(TrayRestore, AddingIsTriedAgainUntilItWorksAndTheBalloonWaitsForTheIcon)
{
    DialogWatcher watcher;
    // Add, modify and add use up three of the five and the delete costs nothing, so two failures
    // are left for the timer's tries.
    g_failuresLeft = 5;  // the first round (add, modify, add) and two more tries fail
    RestoreTrayIcon(window_);
    EXPECT_EQ((std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD}), Messages());
    EXPECT_NE(0u, g_app.TrayRestoreStarted) << "not given up at once";
    TellClosedWithDesktop(Closed(1, {L"メモ帳"}));
    EXPECT_EQ(nullptr, BalloonCall()) << "no icon yet to show it";

    ASSERT_TRUE(WaitUntil([] { return g_app.TrayRestoreStarted == 0; }, 20000));
    // The balloon is the last call, so the add that brought the icon back stands just before it.
    EXPECT_EQ(NIM_ADD, g_calls[g_calls.size() - 2].message) << "the add that worked";
    const NotifyCall* balloon = BalloonCall();
    ASSERT_NE(nullptr, balloon);
    EXPECT_EQ(Utf8(kHead + L"1" + kTail + L"\n・メモ帳"), Utf8(balloon->data.szInfo));
    EXPECT_EQ(Utf8(L"固定していたウィンドウが閉じられました"), Utf8(balloon->data.szInfoTitle));
    EXPECT_EQ(window_, balloon->data.hWnd);
    EXPECT_EQ(1u, balloon->data.uID);
    EXPECT_TRUE(watcher.seen().empty());
}

TEST_F(TrayRestore, WhenItNeverWorksTheFailureBoxComesAndTheWindowIsClosed)
{
    DialogWatcher watcher;
    // A negative count is never lowered, so adds go on failing until the program gives up.
    g_failuresLeft = -1;
    RestoreTrayIcon(window_);
    ASSERT_TRUE(WaitUntil([&] { return !watcher.seen().empty(); }, 30000));
    const std::vector<SeenDialog> seen = watcher.seen();
    EXPECT_EQ(L"Lowpane", seen[0].caption);
    EXPECT_EQ(Utf8(L"トレイアイコンの復旧に失敗しました"), Utf8(seen[0].text));
    EXPECT_TRUE(WaitUntil([] { return g_app.TrayRestoreStarted == 0; }, 5000));
    // WM_CLOSE was posted: the STATIC window's default handling destroys it.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window_); }, 5000));
}

TEST(ClosedWithDesktopText, NothingClosedShowsNoBalloon)
{
    g_calls.clear();
    // This test has no fixture, so it sets the recorder and puts the real function back itself.
    g_notifyIcon = RecordingNotifyIcon;
    TellClosedWithDesktop(Closed(0, {}));
    g_notifyIcon = Shell_NotifyIconW;
    EXPECT_TRUE(g_calls.empty());
}
