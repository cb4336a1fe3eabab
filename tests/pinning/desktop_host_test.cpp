#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "app/pin_notices.h"
#include "app/tray_icon.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_follow.h"
#include "pinning/desktop_restart.h"
#include "pinning/desktop_wait.h"
#include "pinning/integrity.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/window_tree.h"
#include "support/dialog_watcher.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

// Exported by user32, not declared by mingw's headers.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

// Only the shell's desktop host takes windows, pins wait for it, follow it
// and are checked. The stand-in shell is a FakeDesktopHost of this process:
// the first one made becomes the session's shell window.
namespace {

std::wstring g_balloonText;
std::wstring g_balloonTitle;
int g_balloons = 0;

// Has the signature of Shell_NotifyIconW so that it can take its place in g_notifyIcon. Only a
// NIM_MODIFY that carries NIF_INFO is counted; adding the icon or changing its tip leaves the
// count alone. TRUE tells the caller that the balloon was shown.
BOOL WINAPI RecordBalloon(DWORD message, PNOTIFYICONDATAW data)
{
    if (message == NIM_MODIFY && (data->uFlags & NIF_INFO) != 0) {
        g_balloonText = data->szInfo;
        g_balloonTitle = data->szInfoTitle;
        ++g_balloons;
    }
    return TRUE;
}

// Tells what was not pinned with the balloons recorded.
class BalloonRecorder {
public:
    // Resets the count before redirecting the pointer, so expectations such as "1 balloon" count
    // from this object's start.
    BalloonRecorder()
    {
        g_balloonText.clear();
        g_balloonTitle.clear();
        g_balloons = 0;
        g_notifyIcon = RecordBalloon;
    }
    ~BalloonRecorder() { g_notifyIcon = Shell_NotifyIconW; }
    // A copy's destructor would bring back the real function while the first recorder still has to
    // catch balloons.
    BalloonRecorder(const BalloonRecorder&) = delete;
    BalloonRecorder& operator=(const BalloonRecorder&) = delete;
};


// Attaching a window sets this style and releasing it restores the old one, so the bit tells
// whether a release has touched the window.
bool IsLayered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// The record of the pinned windows in a scratch folder.
class ScratchRecord {
public:
    // The program folder is set before the record's path is worked out from it; the scratch folder
    // is a member and therefore exists before this body runs.
    ScratchRecord()
    {
        UseProgramFolder(folder_.path());
        FindPinnedRecordPath();
    }
    // Reads the file anew on each call. The handle is searched as a whole field, "W " before it
    // and a space after it, so 1a2 is not found in a line for 1a2b3c.
    bool Names(HWND window) const
    {
        const std::string bytes = ReadFileBytes(PinnedRecordPath());
        char handle[32];
        snprintf(handle, sizeof handle, "W %llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
        return std::string(bytes.begin(), bytes.end()).find(handle) != std::string::npos;
    }

private:
    ScratchFolder folder_;
};

// True for windows created by the test itself, false for those of a ForeignWindowHost, which live
// in another process.
bool RunsAboveForThisProcess(DWORD processId)
{
    return processId == GetCurrentProcessId();
}

// While one of these lives, the pinning code takes this process's own windows for windows of a
// more privileged program. The destructor puts the real comparison back for the tests that follow.
class HigherIntegrityHere {
public:
    HigherIntegrityHere() { g_runsAboveOurIntegrity = RunsAboveForThisProcess; }
    ~HigherIntegrityHere() { g_runsAboveOurIntegrity = RunsAboveOurIntegrity; }
    HigherIntegrityHere(const HigherIntegrityHere&) = delete;
    HigherIntegrityHere& operator=(const HigherIntegrityHere&) = delete;
};

}  // namespace

// The look-alike has a class the shell uses and is made by a helper that builds desktops, so only
// its belonging to another process sets it apart. It must be passed over in a direct question, in
// the search, and when windows are attached again.
TEST(ShellDesktopHost, ALookAlikeOfAnotherProcessIsNeverTheHostNorAfterTaskbarCreated)
{
    FakeDesktopHost shell(L"Progman", true);
    ASSERT_EQ(shell.window(), GetShellWindow());
    HWND window = CreateRecordingWindow(L"shell only");
    ASSERT_EQ(1, RegisterWindow(window));
    ASSERT_EQ(shell.window(), RealParent(window));

    ForeignWindowHost other;
    HWND lookAlike = other.CreateDesktop(L"WorkerW");
    ASSERT_NE(nullptr, lookAlike);
    // Raised above the real host so that a search from the top of the stacking order meets the
    // look-alike first; the assertion below makes sure that this holds.
    SetWindowPos(lookAlike, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_LT(PositionIn(TopLevelWindows(), lookAlike), PositionIn(TopLevelWindows(), shell.window()));

    EXPECT_FALSE(IsDesktopHostWindow(lookAlike));
    EXPECT_EQ(shell.window(), FindDesktopHost());
    TakeStockAfterDesktopRestart();
    EXPECT_EQ(shell.window(), RealParent(window)) << "the broadcast re-attaches to the shell's host only";
    HWND later = CreateRecordingWindow(L"later");
    ASSERT_EQ(1, RegisterWindow(later));
    EXPECT_EQ(shell.window(), RealParent(later));
    UnregisterAll();
}

// Gives a window the shell's class and a desktop view child, and leaves out only SetShellWindow.
// Neither the class nor the view is then enough: no host is found and the pin returns 0 with the
// window still top-level.
TEST(ShellDesktopHost, WithoutAShellWindowThereIsNoHostWhateverHoldsADesktopView)
{
    ASSERT_EQ(nullptr, GetShellWindow());
    HWND progman = MakeWindowOfClass(L"Progman", nullptr);
    ASSERT_NE(nullptr, MakeWindowOfClass(L"SHELLDLL_DefView", progman));
    ASSERT_EQ(nullptr, GetShellWindow());

    EXPECT_FALSE(IsDesktopHostWindow(progman));
    EXPECT_EQ(nullptr, FindDesktopHost());
    HWND window = CreateRecordingWindow(L"no shell");
    EXPECT_EQ(0, RegisterWindow(window));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    DestroyWindow(progman);
}

// A waiting window is kept apart from the table: IsWaitingForDesktop is true while
// PinnedWindowCount stays 0. CheckDesktopHost is the retry, run once with no host, when the wait
// goes on, and once with a host, when the window moves from waiting to pinned.
TEST(ShellDesktopHost, APinByTheProgramWithoutAHostWaitsUntouchedAndIsPinnedWhenTheHostAppears)
{
    HWND window = CreateRecordingWindow(L"waits", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOPMOST);
    const LONG exStyleBefore = GetWindowLongW(window, GWL_EXSTYLE);
    // Creating the window logs messages too. Cleared here, the log's total of 0 below speaks of
    // the pin alone.
    ClearLog(window);

    EXPECT_EQ(0, RegisterWindow(window, PinBy::Program));
    EXPECT_EQ(0, LogOf(window).total()) << "nothing is done to a waiting window";
    EXPECT_EQ(exStyleBefore, GetWindowLongW(window, GWL_EXSTYLE));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_TRUE(IsWaitingForDesktop(window));
    CheckDesktopHost();
    EXPECT_TRUE(IsWaitingForDesktop(window)) << "still no host";

    FakeDesktopHost shell(L"Progman", true);
    CheckDesktopHost();
    EXPECT_EQ(shell.window(), RealParent(window));
    EXPECT_TRUE(IsRegisteredWindow(window));
    EXPECT_EQ(0, WaitingForDesktopCount());
    UnregisterAll();
}

TEST(ShellDesktopHost, APinByHandWithoutAHostShowsTheBoxAndTouchesNothing)
{
    // Drops notices queued by earlier tests, which would otherwise be shown together with this
    // one's.
    TakePinningNotices(nullptr);
    HWND window = CreateRecordingWindow(L"by hand");
    ClearLog(window);
    EXPECT_EQ(0, RegisterWindow(window, PinBy::Hand));
    EXPECT_EQ(0, LogOf(window).total());
    EXPECT_FALSE(IsWaitingForDesktop(window)) << "a pin by hand does not wait";

    // The box is modal and holds up ShowPinningNotices until it is answered, so the watcher has to
    // be in place before that call.
    DialogWatcher watcher(IDOK);
    ShowPinningNotices(nullptr);
    const std::vector<SeenDialog> seen = watcher.seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(L"Lowpane", seen[0].caption);
    EXPECT_EQ(Utf8(L"デスクトップが見つからないため、ウィンドウを固定できませんでした。"), Utf8(seen[0].text));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
}

// The program pulls its window back as soon as it gets a new parent, so the pin has to be judged
// by where the window ends up and not by the calls having gone through. A pin that did not hold is
// undone completely: no table entry, no record line, and the styles it had before.
TEST(ShellDesktopHost, AWindowItsProgramTakesBackAtOnceIsGivenBackUnlistedUnrecordedAndTold)
{
    TakePinningNotices(nullptr);
    ScratchRecord record;
    FakeDesktopHost shell(L"Progman", true);
    ForeignWindowHost apps;
    // The title holds %s and the same quote marks the message puts around titles. The balloon must
    // repeat it unchanged, which shows that the title is inserted as text and not read as a
    // format. WS_EX_TOPMOST makes the comparison of extended styles cover that bit too.
    HWND window = apps.Create(L"取り戻す「%s」窓", L"LowpaneForeignWindow", kForeignDefaultStyle, WS_EX_TOPMOST);
    ASSERT_NE(nullptr, window);
    // Both styles are read before the pin, as the attach changes them and the undo is measured
    // against these values.
    const LONG styleBefore = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyleBefore = GetWindowLongW(window, GWL_EXSTYLE);
    apps.Behave(window, "take-back-when-parented");

    BalloonRecorder balloons;
    EXPECT_EQ(0, RegisterWindow(window, PinBy::Hand));
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_FALSE(record.Names(window));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    EXPECT_EQ(styleBefore, GetWindowLongW(window, GWL_STYLE));
    EXPECT_EQ(exStyleBefore, GetWindowLongW(window, GWL_EXSTYLE)) << "not layered, topmost again";

    ShowPinningNotices(nullptr);
    ASSERT_EQ(1, g_balloons);
    EXPECT_EQ(Utf8(L"「取り戻す「%s」窓」は固定できませんでした。管理者として実行中のプログラムのウィンドウなどは固定できません。"),
              Utf8(g_balloonText));
    EXPECT_EQ(Utf8(L"ウィンドウを固定できませんでした"), Utf8(g_balloonTitle));
    // The first call emptied the queue, so a second one has nothing to show and the count stays at
    // 1.
    ShowPinningNotices(nullptr);
    EXPECT_EQ(1, g_balloons) << "told once";
}

// The window dies halfway through the attach, when it is made layered, so the steps after that
// meet a handle that names nothing. The pin must notice this and return 0 without leaving an entry
// or a record line.
TEST(ShellDesktopHost, AWindowDestroyedWhileItIsAttachedIsNeitherListedNorRecorded)
{
    TakePinningNotices(nullptr);
    ScratchRecord record;
    FakeDesktopHost shell(L"Progman", true);
    ForeignWindowHost apps;
    HWND window = apps.Create(L"消える窓");
    ASSERT_NE(nullptr, window);
    apps.Behave(window, "destroy-on-layered");

    BalloonRecorder balloons;
    EXPECT_EQ(0, RegisterWindow(window, PinBy::Program));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, PinnedWindowCount());
    EXPECT_FALSE(record.Names(window));
    ShowPinningNotices(nullptr);
    ASSERT_EQ(1, g_balloons);
    // The window is gone by now, so its title has to have been read before the attach. A pin by
    // the program is told with a count and a first title even when the count is 1; a pin by hand
    // names its window in a sentence of its own.
    EXPECT_EQ(Utf8(L"1 個のウィンドウを固定できませんでした（「消える窓」など）。"), Utf8(g_balloonText));
}

TEST(ShellDesktopHost, AWindowOfAHigherIntegrityProcessIsRefusedBeforeAnythingIsDone)
{
    TakePinningNotices(nullptr);
    // Wine has no integrity levels: every process answers alike, so the
    // real comparison finds nothing above us.
    EXPECT_FALSE(RunsAboveOurIntegrity(GetCurrentProcessId()));

    FakeDesktopHost shell(L"Progman", true);
    // Put in place after the check of the real comparison above, and needed before the first
    // RegisterWindow, which asks through g_runsAboveOurIntegrity.
    HigherIntegrityHere elevated;
    HWND first = CreateRecordingWindow(L"管理者の窓");
    HWND second = CreateRecordingWindow(L"もう一つ");
    ClearLog(first);
    ClearLog(second);

    BalloonRecorder balloons;
    // The empty log shows that the question of integrity is asked before any style change or move,
    // so a refused window needs no undoing.
    EXPECT_EQ(0, RegisterWindow(first, PinBy::Hand));
    EXPECT_EQ(0, LogOf(first).total()) << "refused before anything is done";
    ShowPinningNotices(nullptr);
    ASSERT_EQ(1, g_balloons);
    EXPECT_EQ(Utf8(L"「管理者の窓」は固定できませんでした。管理者として実行中のプログラムのウィンドウなどは固定できません。"),
              Utf8(g_balloonText));

    // A pass tells once, with the count and the first title.
    EXPECT_EQ(0, RegisterWindow(first));
    // Without PinBy::Hand, both refusals are gathered until the next ShowPinningNotices and make
    // one balloon: a count of 2 and the title of the window refused first. With the balloon for
    // the pin by hand, g_balloons reaches 2.
    EXPECT_EQ(0, RegisterWindow(second));
    EXPECT_EQ(0, LogOf(first).total() + LogOf(second).total());
    ShowPinningNotices(nullptr);
    ASSERT_EQ(2, g_balloons);
    EXPECT_EQ(Utf8(L"2 個のウィンドウを固定できませんでした（「管理者の窓」など）。"), Utf8(g_balloonText));
    EXPECT_EQ(0, PinnedWindowCount());
}

// The host is the window that holds the desktop view, so moving the view changes the host although
// Progman lives on. CheckDesktopHost has to notice this and move the pinned windows over to the
// new host.
TEST(ShellDesktopHost, WhenTheDesktopViewMovesToAWorkerWPinnedWindowsFollowKeepingTheirPlace)
{
    FakeDesktopHost shell(L"Progman", true, 0, 0);
    HWND window = CreateRecordingWindow(L"follows");
    ASSERT_EQ(1, RegisterWindow(window));
    const RECT before = ScreenRectOf(window);

    // As the shell does when the wallpaper changes: a WorkerW in front of
    // Progman, at another origin, takes the view.
    HWND worker = MakeWindowOfClass(L"WorkerW", nullptr);
    // A child's position counts from its parent's origin. With the new host at 40, 30, a window at
    // 100, 100 on the screen needs the position 60, 70 in it; moved over without this conversion,
    // it would shift by 40, 30.
    SetWindowPos(worker, HWND_TOP, 40, 30, 1280, 1024, SWP_NOACTIVATE);
    SetParent(FindWindowExW(shell.window(), nullptr, L"SHELLDLL_DefView", nullptr), worker);
    ASSERT_EQ(worker, FindDesktopHost());

    CheckDesktopHost();
    EXPECT_EQ(worker, RealParent(window));
    EXPECT_TRUE(IsRegisteredWindow(window));
    EXPECT_TRUE(SameRect(before, ScreenRectOf(window)));
    // Releases the window before the host is destroyed, because destroying a parent destroys its
    // children with it.
    UnregisterAll();
    DestroyWindow(worker);
}

// Here the wallpaper's WorkerW is a child of Progman and so a sibling of the pinned windows. Their
// order among the siblings decides whether the wallpaper covers them.
TEST(ShellDesktopHost, OnTheLayoutWithTheWallpaperInsideProgmanPinnedWindowsStayAboveIt)
{
    FakeDesktopHost shell(L"Progman", true);
    HWND wallpaper = MakeWindowOfClass(L"WorkerW", shell.window());
    ASSERT_EQ(wallpaper, WallpaperWorkerIn(shell.window()));
    HWND window = CreateRecordingWindow(L"above the wallpaper");
    ASSERT_EQ(1, RegisterWindow(window));
    EXPECT_EQ(shell.window(), RealParent(window));
    EXPECT_TRUE(IsAbove(window, wallpaper));

    // Raises the wallpaper over the pinned window. The host stays the same, so the check below has
    // to put the order right even when there is no new host to follow.
    SetWindowPos(wallpaper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_FALSE(IsAbove(window, wallpaper));
    CheckDesktopHost();
    EXPECT_TRUE(IsAbove(window, wallpaper));
    UnregisterAll();
}

// A pinned window found outside the host was moved by its own program, and that is respected: the
// check drops its entry and its record line and keeps the other window's.
TEST(ShellDesktopHost, AWindowItsProgramTookOffTheDesktopIsLetGoAndNeverTouchedAgain)
{
    ScratchRecord record;
    FakeDesktopHost shell(L"Progman", true);
    HWND window = CreateRecordingWindow(L"leaves");
    HWND stays = CreateRecordingWindow(L"stays");
    ASSERT_EQ(1, RegisterWindow(window));
    ASSERT_EQ(1, RegisterWindow(stays));
    ASSERT_TRUE(record.Names(window));

    SetParent(window, nullptr);
    CheckDesktopHost();
    EXPECT_FALSE(IsRegisteredWindow(window));
    EXPECT_FALSE(record.Names(window));
    EXPECT_TRUE(IsRegisteredWindow(stays));

    ClearLog(window);
    UnregisterAll();
    EXPECT_EQ(0, LogOf(window).total()) << "the release of every window leaves it alone";
    // Still layered from the pin. A release would have restored the old style, so this shows that
    // UnregisterAll passed the window over.
    EXPECT_TRUE(IsLayered(window));
    EXPECT_EQ(GetDesktopWindow(), RealParent(stays));
}

// Plays a start after a killed run, at a moment when Progman exists but is not yet the shell
// window. The recorded window must be neither taken nor forgotten until the shell is known.
TEST(ShellDesktopHost, TheRecordsTakeBackWaitsUntouchedForTheShellAndKeepsTheRecordMeanwhile)
{
    ScratchRecord record;
    ForeignWindowHost apps;
    HWND window = apps.Create(L"記録の窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(nullptr, window);
    // The shell's desktop, made before the shell has said it is the shell.
    HWND progman = MakeWindowOfClass(L"Progman", nullptr);
    ASSERT_NE(nullptr, MakeWindowOfClass(L"SHELLDLL_DefView", progman));
    ASSERT_EQ(nullptr, GetShellWindow());
    // What an earlier run that was killed left behind: pinned, layered with
    // Lowpane's attributes.
    RegisteredWindow entry = {};
    entry.handle = window;
    // Saved before WS_EX_LAYERED is added, so the entry holds the window's own style and not the
    // pinned one.
    entry.savedExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    SetWindowLongW(window, GWL_EXSTYLE, entry.savedExStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, 0, 0);
    SetParent(window, progman);
    entry.savedStyle = GetWindowLongW(window, GWL_STYLE);
    entry.processId = apps.processId();
    entry.placement.length = sizeof(WINDOWPLACEMENT);
    ASSERT_EQ(1, InsertRegisteredWindow(entry));
    WritePinnedRecord();
    // With the table freed, the record file is what still tells of the pin, as it would be for a
    // newly started program.
    FreeRegisteredWindowTable();
    ASSERT_TRUE(record.Names(window));

    TakeBackRecordedWindows();
    EXPECT_EQ(0, PinnedWindowCount()) << "no shell, no host: nothing is taken yet";
    EXPECT_EQ(progman, RealParent(window));
    // The table is empty here, yet the write must carry over the lines still waiting for the
    // shell; writing only the table would lose the window.
    WritePinnedRecord();
    EXPECT_TRUE(record.Names(window)) << "an exit meanwhile keeps the record";
    CheckDesktopHost();
    EXPECT_EQ(0, PinnedWindowCount());

    // The one thing that changes between the two calls of CheckDesktopHost, so the taking back
    // depends on this alone.
    ASSERT_TRUE(SetShellWindow(progman));
    CheckDesktopHost();
    EXPECT_TRUE(IsRegisteredWindow(window));
    EXPECT_EQ(progman, RealParent(window));
    EXPECT_TRUE(record.Names(window));
    // Taken out of Progman first, or destroying Progman would destroy the window too.
    SetParent(window, nullptr);
    DestroyWindow(progman);
}

// The first pin holds and the second does not. The window is told to resist only after it has been
// pinned once, so the failure falls in the attach made by TakeStockAfterDesktopRestart.
TEST(ShellDesktopHost, AWindowThatDoesNotHoldWhenTaskbarCreatedAttachesItAgainIsGivenBackAndTold)
{
    TakePinningNotices(nullptr);
    ScratchRecord record;
    FakeDesktopHost shell(L"Progman", true);
    ForeignWindowHost apps;
    HWND window = apps.Create(L"二度目は戻る窓");
    ASSERT_NE(nullptr, window);
    const LONG exStyleBefore = GetWindowLongW(window, GWL_EXSTYLE);
    ASSERT_EQ(1, RegisterWindow(window));
    // Off the desktop, and its program will take it back the next time.
    SetParent(window, nullptr);
    apps.Behave(window, "take-back-when-parented");

    BalloonRecorder balloons;
    TakeStockAfterDesktopRestart();
    EXPECT_FALSE(IsRegisteredWindow(window));
    EXPECT_FALSE(record.Names(window));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    // The value compared was read before the first pin. A second attach that saved the styles
    // afresh would have taken the layered style for the window's own.
    EXPECT_EQ(exStyleBefore, GetWindowLongW(window, GWL_EXSTYLE)) << "its own styles again";
    ShowPinningNotices(nullptr);
    ASSERT_EQ(1, g_balloons);
    EXPECT_EQ(Utf8(L"1 個のウィンドウを固定できませんでした（「二度目は戻る窓」など）。"), Utf8(g_balloonText));
}
