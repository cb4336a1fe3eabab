#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "keyword_test_support.h"
#include "keywords/keyword_files.h"
#include "keywords/matchers.h"
#include "support/file_bytes.h"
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

// "Notes" written an hour ago, and one pass that read it.
class CopiedWithOldTimes : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        g_watchKeywordFolder = GetParam();
        UseProgramFolder(folder.path(), L"tester");
        ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "Notes\n"));
        path = CurrentKeywordFilePath(KeywordKind::Plain);
        ASSERT_TRUE(SetWriteTime(path, old));
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"Notes 1"));
    }
    void TearDown() override { g_watchKeywordFolder = true; }

    ScratchFolder folder;
    const FILETIME old = AnHourAgo();
    std::wstring path;
};

}  // namespace

TEST_P(CopiedWithOldTimes, OtherWordsOfTheSameSizeAreSeenByTheNextPass)
{
    const int reads = KeywordFileReads(KeywordKind::Plain);
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"Notes 2"));
    }
    EXPECT_EQ(reads, KeywordFileReads(KeywordKind::Plain)) << "an unchanged file is not read again";

    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "Mates\n"));
    ASSERT_TRUE(SetWriteTime(path, old));
    PassHolder pass;
    EXPECT_EQ(0, pass.Match(L"Notes 3"));
    EXPECT_EQ(1, pass.Match(L"Mates 1"));
}

TEST_P(CopiedWithOldTimes, ANewFileOfTheSameSizeAndTimeInTheOldOnesPlaceIsSeen)
{
    // Written beside it and moved over it, as a sync tool does.
    const std::wstring beside = folder.file(L"incoming.tmp");
    ASSERT_TRUE(WriteFileBytes(beside, std::string("Mates\n")));
    ASSERT_TRUE(SetWriteTime(beside, old));
    ASSERT_TRUE(MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    PassHolder pass;
    EXPECT_EQ(0, pass.Match(L"Notes 2"));
    EXPECT_EQ(1, pass.Match(L"Mates 2"));
}

INSTANTIATE_TEST_SUITE_P(Watching, CopiedWithOldTimes, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FolderWatched" : "FolderNotWatched");
                         });
