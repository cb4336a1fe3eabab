/*
 * Puts the record of pinned windows through failing writes and checks both what the user is told
 * and what stays on disk. The fixture moves the program into a scratch folder and has balloon
 * texts collected in g_balloonTexts. A test changes the table through Record or an unregister
 * call, waits for the writer thread, and then shows the notices, so the write is settled before
 * the balloons and the file are compared. The trouble comes from outside the writer: a held file,
 * a reading thread, or a folder that takes the new record's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/pin_notices.h"
#include "app/start_steps.h"
#include "app/tray_icon.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "support/file_bytes.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

// A record that cannot be written is told once per run in a balloon of the
// tray icon; each change tries again; the last good record stays.
namespace {

// Split around the path, which lies in the scratch folder and is known only at run time.
const std::wstring kExpectedHead = L"固定したウィンドウの記録を書き込めません（";
const std::wstring kExpectedTail = L"）。Lowpane が異常終了すると、固定中のウィンドウを元に戻せません。";

std::string Text(const std::string& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class RecordTrouble : public testing::Test {
protected:
    void SetUp() override
    {
        StartRecordingBalloons();
        UseProgramFolder(folder_.path());
        FindPinnedRecordPath();
        TakePinningNotices(nullptr);
        for (HWND& window : windows_) {
            window = foreign_.Create(L"記録される窓", L"LowpaneForeignWindow", WS_OVERLAPPEDWINDOW);
            ASSERT_NE(nullptr, window);
        }
    }
    void TearDown() override { StopRecordingBalloons(); }

    // Into the table and the record, as a pin does before it changes the window.
    void Record(HWND window)
    {
        RegisteredWindow entry = {};
        entry.handle = window;
        entry.processId = foreign_.processId();
        entry.savedStyle = WS_OVERLAPPEDWINDOW;
        entry.placement.length = sizeof(WINDOWPLACEMENT);
        // A fatal assertion leaves only this method, so the tests wrap each call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(1, InsertRegisteredWindow(entry));
        WritePinnedRecord();
        // A reader hands the rewrite to the record's writer thread.
        ASSERT_TRUE(WaitForPinnedRecordWriter(5000));
        // Comes after the wait, so that a failure met by the writer thread is already there to be
        // told.
        ShowPinningNotices(nullptr);
    }

    std::wstring path() const { return PinnedRecordPath(); }

    ScratchFolder folder_;
    ForeignWindowHost foreign_;
    HWND windows_[3] = {};
};

// Looks for a whole field: handle 0x1a2 is searched as "\nW 1a2 ", so neither 1a2f nor 51a2
// matches. The hexadecimal digits are lower case, without 0x or leading zeros.
bool Names(const std::string& record, HWND window)
{
    char handle[32];
    snprintf(handle, sizeof handle, "\nW %llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return record.find(handle) != std::string::npos;
}

}  // namespace

TEST_F(RecordTrouble, AFileHeldWithoutSharingIsToldOnceWithItsPathAndTheLastGoodRecordStays)
{
    ASSERT_NO_FATAL_FAILURE(Record(windows_[0]));
    ASSERT_TRUE(g_balloonTexts.empty());
    HeldFile held(path());
    ASSERT_TRUE(held.held());

    ASSERT_NO_FATAL_FAILURE(Record(windows_[1]));
    ASSERT_EQ(1u, g_balloonTexts.size());
    EXPECT_EQ(kExpectedHead + path() + kExpectedTail, g_balloonTexts[0]);
    EXPECT_EQ(1, PinnedRecordUnwritable());
    ASSERT_NO_FATAL_FAILURE(Record(windows_[2]));
    EXPECT_EQ(1u, g_balloonTexts.size()) << "once per run";

    // While the file is held without sharing, the test could not open it to read either.
    held.Release();
    const std::string kept = Text(ReadFileBytes(path()));
    EXPECT_TRUE(Names(kept, windows_[0])) << "the last good record";
    EXPECT_FALSE(Names(kept, windows_[1]));

    // The next change tries again, and writes everything.
    UnregisterWindow(windows_[2]);
    ASSERT_TRUE(WaitForPinnedRecordWriter(5000));
    ShowPinningNotices(nullptr);
    // A successful write clears the trouble flag, and the recovery itself adds no balloon.
    EXPECT_EQ(0, PinnedRecordUnwritable());
    const std::string now = Text(ReadFileBytes(path()));
    EXPECT_TRUE(Names(now, windows_[0]));
    EXPECT_TRUE(Names(now, windows_[1]));
    EXPECT_FALSE(Names(now, windows_[2]));
    EXPECT_EQ(1u, g_balloonTexts.size());
}

// A scanner's look at the file just written lasts milliseconds: it is
// waited out, and nobody is told.
struct BriefLook {
    std::wstring path;
    HANDLE opened;
};

DWORD WINAPI LookBriefly(void* parameter)
{
    BriefLook* look = static_cast<BriefLook*>(parameter);
    // Without FILE_SHARE_DELETE the file cannot be replaced or deleted while this handle is open.
    HANDLE file = CreateFileW(look->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Signalled even when the open failed, so the test need not sit out its timeout; the exit code
    // tells which it was.
    SetEvent(look->opened);
    Sleep(30);
    CloseHandle(file);
    return file != INVALID_HANDLE_VALUE;
}

TEST_F(RecordTrouble, AReaderThatLetsGoWithinMillisecondsIsWaitedOutAndNotTold)
{
    ASSERT_NO_FATAL_FAILURE(Record(windows_[0]));
    BriefLook look = {path(), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE reader = CreateThread(nullptr, 0, LookBriefly, &look, 0, nullptr);
    ASSERT_NE(nullptr, reader);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(look.opened, 10000));

    ASSERT_NO_FATAL_FAILURE(Record(windows_[1]));
    // The thread reads look from this stack frame, so it has to end before the event is closed and
    // the test returns.
    WaitForSingleObject(reader, 10000);
    DWORD opened = 0;
    GetExitCodeThread(reader, &opened);
    CloseHandle(reader);
    CloseHandle(look.opened);
    ASSERT_EQ(1u, opened) << "the look held the file";
    EXPECT_TRUE(g_balloonTexts.empty());
    EXPECT_EQ(0, PinnedRecordUnwritable());
    const std::string now = Text(ReadFileBytes(path()));
    EXPECT_TRUE(Names(now, windows_[0]));
    EXPECT_TRUE(Names(now, windows_[1]));
}

TEST_F(RecordTrouble, AFolderWhereTheNewRecordGoesIsToldAndTheOldRecordIsNotRemoved)
{
    ASSERT_NO_FATAL_FAILURE(Record(windows_[0]));
    // A folder of this name keeps a file of the same name from being created.
    ASSERT_TRUE(CreateDirectoryW((path() + L".new").c_str(), nullptr));

    ASSERT_NO_FATAL_FAILURE(Record(windows_[1]));
    ASSERT_EQ(1u, g_balloonTexts.size());
    EXPECT_NE(std::wstring::npos, g_balloonTexts[0].find(path()));
    EXPECT_TRUE(Names(Text(ReadFileBytes(path())), windows_[0]));
    RemoveDirectoryW((path() + L".new").c_str());
}

TEST_F(RecordTrouble, ARecordThatCannotBeRemovedWhenNothingIsPinnedIsTold)
{
    ASSERT_NO_FATAL_FAILURE(Record(windows_[0]));
    HeldFile held(path());
    ASSERT_TRUE(held.held());
    // With the table empty the record is due for removal, which the held file prevents.
    UnregisterAll();
    ASSERT_TRUE(WaitForPinnedRecordWriter(5000));
    ShowPinningNotices(nullptr);
    EXPECT_EQ(1u, g_balloonTexts.size());
    held.Release();
    EXPECT_TRUE(FileExists(path()));
}
