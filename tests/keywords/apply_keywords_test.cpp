#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "keyword_test_support.h"
#include "keywords/apply_keywords.h"
#include "keywords/matchers.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "reference_matchers.h"
#include "support/foreign_windows.h"
#include "system/settings.h"

namespace {

bool IsRegistered(HWND window)
{
    for (int i = 0; i < RegisteredWindows().count; ++i) {
        if (RegisteredWindows().entries[i].handle == window) {
            return true;
        }
    }
    return false;
}

// Message boxes have the window class #32770. The search keeps to this process, so dialogs of
// other programs on the same desktop do not disturb the test.
bool AnyMessageBoxOfOurs()
{
    for (HWND box : TopLevelWindowsOf(GetCurrentProcessId(), L"#32770")) {
        if (IsWindowVisible(box)) {
            return true;
        }
    }
    return false;
}

// A keyword "file" that is a named pipe: each time the program opens it,
// it is counted and given `content`. Shows whether a file was read at all.
class KeywordPipe {
public:
    explicit KeywordPipe(const std::wstring& path) : path_(path)
    {
        // Started in the constructor's body, when all members exist. The thread member is declared
        // before the mutex and the flags, so starting it in the initializer list would let Serve
        // use them before they are constructed.
        thread_ = std::thread([this] { Serve(); });
        // Until the first pipe exists the path names nothing, and a test would then see a missing
        // file instead of a pipe.
        WaitUntil([this] { return listening_.load(); }, 5000);
    }
    ~KeywordPipe()
    {
        // Set before the waking connection is made, so Serve finds it set after its wait, does not
        // count that client, and leaves the loop.
        stopping_ = true;
        // Wakes the server from its wait for a client.
        HANDLE client = CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE) {
            CloseHandle(client);
        }
        thread_.join();
    }
    void SetContent(const std::string& content)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        content_ = content;
    }
    int opened() const { return opened_.load(); }

private:
    void Serve()
    {
        while (!stopping_) {
            // One instance at a time is allowed, so each round has to close its pipe before the
            // next round can create one under the same name.
            HANDLE pipe = CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536,
                                           65536, 0, nullptr);
            if (pipe == INVALID_HANDLE_VALUE) {
                return;
            }
            listening_ = true;
            // A client can connect between the creation of the pipe and this call.
            // ConnectNamedPipe then returns FALSE with ERROR_PIPE_CONNECTED, which is a connection
            // all the same.
            const BOOL connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
            if (connected && !stopping_) {
                ++opened_;
                std::string content;
                {
                    // Copied under the lock and written without it, so a client that reads slowly
                    // does not hold up SetContent.
                    std::lock_guard<std::mutex> lock(mutex_);
                    content = content_;
                }
                DWORD written = 0;
                WriteFile(pipe, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
                // Waits until the client has read everything; disconnecting at once would throw
                // away what is still in the pipe.
                FlushFileBuffers(pipe);
                DisconnectNamedPipe(pipe);
            }
            CloseHandle(pipe);
        }
    }

    std::wstring path_;
    std::thread thread_;
    std::mutex mutex_;
    std::string content_;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> opened_{0};
};

class ApplyKeywordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder.path(), L"tester");
        ASSERT_TRUE(host.running());
    }
    // Runs before the members are destroyed, so the pins are undone while the windows and the fake
    // desktop still exist. The members then go in reverse order: host, desktop, folder.
    void TearDown() override { UnregisterAll(); }

    ScratchFolder folder;
    // Pins are made only under the shell's desktop.
    FakeDesktopHost desktop{L"Progman", true};
    ForeignWindowHost host;
};

// The visible top-level windows in enumeration order, as the candidate list sees them.
std::vector<HWND> VisibleTopLevelWindows()
{
    std::vector<HWND> visible;
    for (HWND window : TopLevelWindowsOf(0, nullptr)) {
        if (IsWindowVisible(window)) {
            visible.push_back(window);
        }
    }
    return visible;
}

}  // namespace

