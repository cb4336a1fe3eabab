#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "keyword_test_support.h"
#include "keywords/keyword_files.h"
#include "keywords/matchers.h"
#include "support/test_support.h"

// A copy with the old times (cp -p, robocopy, a sync tool) puts other words
// of the same size into a keyword file and gives it back its old write
// time. The kept keywords must not outlive that, whether the folder can be
// watched or not.
namespace {

struct PassHolder {
    std::unique_ptr<KeywordPass> pass{new KeywordPass()};
    PassHolder() { BeginKeywordPass(pass.get()); }
    ~PassHolder() { EndKeywordPass(pass.get()); }
    int Match(const std::wstring& label) { return MatchKeywordPass(pass.get(), label.c_str()); }
};

FILETIME AnHourAgo()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart -= 3600ull * 10000000ull;
    return FILETIME{value.LowPart, value.HighPart};
}

void SetWriteTime(const std::wstring& path, const FILETIME& time)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

class CopiedWithOldTimes : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { g_watchKeywordFolder = GetParam(); }
    void TearDown() override { g_watchKeywordFolder = true; }
};

}  // namespace

TEST_P(CopiedWithOldTimes, OtherWordsOfTheSameSizeAreSeenByTheNextPass)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    const FILETIME old = AnHourAgo();
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "Notes\n"));
    const std::wstring path = CurrentKeywordFilePath(KeywordKind::Plain);
    ASSERT_NO_FATAL_FAILURE(SetWriteTime(path, old));
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"Notes 1"));
    }
    const int reads = KeywordFileReads(KeywordKind::Plain);
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"Notes 2"));
    }
    EXPECT_EQ(reads, KeywordFileReads(KeywordKind::Plain)) << "an unchanged file is not read again";

    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "Mates\n"));
    ASSERT_NO_FATAL_FAILURE(SetWriteTime(path, old));
    PassHolder pass;
    EXPECT_EQ(0, pass.Match(L"Notes 3"));
    EXPECT_EQ(1, pass.Match(L"Mates 1"));
}

TEST_P(CopiedWithOldTimes, ANewFileOfTheSameSizeAndTimeInTheOldOnesPlaceIsSeen)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    const FILETIME old = AnHourAgo();
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "Notes\n"));
    const std::wstring path = CurrentKeywordFilePath(KeywordKind::Plain);
    ASSERT_NO_FATAL_FAILURE(SetWriteTime(path, old));
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"Notes 1"));
    }
    // Written beside it and moved over it, as a sync tool does.
    const std::wstring beside = folder.file(L"incoming.tmp");
    ASSERT_TRUE(WriteFileBytes(beside, std::string("Mates\n")));
    ASSERT_NO_FATAL_FAILURE(SetWriteTime(beside, old));
    ASSERT_TRUE(MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    PassHolder pass;
    EXPECT_EQ(0, pass.Match(L"Notes 2"));
    EXPECT_EQ(1, pass.Match(L"Mates 2"));
}

INSTANTIATE_TEST_SUITE_P(Watching, CopiedWithOldTimes, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FolderWatched" : "FolderNotWatched");
                         });
