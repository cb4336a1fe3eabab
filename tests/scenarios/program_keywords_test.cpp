#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "support/scenario_test.h"

// Keywords that name the program: a window of that program is pinned by
// itself when it appears, whatever its title; another program's is not.
namespace {

class ProgramKeywordsScenario : public ScenarioTest {
protected:
    void TearDown() override
    {
        if (program.main() && IsWindow(program.main())) {
            EXPECT_TRUE(program.ExitThroughMenu());
        }
    }

    ScratchFolder programs;
    std::unique_ptr<ForeignWindowHost> notes{new ForeignWindowHost(CopyOfWindowHost(programs, L"notes_app.exe"))};
};

}  // namespace

TEST_F(ProgramKeywordsScenario, ANewWindowOfTheNamedProgramIsPinnedByItselfAndAnotherProgramsIsNot)
{
    ASSERT_TRUE(notes->running());
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), "[OPTION]\r\nAUTO_APPLY=1\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword_exe.txt"), "NOTES_APP.exe\r\n"));
    ASSERT_TRUE(program.Start());

    HWND other = host.Create(L"A window of another program");
    HWND first = notes->Create(L"Shopping list");
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(WaitPinned(first));
    // A later window of the same program: once it is pinned, a scan has
    // looked at the other program's window too.
    HWND second = notes->Create(L"");
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(WaitPinned(second)) << "no title is needed";
    EXPECT_TRUE(IsReleased(other));

    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(first));
    EXPECT_TRUE(IsReleased(second));
}
