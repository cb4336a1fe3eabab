/*
 * Turns text into exact file bytes and moves them to and from disk, with no translation of
 * encoding or line ends on the way. Reading shares the file with everyone and retries for a while,
 * whereas writing and HeldFile ask for sole use and fail at once if they cannot get it. The time
 * helpers let a file look older than it is.
 */
#include "support/file_bytes.h"

#include <windows.h>

#include "support/test_support.h"

std::string Utf16LeBytes(const std::wstring& text, bool withMark)
{
    std::string bytes = withMark ? std::string("\xFF\xFE") : std::string();
    // Low byte first: U+7A93 becomes 93 7A. A character outside the basic plane is already two
    // wchar_t units on Windows and comes out as its surrogate pair.
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

std::string Utf8Bytes(const std::wstring& text, bool withMark)
{
    return (withMark ? std::string("\xEF\xBB\xBF") : std::string()) + Utf8(text);
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    // Sharing everything, the reader never stands in the program's way; a
    // replacement under way (its own handle carries delete access) or a
    // holder that shares nothing is waited out a little, so that a file
    // being written is not taken for a file that is gone.
    HANDLE file = INVALID_HANDLE_VALUE;
    // At most 50 tries 10 ms apart, about 500 ms. Errors other than a sharing violation, such as a
    // missing file, end the loop at once.
    for (int attempt = 0; attempt < 50; ++attempt) {
        file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) {
            break;
        }
        Sleep(10);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    unsigned char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(reinterpret_cast<const char*>(chunk), read);
    }
    CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS empties an existing file on opening, so a write that fails afterwards does not
    // leave the old content behind.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // Empty content needs no WriteFile call: `written` stays 0 and equals the size, so creating an
    // empty file counts as success.
    BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HeldFile::HeldFile(const std::wstring& path, bool create)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr))
{
}

void HeldFile::Release()
{
    // Resetting the handle makes a second call harmless, which matters because the destructor
    // calls Release() again after an explicit one.
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

bool SetWriteTime(const std::wstring& path, const FILETIME& time)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool set = SetFileTime(file, nullptr, nullptr, &time) != FALSE;
    CloseHandle(file);
    return set;
}

FILETIME AnHourAgo()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    // FILETIME counts 100 ns units, so an hour is 3600 * 10,000,000 = 36,000,000,000. The 64-bit
    // value carries the borrow from the low half into the high half.
    value.QuadPart -= 3600ull * 10000000ull;
    return FILETIME{value.LowPart, value.HighPart};
}