TEST_F(ApplyKeywordsTest, WithoutKeywordFilesNothingIsRegisteredAndNothingShown)
{
    HWND windows[] = {host.Create(L"Notepad"), host.Create(L"メモ帳"), host.Create(L"")};
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_GE(Candidates().count, 2) << "the candidates were collected";
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_FALSE(AnyMessageBoxOfOurs());
    for (HWND window : windows) {
        EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    }
}

TEST_F(ApplyKeywordsTest, EachKindHitsAndOnlyHitsAreRegistered)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(L"メモ帳\r\n")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf8Bytes(L"Wild*（LowpaneForeignWindow）\r\n")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, "[broken\r\n^Re+gex[0-9]+\r\n"));
    HWND plain = host.Create(L"無題 - メモ帳");
    HWND wildcard = host.Create(L"Wildlife");
    HWND regex = host.Create(L"Reeegex42");
    HWND none = host.Create(L"Nothing here");
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(plain));
    EXPECT_TRUE(IsRegistered(wildcard));
    EXPECT_TRUE(IsRegistered(regex));
    EXPECT_FALSE(IsRegistered(none));
    EXPECT_EQ(3, RegisteredWindows().count);
    EXPECT_FALSE(AnyMessageBoxOfOurs());
}

TEST_F(ApplyKeywordsTest, APlainHitLeavesTheLaterFilesUnread)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(L"（LowpaneForeignWindow）")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf16LeBytes(L"*")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L".")));
    const int plainReads = KeywordFileReads(KeywordKind::Plain);
    const int wildcardReads = KeywordFileReads(KeywordKind::Wildcard);
    const int regexReads = KeywordFileReads(KeywordKind::Regex);

    HWND first = host.Create(L"First");
    HWND second = host.Create(L"Second");
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(first));
    EXPECT_TRUE(IsRegistered(second));
    EXPECT_EQ(plainReads + 1, KeywordFileReads(KeywordKind::Plain));
    EXPECT_EQ(wildcardReads, KeywordFileReads(KeywordKind::Wildcard));
    EXPECT_EQ(regexReads, KeywordFileReads(KeywordKind::Regex));

    // Once the plain file hits nothing, the later ones are read, once a pass.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(L"no such keyword")));
    HWND third = host.Create(L"Third");
    HWND fourth = host.Create(L"Fourth");
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(third));
    EXPECT_TRUE(IsRegistered(fourth));
    EXPECT_EQ(plainReads + 2, KeywordFileReads(KeywordKind::Plain));
    EXPECT_EQ(wildcardReads + 1, KeywordFileReads(KeywordKind::Wildcard));
    EXPECT_EQ(regexReads, KeywordFileReads(KeywordKind::Regex));
}

TEST_F(ApplyKeywordsTest, KeywordFilesThatArePipesAreNeverRead)
{
    // A pipe (or a device) in a keyword file's place could block the read
    // for as long as its other end likes: it counts as no file.
    wchar_t userName[kUserNameCapacity];
    _snwprintf_s(userName, kUserNameCapacity, _TRUNCATE, L"lowpane-keywords-%lu", GetCurrentProcessId());
    UseProgramFolder(L"\\\\.\\pipe\\", userName);
    KeywordPipe plain(CurrentKeywordFilePath(KeywordKind::Plain));
    KeywordPipe wildcard(CurrentKeywordFilePath(KeywordKind::Wildcard));
    KeywordPipe regex(CurrentKeywordFilePath(KeywordKind::Regex));
    plain.SetContent(Utf16LeBytes(L"（LowpaneForeignWindow）"));
    wildcard.SetContent(Utf16LeBytes(L"*"));
    regex.SetContent(Utf16LeBytes(L"."));

    HWND first = host.Create(L"First");
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_FALSE(IsRegistered(first));
    EXPECT_EQ(0, RegisteredWindows().count);

    TestKeywordBuffer buffer;
    EXPECT_EQ(0, ReadKeywordFile(CurrentKeywordFilePath(KeywordKind::Plain).c_str(), buffer.get()));
    EXPECT_EQ(0, MatchPlainKeywords(L"x（LowpaneForeignWindow）", buffer.get()));
    EXPECT_EQ(0, MatchWildcardKeywords(L"x", buffer.get()));
}

