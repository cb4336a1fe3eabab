/*
 * Plays out a restart after a kill: a window of another process is put in the state a pin leaves,
 * an entry for it is written to the record file, and the in-memory table is freed.
 * TakeBackRecordedWindows then reads the file, and the tests check whether the window is in the
 * table again, has been given back as a top-level window, or was left untouched. The table and the
 * record path outlive a single call, so loops over cases clear them between rounds. The program
 * folder has to be set before the path is found, and the path before anything is written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"
#include "support/window_tree.h"

// Which recorded windows a start takes back. The windows are another
// process's, hidden (re-parenting a visible one waits two seconds under
// Wine), and "pinned" by hand as a killed Lowpane would have left them.
namespace {

// LeaveAsPinned adds only WS_EX_LAYERED to the live window, so finding this bit after a take-back
// shows that the value came from the record.
constexpr LONG kRecordedExStyle = WS_EX_TOOLWINDOW;
constexpr LONG kRecordedStyle = WS_OVERLAPPEDWINDOW;

// The members are public because the case lambdas reach them through a TakingBack reference, which
// protected access would refuse even inside a test derived from this class.
class TakingBack : public testing::Test {
public:
    void SetUp() override
    {
        // The record path is built from the program folder, so the scratch folder has to be in
        // place before the path is looked up.
        UseProgramFolder(folder_.path());
        FindPinnedRecordPath();
        window_ = foreign_.Create(L"固定された窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
        ASSERT_NE(nullptr, window_);
        LeaveAsPinned();
    }

    // What a pin leaves on the window: layered, with Lowpane's attributes.
    void LeaveAsPinned()
    {
        // The style goes on first because SetLayeredWindowAttributes fails on a window that is not
        // layered.
        SetWindowLongW(window_, GWL_EXSTYLE, GetWindowLongW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
        // With flags of 0 neither the colour key nor the alpha takes effect, yet the window now
        // counts as having attributes. That separates it from a window that only has the layered
        // style.
        SetLayeredWindowAttributes(window_, 0, 0, 0);
        SetParent(window_, desktop_.window());
    }

    // The record a Lowpane writes for the window, then forgets it, as a kill does.
    void RecordAndForget(DWORD processIdDelta = 0, LONG style = kRecordedStyle, RECT normal = {-120, 40, 300, 260})
    {
        RegisteredWindow entry = {};
        entry.handle = window_;
        entry.savedExStyle = kRecordedExStyle;
        entry.savedStyle = style;
        entry.processId = foreign_.processId() + processIdDelta;
        entry.placement.length = sizeof(WINDOWPLACEMENT);
        entry.placement.rcNormalPosition = normal;
        ASSERT_EQ(1, InsertRegisteredWindow(entry));
        WritePinnedRecord();
        // Freeing the table leaves the file in place, so what the next take-back finds can come
        // only from the record.
        FreeRegisteredWindowTable();
        ASSERT_TRUE(FileExists(PinnedRecordPath()));
    }

    // Destroying a window that was a child of this thread's stand-in desktop
    // waits for this thread: it keeps handling messages meanwhile.
    void DestroyWindowOfHost()
    {
        // window_ keeps the dead handle's value afterwards, which lets tests go on asking about
        // the gone window.
        volatile LONG done = 0;
        std::thread destroyer([&] {
            foreign_.Destroy(window_);
            InterlockedExchange(&done, 1);
        });
        // Joining straight away would block this thread while the destroyer waits for it to handle
        // messages, and neither would move. The join comes once the flag is set, and is needed
        // because destroying a joinable std::thread ends the process.
        WaitUntil([&] { return done != 0; }, 20000);
        destroyer.join();
    }

    ScratchFolder folder_;
    FakeDesktopHost desktop_{L"Progman", true};
    // Has the same class name as desktop_ but no desktop view, so a check by name alone would
    // mistake it for the real host.
    FakeDesktopHost bareProgman_{L"Progman", false};
    ForeignWindowHost foreign_;
    HWND window_ = nullptr;
};

}  // namespace

TEST_F(TakingBack, AStillPinnedWindowComesBackWithItsRecordedStylesAndPlacement)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndForget());
    TakeBackRecordedWindows();
    // An ASSERT, since the next line reads the first entry and must not do so on an empty table.
    ASSERT_EQ(1, RegisteredWindows().count);
    const RegisteredWindow& entry = RegisteredWindows().entries[0];
    EXPECT_EQ(window_, entry.handle);
    EXPECT_EQ(kRecordedExStyle, entry.savedExStyle) << "not its present, layered style";
    EXPECT_EQ(kRecordedStyle, entry.savedStyle);
    EXPECT_EQ(foreign_.processId(), entry.processId);
    // A negative coordinate has to survive being written as text and read back.
    EXPECT_EQ(-120, entry.placement.rcNormalPosition.left);
    EXPECT_EQ(260, entry.placement.rcNormalPosition.bottom);
    EXPECT_EQ(desktop_.window(), RealParent(window_)) << "taking back does not attach again";
    EXPECT_TRUE(FileExists(PinnedRecordPath()));
}

// Each case breaks one condition: the owner's process id, the parent, or the window's existence.
TEST_F(TakingBack, OnlyAWindowThatIsStillTheRecordedOnesAndStillPinnedComesBack)
{
    struct Case {
        const char* name;
        DWORD processIdDelta;
        std::function<void(TakingBack&)> meanwhile;
    };
    const Case cases[] = {
        {"another process holds the handle", 4, [](TakingBack&) {}},
        {"its program made it top-level again", 0, [](TakingBack& t) { SetParent(t.window_, nullptr); }},
        {"under a Progman without the desktop view", 0,
         [](TakingBack& t) { SetParent(t.window_, t.bareProgman_.window()); }},
        {"the window is gone", 0, [](TakingBack& t) { t.DestroyWindowOfHost(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that destroys the window comes last, so this serves a case added after it.
        if (!IsWindow(window_)) {
            window_ = foreign_.Create(L"固定された窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
        }
        // Puts the window back under desktop_, undoing the move an earlier case made.
        LeaveAsPinned();
        ASSERT_NO_FATAL_FAILURE(RecordAndForget(c.processIdDelta));
        // Runs between the writing of the record and its reading, as a change made while the
        // program was not running would.
        c.meanwhile(*this);
        TakeBackRecordedWindows();
        EXPECT_EQ(0, RegisteredWindows().count);
        EXPECT_FALSE(FileExists(PinnedRecordPath())) << "nothing left to record";
    }
}

// The first call leaves the record file on disk, so the second reads a line for a window the table
// already holds.
TEST_F(TakingBack, AWindowAlreadyInTheTableIsNotTakenTwice)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndForget());
    TakeBackRecordedWindows();
    TakeBackRecordedWindows();
    EXPECT_EQ(1, RegisteredWindows().count);
}

TEST_F(TakingBack, TheWindowsOfALowpaneThatStillRunsAreLeftToIt)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndForget());
    // Another process with Lowpane's main window wrote the record.
    ForeignWindowHost other;
    ASSERT_NE(nullptr, other.Create(L"Lowpane", L"LOWPANE_MAIN", WS_OVERLAPPED));
    // The record holds the id of the process that wrote it. Swapping this process's id for that of
    // the other host, which is running and owns a main window, makes the file look like a live
    // instance's.
    std::string text = ReadFileBytes(PinnedRecordPath());
    const std::string ours = std::to_string(GetCurrentProcessId());
    const size_t at = text.find(ours);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, ours.size(), std::to_string(other.processId()));
    ASSERT_TRUE(WriteFileBytes(PinnedRecordPath(), text));

    // Copied now because the take-back switches PinnedRecordPath to a file of this process's own,
    // such as tester_lowpane_pinned_1234.txt for process 1234.
    const std::wstring shared = PinnedRecordPath();
    TakeBackRecordedWindows();
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(folder_.file(L"tester_lowpane_pinned_" + std::to_wstring(GetCurrentProcessId()) + L".txt"),
              std::wstring(PinnedRecordPath()))
        << "this one keeps a record of its own beside it";
    // Changes of this table leave the other's record as it was.
    RegisteredWindow mine = {};
    // A made-up handle value is enough here: the entry only has to change the table so that a
    // record gets written.
    mine.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
    ASSERT_EQ(1, InsertRegisteredWindow(mine));
    WritePinnedRecord();
    EXPECT_TRUE(FileExists(PinnedRecordPath()));
    EXPECT_EQ(text, ReadFileBytes(shared)) << "its record is its own";
    FreeRegisteredWindowTable();
}

TEST_F(TakingBack, TheOwnRecordOfALowpaneThatIsGoneIsTakenBackAndRemoved)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndForget());
    // Written by a Lowpane that ran beside another one and then was killed.
    const std::wstring own = folder_.file(L"tester_lowpane_pinned_4242.txt");
    // Moving the file leaves nothing under the ordinary name, so the window can be found only
    // through the other record.
    ASSERT_TRUE(MoveFileW(PinnedRecordPath(), own.c_str()));
    std::string text = ReadFileBytes(own);
    const std::string ours = std::to_string(GetCurrentProcessId());
    // The id in the text has to agree with the 4242 in the file name. If this process's id were
    // not in the text, replace would throw std::out_of_range and the test would fail.
    text.replace(text.find(ours), ours.size(), "4242");
    ASSERT_TRUE(WriteFileBytes(own, text));

    TakeBackRecordedWindows();
    ASSERT_EQ(1, RegisteredWindows().count);
    EXPECT_EQ(window_, RegisteredWindows().entries[0].handle);
    EXPECT_EQ(kRecordedExStyle, RegisteredWindows().entries[0].savedExStyle);
    EXPECT_FALSE(FileExists(own)) << "its windows are in this record now";
    EXPECT_TRUE(FileExists(PinnedRecordPath()));
}

TEST_F(TakingBack, AWindowThatIsGoneKeepsItsRecordedTitle)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndForget());
    TakeBackRecordedWindows();
    DestroyWindowOfHost();
    // A later change of the table rewrites the record; the gone window keeps its title.
    WritePinnedRecord();
    wchar_t title[kWindowTextCapacity] = {};
    // The title is looked up by handle and process id together. The same handle with an id 4
    // higher finds nothing, so a reused handle value does not inherit the old title.
    ASSERT_TRUE(RecordedTitleOf(window_, foreign_.processId(), title, kWindowTextCapacity));
    EXPECT_EQ(L"固定された窓", std::wstring(title));
    EXPECT_FALSE(RecordedTitleOf(window_, foreign_.processId() + 4, title, kWindowTextCapacity));
    EXPECT_FALSE(FileExists(std::wstring(PinnedRecordPath()) + L".new"));
}

namespace {

// NoAttributes has the layered style but no SetLayeredWindowAttributes call, Lowpanes has that
// call with flags of 0, and HalfTransparent sets a real alpha.
enum class Layering { None, NoAttributes, Lowpanes, HalfTransparent };
// TakenAsPinned stays in the table and under the host. GivenBack ends top-level, with its recorded
// extended style and out of the table. LeftAlone never enters the table and keeps its parent and
// style.
enum class Outcome { TakenAsPinned, GivenBack, LeftAlone };

// Layered as asked: taking the style away first drops any attributes.
void Arrange(HWND window, HWND parent, Layering layering)
{
    const LONG plain = GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED;
    SetWindowLongW(window, GWL_EXSTYLE, plain);
    if (layering != Layering::None) {
        SetWindowLongW(window, GWL_EXSTYLE, plain | WS_EX_LAYERED);
    }
    SetParent(window, parent);
    if (layering == Layering::Lowpanes) {
        SetLayeredWindowAttributes(window, 0, 0, 0);
    } else if (layering == Layering::HalfTransparent) {
        // 128 out of 255 is about half opaque.
        SetLayeredWindowAttributes(window, 0, 128, LWA_ALPHA);
    }
}

}  // namespace

// A line is only text: the window it names must carry what Lowpane leaves
// on a window it pins (under the host, layered), on one
// whose attach was cut short (layered with no attributes), or on one whose
// give-back was (top-level, still with its attributes).
TEST_F(TakingBack, ALineTakesOnlyAWindowThatCarriesLowpanesTraces)
{
    struct Case {
        const char* name;
        bool underHost;
        Layering layering;
        Outcome outcome;
    };
    // Under the host, attributes of either kind mean a finished pin, and their absence a cut-short
    // one. At top level a real alpha is the window's own business, so only the flags-of-0
    // attributes or none at all lead to a give-back.
    const Case cases[] = {
        {"under the host with Lowpane's attributes", true, Layering::Lowpanes, Outcome::TakenAsPinned},
        {"under the host, not layered", true, Layering::None, Outcome::LeftAlone},
        // Made translucent by its own program while pinned: still Lowpane's to give back.
        {"under the host, half transparent", true, Layering::HalfTransparent, Outcome::TakenAsPinned},
        {"under the host, layered with no attributes", true, Layering::NoAttributes, Outcome::GivenBack},
        {"top-level, layered with no attributes", false, Layering::NoAttributes, Outcome::GivenBack},
        {"top-level, not layered", false, Layering::None, Outcome::LeftAlone},
        {"top-level with Lowpane's attributes", false, Layering::Lowpanes, Outcome::GivenBack},
        {"top-level, half transparent", false, Layering::HalfTransparent, Outcome::LeftAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_ = foreign_.Create(L"固定された窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
        ASSERT_NE(nullptr, window_);
        const HWND parent = c.underHost ? desktop_.window() : nullptr;
        Arrange(window_, parent, c.layering);
        ASSERT_NO_FATAL_FAILURE(RecordAndForget());
        // Read after the window is arranged and recorded but before the take-back, so a difference
        // later can only come from the take-back.
        const LONG exStyleBefore = GetWindowLongW(window_, GWL_EXSTYLE);
        const HWND parentBefore = RealParent(window_);

        TakeBackRecordedWindows();
        switch (c.outcome) {
        case Outcome::TakenAsPinned:
            EXPECT_TRUE(IsRegisteredWindow(window_));
            EXPECT_EQ(desktop_.window(), RealParent(window_));
            break;
        case Outcome::GivenBack:
            // The give-back may finish after TakeBackRecordedWindows returns, so the entry gets up
            // to five seconds to leave the table.
            EXPECT_TRUE(WaitUntil([&] { return !IsRegisteredWindow(window_); }, 5000));
            EXPECT_EQ(GetDesktopWindow(), RealParent(window_));
            // The mask keeps just the two bits of interest: the tool-window bit must be set and
            // the layered bit cleared.
            EXPECT_EQ(kRecordedExStyle, GetWindowLongW(window_, GWL_EXSTYLE) & (WS_EX_LAYERED | kRecordedExStyle))
                << "its recorded styles";
            break;
        case Outcome::LeftAlone:
            EXPECT_EQ(0, RegisteredWindows().count);
            EXPECT_EQ(parentBefore, RealParent(window_));
            EXPECT_EQ(exStyleBefore, GetWindowLongW(window_, GWL_EXSTYLE));
            break;
        }
        // A pinned entry or a file left from this case would otherwise leak into the next one's
        // record and counts.
        FreeRegisteredWindowTable();
        DeleteFileW(PinnedRecordPath());
        SetParent(window_, nullptr);
    }
}

// What a line gives back must leave the window usable: never disabled, never
// a child of nothing, never where no monitor shows it.
TEST_F(TakingBack, ALineNeverGivesAWindowDisabledOrChildStylesNorAPlaceOffEveryMonitor)
{
    struct Case {
        const char* name;
        LONG style;
        RECT normal;
    };
    // Both off-monitor rectangles are 400 by 300, so the later size checks can tell a window that
    // was moved from one that was also resized.
    const Case cases[] = {
        {"disabled", kRecordedStyle | WS_DISABLED, RECT{40, 40, 440, 340}},
        {"a child", kRecordedStyle | WS_CHILD, RECT{40, 40, 440, 340}},
        {"far right and below", kRecordedStyle, RECT{30000, 30000, 30400, 30300}},
        {"far left and above", kRecordedStyle | WS_DISABLED, RECT{-30400, -30300, -30000, -30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_ = foreign_.Create(L"固定された窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
        ASSERT_NE(nullptr, window_);
        LeaveAsPinned();
        ASSERT_NO_FATAL_FAILURE(RecordAndForget(0, c.style, c.normal));

        TakeBackRecordedWindows();
        RegisteredWindow entry = {};
        ASSERT_TRUE(FindPinnedWindow(window_, &entry));
        // For the disabled case the recorded value is WS_OVERLAPPEDWINDOW | WS_DISABLED, and
        // exactly WS_OVERLAPPEDWINDOW must remain: just the harmful bits are dropped.
        EXPECT_EQ(kRecordedStyle, entry.savedStyle & ~(WS_DISABLED | WS_CHILD)) << "the rest of its styles";
        EXPECT_EQ(0, entry.savedStyle & (WS_DISABLED | WS_CHILD));
        const RECT& normal = entry.placement.rcNormalPosition;
        // MONITOR_DEFAULTTONULL yields null when the rectangle touches no monitor, where the other
        // defaults would pick one anyway and hide the failure.
        EXPECT_NE(nullptr, MonitorFromRect(&normal, MONITOR_DEFAULTTONULL));
        EXPECT_EQ(c.normal.right - c.normal.left, normal.right - normal.left) << "its size fits";
        EXPECT_EQ(c.normal.bottom - c.normal.top, normal.bottom - normal.top);

        // The checks above look at the entry alone. Releasing it applies the entry to the live
        // window, whose style and position are then checked too.
        UnregisterAll();
        EXPECT_FALSE(IsRegisteredWindow(window_));
        EXPECT_EQ(GetDesktopWindow(), RealParent(window_));
        EXPECT_EQ(0, GetWindowLongW(window_, GWL_STYLE) & (WS_DISABLED | WS_CHILD));
        RECT now = {};
        ASSERT_TRUE(GetWindowRect(window_, &now));
        EXPECT_NE(nullptr, MonitorFromRect(&now, MONITOR_DEFAULTTONULL)) << "on a monitor";
        FreeRegisteredWindowTable();
        DeleteFileW(PinnedRecordPath());
    }
}

TEST(PinnedRecordPath, IsNamedAfterTheUserBesideTheSettingsAndEmptyWithoutAFolder)
{
    UseProgramFolder(L"D:\\Apps\\", L"alice");
    FindPinnedRecordPath();
    EXPECT_EQ(L"D:\\Apps\\alice_lowpane_pinned.txt", std::wstring(PinnedRecordPath()));
    UseProgramFolder(L"", L"alice");
    FindPinnedRecordPath();
    EXPECT_EQ(L"", std::wstring(PinnedRecordPath()));
    // Without a path nothing is written, wherever the process runs.
    WritePinnedRecord();
    // A relative name is resolved against the working directory, which is where a file written
    // without its folder would land.
    EXPECT_FALSE(FileExists(L"alice_lowpane_pinned.txt"));
}
