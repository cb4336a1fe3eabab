// Files as the bytes on disk: keyword, settings and record files are
// written and read back as strings of bytes, in the encodings the program
// reads (UTF-16LE or UTF-8, with or without a byte-order mark).
#pragma once

#include <windows.h>

#include <string>

std::string Utf16LeBytes(const std::wstring& text, bool withMark = true);
std::string Utf8Bytes(const std::wstring& text, bool withMark = true);

// Empty when the file cannot be read (a holder that shares nothing is
// waited for half a second).
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

// Gives the file this write time, as cp -p, robocopy or a sync tool leave
// it; false when that cannot be done.
bool SetWriteTime(const std::wstring& path, const FILETIME& time);
FILETIME AnHourAgo();

// Holds a file open with no sharing, as a backup program or a virus scanner
// may: the program's writes, replacements and removals of it really fail
// (a read-only attribute does not stop them when the tests run as root).
// `create` makes the file when it is missing.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path, bool create = false);
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release();

private:
    HANDLE handle_;
};
