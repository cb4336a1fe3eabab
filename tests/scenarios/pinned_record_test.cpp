#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/named_case.h"
#include "support/scenario_test.h"

// The record of the pinned windows: the program is killed with windows of
// another process pinned, and the next start takes them back and gives
// them back at its exit.
namespace {

struct PinnedPair {
    HWND low;  // the lower handle: the first entry under "登録解除(&T)"
    HWND high;
    WindowStyles lowBefore;
    WindowStyles highBefore;
};

}  // namespace

class PinnedRecord : public ScenarioTest {
protected:
    void PinTwoAndKill(PinnedPair* pair);
};

// Two windows of another process pinned by a program that is then killed.
void PinnedRecord::PinTwoAndKill(PinnedPair* pair)
{
    HWND first = host.Create(L"記録される窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0);
    HWND second =
        host.Create(L"道具窓", L"LowpaneForeignWindow", WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_TOOLWINDOW);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    if (reinterpret_cast<UINT_PTR>(second) < reinterpret_cast<UINT_PTR>(first)) {
        std::swap(first, second);
    }
    pair->low = first;
    pair->high = second;
    pair->lowBefore = StylesOf(first);
    pair->highBefore = StylesOf(second);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({first, second}));
    ASSERT_NO_FATAL_FAILURE(KillLeavingPinned({first, second}));
    // Still layered too.
    ASSERT_NE(0, GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(PinnedRecord, AfterAKillTheNextStartListsThePinnedWindowsAndGivesThemBackWithTheirOwnStyles)
{
    PinnedPair pair;
    ASSERT_NO_FATAL_FAILURE(PinTwoAndKill(&pair));

    ASSERT_TRUE(program.Start());
    EXPECT_TRUE(Pinned(pair.low)) << "taking back changes nothing on the window";
    // The first entry of "登録解除(&T)" is the lower handle.
    ASSERT_TRUE(program.Choose(KeysForRelease(0)));
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(pair.low); }, 10000));
    // Top-level is the give-back's first step; the others follow in the
    // window's program.
    WaitUntil([&] { return StylesOf(pair.low) == pair.lowBefore; }, 5000);
    EXPECT_EQ(pair.lowBefore, StylesOf(pair.low)) << "the recorded styles, not the layered ones";
    EXPECT_TRUE(Pinned(pair.high));

    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(pair.high));
    EXPECT_EQ(pair.highBefore, StylesOf(pair.high));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile())) << "a clean exit that gave everything back removes it";
}

TEST_F(PinnedRecord, ACleanExitLeavesNoRecordAndTheNextStartTakesNothing)
{
    UseDesktop(L"WorkerW");
    HWND window = host.Create(L"普通の窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
    const std::string record = ReadFileBytes(program.pinnedRecordFile());
    EXPECT_NE(std::string::npos, record.find("W ")) << record;
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
}

// Each case damages the record of two pinned windows after the kill; the
// line of the lower handle stays whole unless the case says otherwise.
struct DamageCase {
    std::function<std::string(const std::string&)> damage;
    bool lowTakenBack;
};

class DamagedRecord : public PinnedRecord, public testing::WithParamInterface<NamedCase<DamageCase>> {};

const NamedCase<DamageCase> kDamageCases[] = {
    {"LastLineCutShort", {[](const std::string& r) { return r.substr(0, r.size() - 12); }, true}},
    {"ADigitOfTheLastLineChanged",
     {[](const std::string& r) {
          std::string damaged = r;
          // The style field of the last line: the fifth field from its start.
          size_t lineStart = damaged.rfind('\n', damaged.size() - 2) + 1;
          size_t field = lineStart;
          for (int i = 0; i < 4; ++i) {
              field = damaged.find(' ', field) + 1;
          }
          damaged[field] = damaged[field] == '1' ? '2' : '1';
          return damaged;
      },
      true}},
    {"BinaryGarbage",
     {[](const std::string&) {
          std::string bytes(3000, '\0');
          unsigned seed = 11;
          for (char& byte : bytes) {
              seed = seed * 1103515245u + 12345u;
              byte = static_cast<char>((seed >> 16) & 0xFF);
          }
          return bytes;
      },
      false}},
    {"AnotherProgramsTextFile",
     {[](const std::string&) { return std::string("[OPTION]\r\nNO_TITLE=1\r\nW 10 20 30\r\n"); }, false}},
};

TEST_P(DamagedRecord, IsReadLineByLineAndPinsNothingItDoesNotKnow)
{
    const NamedCase<DamageCase>& c = GetParam();
    PinnedPair pair;
    ASSERT_NO_FATAL_FAILURE(PinTwoAndKill(&pair));
    const std::string record = ReadFileBytes(program.pinnedRecordFile());
    ASSERT_TRUE(WriteFileBytes(program.pinnedRecordFile(), c.damage(record)));

    ASSERT_TRUE(program.Start());
    EXPECT_TRUE(Responds(program.main()));
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty());
    ASSERT_TRUE(program.ExitThroughMenu());
    if (c.lowTakenBack) {
        EXPECT_TRUE(IsReleased(pair.low));
        EXPECT_EQ(pair.lowBefore, StylesOf(pair.low));
    } else {
        EXPECT_TRUE(Pinned(pair.low));
    }
    // The damaged line names no window the program may touch.
    EXPECT_TRUE(Pinned(pair.high));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile())) << "the damaged record was replaced";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecord, testing::ValuesIn(kDamageCases), CaseName());

TEST_F(PinnedRecord, AWindowGivenBackMeanwhileIsNotTakenAgain)
{
    PinnedPair pair;
    ASSERT_NO_FATAL_FAILURE(PinTwoAndKill(&pair));
    // Its own program (here the test) made it top-level again, and visible:
    // not layered any more, with a style of its own; the record still names it.
    SetParent(pair.high, nullptr);
    SetWindowLongW(pair.high, GWL_EXSTYLE, (GetWindowLongW(pair.high, GWL_EXSTYLE) & ~WS_EX_LAYERED) | WS_EX_CLIENTEDGE);
    ASSERT_TRUE(IsReleased(pair.high));
    const WindowStyles meanwhile = StylesOf(pair.high);

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(pair.low));
    EXPECT_EQ(pair.lowBefore, StylesOf(pair.low));
    EXPECT_EQ(meanwhile, StylesOf(pair.high)) << "a window that is not pinned is left as it is";
}

TEST_F(PinnedRecord, AnUnhandledExceptionInLowpaneGivesBackTheWindowsThatAnswer)
{
    HWND window = host.Create(L"落ちる前に返す窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    ASSERT_TRUE(program.Crash());
    EXPECT_EQ(static_cast<int>(EXCEPTION_ACCESS_VIOLATION), program.WaitForEnd(20000))
        << "it ends at once, without a crash dialog";
    EXPECT_TRUE(IsReleased(window));
    EXPECT_EQ(before, StylesOf(window));
    if (!IsReleased(window)) {
        program.Kill();
    }
}
