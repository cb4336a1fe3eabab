#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/named_case.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

std::vector<HWND> CandidateHandles()
{
    std::vector<HWND> handles;
    for (int i = 0; i < Candidates().count; ++i) {
        handles.push_back(Candidates().candidates[i].handle);
    }
    return handles;
}

const CandidateWindow* FindCandidate(HWND window)
{
    for (int i = 0; i < Candidates().count; ++i) {
        if (Candidates().candidates[i].handle == window) {
            return &Candidates().candidates[i];
        }
    }
    return nullptr;
}

std::wstring LabelOf(const CandidateWindow& candidate)
{
    wchar_t label[kWindowLabelCapacity];
    FormatWindowLabel(candidate.title, candidate.className, label, kWindowLabelCapacity);
    return label;
}

}  // namespace

TEST(Candidates, Only256EligibleWindowsAreCollectedInEnumerationOrder)
{
    ForeignWindowHost foreign;
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(nullptr, foreign.Create(L"eligible " + std::to_wstring(i)));
    }
    std::vector<HWND> expected;
    for (HWND window : TopLevelWindows()) {
        if (IsWindowVisible(window) && expected.size() < 256) {
            expected.push_back(window);
        }
    }
    ASSERT_EQ(256u, expected.size());

    EXPECT_EQ(256, CollectCandidates(System().Settings.NO_TITLE != 0));

    EXPECT_EQ(256, Candidates().count);
    EXPECT_EQ(expected, CandidateHandles());
}

struct UntitledCase {
    int noTitle;
    bool listed;
};

class UntitledWindow : public testing::TestWithParam<NamedCase<UntitledCase>> {};

TEST_P(UntitledWindow, IsListedByItsClassAloneUnlessNoTitleIsSet)
{
    ForeignWindowHost foreign;
    HWND untitled = foreign.Create(L"", L"LowpaneUntitled");
    HWND titled = foreign.Create(L"titled");
    ASSERT_NE(nullptr, untitled);
    SetSetting(&AppSettings::NO_TITLE, GetParam().noTitle);

    CollectCandidates(System().Settings.NO_TITLE != 0);

    ASSERT_NE(nullptr, FindCandidate(titled));
    const CandidateWindow* candidate = FindCandidate(untitled);
    ASSERT_EQ(GetParam().listed, candidate != nullptr);
    if (candidate) {
        EXPECT_EQ(std::wstring(L"\xFF08LowpaneUntitled\xFF09"), LabelOf(*candidate));
    }
}

const NamedCase<UntitledCase> kUntitledCases[] = {
    {"NoTitleOff", {0, true}},
    {"NoTitleOn", {1, false}},
};

INSTANTIATE_TEST_SUITE_P(Candidates, UntitledWindow, testing::ValuesIn(kUntitledCases), CaseName());

TEST(Candidates, RegisteredWindowIsNeverListed)
{
    ForeignWindowHost foreign;
    HWND pinned = foreign.Create(L"pinned");
    HWND free = foreign.Create(L"free");
    // In the table without being attached, the window stays a visible
    // top-level window, so only the table keeps it off the list.
    RegisteredWindow entry = {};
    entry.handle = pinned;
    entry.processId = foreign.processId();
    ASSERT_EQ(1, InsertRegisteredWindow(entry));
    ASSERT_EQ(GetDesktopWindow(), RealParent(pinned));
    ASSERT_TRUE(IsWindowVisible(pinned));

    for (int noTitle : {0, 1}) {
        SetSetting(&AppSettings::NO_TITLE, noTitle);
        CollectCandidates(System().Settings.NO_TITLE != 0);
        EXPECT_EQ(nullptr, FindCandidate(pinned));
        EXPECT_NE(nullptr, FindCandidate(free));
    }
}

TEST(Candidates, LongTitleIsCutTo127Characters)
{
    ForeignWindowHost foreign;
    std::wstring title;
    for (int i = 0; i < 200; ++i) {
        title += static_cast<wchar_t>(L'A' + i % 26);
    }
    HWND window = foreign.Create(title, L"LowpaneLong");

    CollectCandidates(System().Settings.NO_TITLE != 0);

    const CandidateWindow* candidate = FindCandidate(window);
    ASSERT_NE(nullptr, candidate);
    EXPECT_EQ(title.substr(0, 127), std::wstring(candidate->title));
    EXPECT_EQ(std::wstring(L"LowpaneLong"), std::wstring(candidate->className));
    const std::wstring label = LabelOf(*candidate);
    EXPECT_EQ(127u + 1 + 11 + 1, label.size());
    EXPECT_EQ(title.substr(0, 127) + L"\xFF08LowpaneLong\xFF09", label);
}