TEST_F(ApplyKeywordsTest, ApplyingTwiceRegistersNothingTheSecondTime)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf16LeBytes(L"*（LowpaneForeignWindow）")));
    HWND a = host.Create(L"A");
    HWND b = host.Create(L"B");
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(a));
    EXPECT_TRUE(IsRegistered(b));
    const int count = RegisteredWindows().count;
    EXPECT_EQ(2, count);
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_EQ(count, RegisteredWindows().count);
}

TEST_F(ApplyKeywordsTest, WithNoTitleAnUntitledWindowIsNeverRegistered)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf16LeBytes(L"*（LowpaneForeignWindow）")));
    HWND titled = host.Create(L"Titled");
    HWND untitled = host.Create(L"");
    SetSetting(&AppSettings::NO_TITLE, 1);
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(titled));
    EXPECT_FALSE(IsRegistered(untitled));

    SetSetting(&AppSettings::NO_TITLE, 0);
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(untitled));
}

TEST_F(ApplyKeywordsTest, OnlyTheFirst256EligibleWindowsAreTested)
{
    std::vector<HWND> created;
    for (int i = 0; i < 262; ++i) {
        HWND window = host.Create(L"Window #" + std::to_wstring(i) + L"#", L"LowpaneForeignWindow",
                                  kForeignDefaultStyle, 0, i, i, 200, 100);
        ASSERT_NE(nullptr, window);
        created.push_back(window);
    }
    const std::vector<HWND> order = VisibleTopLevelWindows();
    ASSERT_GT(order.size(), 258u);
    // Keywords for the windows around place 256 of the enumeration only, so
    // few are pinned and the border shows.
    std::wstring keywords;
    std::vector<size_t> places;
    for (size_t place = 250; place < order.size() && place < 262; ++place) {
        if (std::find(created.begin(), created.end(), order[place]) != created.end()) {
            keywords += WindowText(order[place]) + L"（LowpaneForeignWindow）\r\n";
            places.push_back(place);
        }
    }
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(keywords)));
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_EQ(256, Candidates().count);
    int before = 0;
    int after = 0;
    for (size_t place : places) {
        EXPECT_EQ(place < 256, IsRegistered(order[place])) << "window at enumeration place " << place;
        (place < 256 ? before : after) += 1;
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

TEST_F(ApplyKeywordsTest, ANestedPassIsRefused)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf16LeBytes(L"*")));
    HWND window = host.Create(L"Nested");
    ASSERT_TRUE(EnterKeywordPass());
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_EQ(0, Candidates().count);
    EXPECT_FALSE(IsRegistered(window));
    LeaveKeywordPass();
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_TRUE(IsRegistered(window));
    EXPECT_FALSE(KeywordPassRunning());
}

TEST_F(ApplyKeywordsTest, AFileHeldAtOnePassCountsAtTheNextOnceItsHolderLetsGo)
{
    // An editor or a virus scanner holds the file without sharing while keywords are applied.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(L"保留中\r\n")));
    HWND first = host.Create(L"保留中のメモ");
    ASSERT_NE(nullptr, first);
    HANDLE holder = CreateFileW(CurrentKeywordFilePath(KeywordKind::Plain).c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    ApplyKeywords(false);
    EXPECT_FALSE(IsRegistered(first));
    EXPECT_FALSE(AnyMessageBoxOfOurs());
    ApplyKeywords(false);
    EXPECT_FALSE(IsRegistered(first)) << "still held";
    // Let go without a change of its own: the next pass reads it.
    CloseHandle(holder);
    ApplyKeywords(false);
    EXPECT_TRUE(IsRegistered(first));
    HWND second = host.Create(L"保留中のメモ 2");
    ApplyKeywords(false);
    EXPECT_TRUE(IsRegistered(second));
}
