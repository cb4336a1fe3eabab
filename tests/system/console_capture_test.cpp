/*
 * Checks RunAndCapture by running real child processes, chiefly emit_output.exe, which is told how
 * many bytes to write to standard output and standard error. The parameterised cases cover lengths
 * around the capacity, using a digit pattern to check content and guard bytes to check the
 * buffer's end. The remaining tests cover joined streams, a program that cannot start, leaked
 * handles and where cmd.exe is taken from. Capacity is in bytes, and buffers hold two more for the
 * terminator.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "support/named_case.h"
#include "support/test_support.h"
#include "system/console_capture.h"

namespace {

// The path is quoted because the binary folder may contain spaces, which would otherwise split the
// command line.
std::wstring EmitCommand(unsigned long outBytes, unsigned long errBytes)
{
    return L"\"" + BinaryFolder() + L"emit_output.exe\" " + std::to_wstring(outBytes) + L" " +
           std::to_wstring(errBytes);
}

// The expected byte at index i is the digit i modulo 10, so index 12 must hold '2'. A lost or
// repeated byte shifts the digits after it and shows up, unless the shift is a multiple of ten.
bool IsPattern(const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != static_cast<char>('0' + i % 10)) {
            return false;
        }
    }
    return true;
}

struct CaptureCase {
    unsigned long outBytes;
    unsigned long errBytes;
    DWORD capacity;
    bool expectedResult;
    size_t expectedLength;
};

}  // namespace

class ConsoleCaptureCases : public testing::TestWithParam<NamedCase<CaptureCase>> {};

TEST_P(ConsoleCaptureCases, CapturesTheFirstCapacityBytesTerminated)
{
    const CaptureCase& c = GetParam();
    // Guard bytes after capacity + 2 show that nothing is written past the buffer.
    std::vector<char> buffer(c.capacity + 2 + 16, 'X');
    bool result = RunAndCapture(EmitCommand(c.outBytes, c.errBytes).c_str(), buffer.data(), c.capacity);
    ASSERT_EQ(c.expectedResult, result);
    // A false result has met its expectation by now, and the buffer's content is not checked in
    // that case.
    if (!result) {
        return;
    }
    EXPECT_EQ(c.expectedLength, strlen(buffer.data()));
    EXPECT_TRUE(IsPattern(buffer.data(), c.expectedLength));
    // Two zero bytes follow the capacity, enough to end wide text as well. With capacity 512 they
    // sit at 512 and 513, and index 514 must still hold the guard 'X'.
    EXPECT_EQ('\0', buffer[c.capacity]);
    EXPECT_EQ('\0', buffer[c.capacity + 1]);
    EXPECT_EQ('X', buffer[c.capacity + 2]);
}

const NamedCase<CaptureCase> kCaptureCases[] = {
    {"ShortOutputWhole", {37, 0, 512, true, 37}},
    {"ExactlyCapacity", {8192, 0, 8192, true, 8192}},
    {"LongerThanCapacityIsCut", {9000, 0, 8192, true, 8192}},
    // Far beyond any pipe buffer: the child must not stall.
    {"MuchLongerThanThePipeDoesNotHang", {3 * 1024 * 1024, 0, 8192, true, 8192}},
    {"StandardErrorOnly", {0, 25, 512, true, 25}},
    {"NoOutputIsFalse", {0, 0, 512, false, 0}},
};

INSTANTIATE_TEST_SUITE_P(Outputs, ConsoleCaptureCases, testing::ValuesIn(kCaptureCases), CaseName());

TEST(ConsoleCapture, BothStreamsArriveInOnePipe)
{
    char buffer[512 + 2];
    ASSERT_TRUE(RunAndCapture(EmitCommand(10, 10).c_str(), buffer, 512));
    EXPECT_STREQ("01234567890123456789", buffer);
}

TEST(ConsoleCapture, MissingProgramIsFalse)
{
    char buffer[64 + 2];
    std::wstring missing = L"\"" + BinaryFolder() + L"no_such_program.exe\"";
    EXPECT_FALSE(RunAndCapture(missing.c_str(), buffer, 64));
}

TEST(ConsoleCapture, LeavesNoHandleOpen)
{
    char buffer[8192 + 2];
    // Warm up whatever the runtime opens once.
    RunAndCapture(EmitCommand(10, 0).c_str(), buffer, 8192);
    // The baseline is taken after the warm-up run. The three runs that follow take different ways
    // out: output cut at the capacity, no output, and a program that does not exist.
    DWORD before = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    RunAndCapture(EmitCommand(100000, 10).c_str(), buffer, 8192);
    RunAndCapture(EmitCommand(0, 0).c_str(), buffer, 8192);
    RunAndCapture(L"\"Z:\\no\\such\\program.exe\"", buffer, 8192);
    DWORD after = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
    EXPECT_EQ(before, after);
}

TEST(ConsoleCapture, ShellComesFromTheSystemFolderNotTheCurrentOne)
{
    // A cmd.exe planted in the current folder (and so first on the
    // search path of CreateProcess) must never run.
    ScratchFolder folder;
    ASSERT_TRUE(CopyFileW((BinaryFolder() + L"emit_output.exe").c_str(), folder.file(L"cmd.exe").c_str(), FALSE));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));

    // 257 wide characters are 514 bytes, matching the capacity of 512 plus the two terminator
    // bytes. The /u switch makes cmd.exe write UTF-16, so the bytes can be read as wide text.
    wchar_t banner[256 + 1];
    bool result = RunAndCapture(L"cmd.exe /u /c ver.exe", banner, 512);
    // Restored before the assertions, since a failing ASSERT leaves the test at once. The scratch
    // folder also cannot be removed while it is the current folder.
    SetCurrentDirectoryW(previous);

    // The banner is not initialised, so it may be read only after a successful capture.
    ASSERT_TRUE(result);
    EXPECT_NE(std::wstring::npos, std::wstring(banner).find(L"Windows")) << Utf8(banner);
}
