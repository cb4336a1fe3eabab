#include "keywords/keyword_files.h"

#include <wchar.h>
#include <windows.h>

#include "system/system_state.h"

int KeywordFilePath(KeywordKind kind, wchar_t* path, size_t capacity)
{
    const wchar_t* format = L"%ls%ls_%d_keyword.txt";
    if (kind == KeywordKind::Wildcard) {
        format = L"%ls%ls_%d_keyword_wc.txt";
    } else if (kind == KeywordKind::Regex) {
        format = L"%ls%ls_%d_keyword_re.txt";
    } else if (kind == KeywordKind::Program) {
        format = L"%ls%ls_%d_keyword_exe.txt";
    }
    // A cut path would name another file.
    const int written = _snwprintf_s(path, capacity, _TRUNCATE, format, g_system->ProgramDirectory, g_system->UserName,
                                     g_system->Settings.CURRENT);
    if (written < 0) {
        if (capacity > 0) {
            path[0] = L'\0';
        }
        return 0;
    }
    return 1;
}

int ReadKeywordFileContent(const wchar_t* path, KeywordFileContent* content)
{
    content->bytes.clear();
    content->size = 0;
    content->writeTime = 0;
    if (!path[0]) {
        return 0;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        CloseHandle(file);
        return 0;
    }
    content->size = (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    content->writeTime = (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                         information.ftLastWriteTime.dwLowDateTime;
    const size_t wanted = content->size < kKeywordFileReadLimit ? static_cast<size_t>(content->size) : kKeywordFileReadLimit;
    int result = 1;
    try {
        content->bytes.resize(wanted);
        size_t have = 0;
        // A read error ends the text; what was read before it stays.
        while (have < wanted) {
            DWORD got = 0;
            const DWORD ask = static_cast<DWORD>(wanted - have < (1u << 20) ? wanted - have : (1u << 20));
            if (!ReadFile(file, content->bytes.data() + have, ask, &got, nullptr) || got == 0) {
                break;
            }
            have += got;
        }
        content->bytes.resize(have);
    } catch (...) {
        content->bytes.clear();
        result = -1;
    }
    CloseHandle(file);
    return result;
}