TEST(Candidates, HiddenWindowsAreNeverListed)
{
    ASSERT_NE(0, RegisterMainWindowClass(GetModuleHandleW(nullptr)));
    HWND mainWindow = CreateMainWindow(GetModuleHandleW(nullptr));
    ASSERT_NE(nullptr, mainWindow);
    ForeignWindowHost foreign;
    HWND hidden = foreign.Create(L"hidden", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
    HWND shown = foreign.Create(L"shown");
    ASSERT_NE(nullptr, hidden);

    CollectCandidates(System().Settings.NO_TITLE != 0);

    EXPECT_EQ(nullptr, FindCandidate(mainWindow));
    EXPECT_EQ(nullptr, FindCandidate(hidden));
    EXPECT_NE(nullptr, FindCandidate(shown));
    for (HWND window : CandidateHandles()) {
        EXPECT_TRUE(IsWindowVisible(window));
    }
    DestroyWindow(mainWindow);
}

TEST(Candidates, ListedWindowCarriesItsTitleAndClass)
{
    // Another program's window (this process's own are no candidates; the
    // text of another program's edit control is not readable from outside).
    ForeignWindowHost foreign;
    HWND window = foreign.Create(L"abc", L"Notepad");
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(std::wstring(L"Notepad"), ClassNameOf(window));

    CollectCandidates(System().Settings.NO_TITLE != 0);

    const CandidateWindow* candidate = FindCandidate(window);
    ASSERT_NE(nullptr, candidate);
    EXPECT_EQ(std::wstring(L"abc"), std::wstring(candidate->title));
    EXPECT_EQ(std::wstring(L"Notepad"), std::wstring(candidate->className));
    EXPECT_EQ(std::wstring(L"abc\xFF08" L"Notepad\xFF09"), LabelOf(*candidate));
}

// className is null when ownProcess is set, because that case creates an Edit window here and does
// not use the field.
struct NeverCase {
    const wchar_t* className;
    bool ownProcess;
};

class NeverCandidate : public testing::TestWithParam<NamedCase<NeverCase>> {};

TEST_P(NeverCandidate, IsLeftOutWhileAnOrdinaryWindowBesideItIsListed)
{
    const NeverCase& c = GetParam();
    ForeignWindowHost foreign;
    HWND ordinary = foreign.Create(L"ordinary");
    HWND never = nullptr;
    if (c.ownProcess) {
        // Lowpane's own dialogs and boxes are windows of its own process.
        never = CreateWindowExW(0, L"Edit", L"own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    } else {
        never = foreign.Create(L"shell", c.className, WS_POPUP | WS_VISIBLE);
    }
    ASSERT_NE(nullptr, never);
    ASSERT_TRUE(IsWindowVisible(never));

    for (int noTitle : {0, 1}) {
        SetSetting(&AppSettings::NO_TITLE, noTitle);
        CollectCandidates(System().Settings.NO_TITLE != 0);
        EXPECT_EQ(nullptr, FindCandidate(never));
        EXPECT_NE(nullptr, FindCandidate(ordinary));
        CandidateWindow candidate;
        EXPECT_FALSE(ReadCandidate(never, System().Settings.NO_TITLE != 0, &candidate));
        EXPECT_TRUE(ReadCandidate(ordinary, System().Settings.NO_TITLE != 0, &candidate));
    }
    if (c.ownProcess) {
        DestroyWindow(never);
    }
}

// The last case spells the taskbar's class in lower case and expects the same result, so case must
// not matter.
const NamedCase<NeverCase> kNeverCases[] = {
    {"OwnProcess", {nullptr, true}},
    {"Taskbar", {L"Shell_TrayWnd", false}},
    {"SecondaryTaskbar", {L"Shell_SecondaryTrayWnd", false}},
    {"DesktopProgman", {L"Progman", false}},
    {"DesktopWorkerW", {L"WorkerW", false}},
    {"ClassInOtherCase", {L"shell_traywnd", false}},
};

INSTANTIATE_TEST_SUITE_P(Candidates, NeverCandidate, testing::ValuesIn(kNeverCases), CaseName());

TEST(Candidates, EachCollectionStartsTheListAfresh)
{
    ForeignWindowHost foreign;
    HWND first = foreign.Create(L"first");
    CollectCandidates(System().Settings.NO_TITLE != 0);
    ASSERT_NE(nullptr, FindCandidate(first));
    foreign.Destroy(first);

    const int count = CollectCandidates(System().Settings.NO_TITLE != 0);

    EXPECT_EQ(Candidates().count, count);
    EXPECT_EQ(nullptr, FindCandidate(first));
}

// capacity counts characters including the terminating NUL: a capacity of 5 leaves room for
// "abcd".
struct LabelCase {
    const wchar_t* title;
    const wchar_t* className;
    size_t capacity;
    const wchar_t* label;
};

class WindowLabel : public testing::TestWithParam<NamedCase<LabelCase>> {};

TEST_P(WindowLabel, IsTheTitleThenTheClassInFullWidthParentheses)
{
    wchar_t label[kWindowLabelCapacity];
    // Filling the buffer with a visible character makes a missing terminator show up in the
    // comparison, where leftover zeros could hide it.
    wmemset(label, L'#', kWindowLabelCapacity);
    FormatWindowLabel(GetParam().title, GetParam().className, label, GetParam().capacity);
    EXPECT_EQ(Utf8(GetParam().label), Utf8(label));
}

// The literals are split after \xFF08 because a hex escape takes in all hex digits that follow,
// and the E of Edit is one.
const NamedCase<LabelCase> kLabelCases[] = {
    {"TitleAndClass", {L"abc", L"Edit", kWindowLabelCapacity, L"abc\xFF08" L"Edit\xFF09"}},
    {"EmptyTitle", {L"", L"Edit", kWindowLabelCapacity, L"\xFF08" L"Edit\xFF09"}},
    // Titles are data: format directives stay as they are.
    {"FormatDirectives",
     {L"100% %s %n %ls", L"Cls%d", kWindowLabelCapacity, L"100% %s %n %ls\xFF08" L"Cls%d\xFF09"}},
    {"Japanese", {L"メモ帳 - 無題", L"Notepad", kWindowLabelCapacity, L"メモ帳 - 無題\xFF08" L"Notepad\xFF09"}},
    // A small buffer gets a cut, terminated label.
    {"CutToASmallBuffer", {L"abcdef", L"Edit", 5, L"abcd"}},
};

INSTANTIATE_TEST_SUITE_P(Candidates, WindowLabel, testing::ValuesIn(kLabelCases), CaseName());
