#include "keywords/keyword_files.h"

#include <wchar.h>
#include <windows.h>

#include "system/system_state.h"
#include "keywords/keyword_decode.h"

namespace {

// Chunks of an open file for the decoder.
struct FileChunks {
    HANDLE file;
    unsigned char chunk[64 * 1024];
};

bool NextFileChunk(void* context, const unsigned char** bytes, size_t* size)
{
    FileChunks* chunks = static_cast<FileChunks*>(context);
    DWORD got = 0;
    // A read error ends the text; what was read before it stays.
    if (!ReadFile(chunks->file, chunks->chunk, sizeof chunks->chunk, &got, nullptr) || got == 0) {
        return false;
    }
    *bytes = chunks->chunk;
    *size = got;
    return true;
}

}  // namespace

int KeywordFilePath(KeywordKind kind, wchar_t* path, size_t capacity)
{
    const wchar_t* format = L"%ls%ls_%d_keyword.txt";
    if (kind == KeywordKind::Wildcard) {
        format = L"%ls%ls_%d_keyword_wc.txt";
    } else if (kind == KeywordKind::Regex) {
        format = L"%ls%ls_%d_keyword_re.txt";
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

int ReadKeywordFile(const wchar_t* path, wchar_t* buffer)
{
    if (!path[0]) {
        return 0;
    }
    // Same sharing as the runtime's own open for reading: an editor may have it open.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // A pipe or a device in the file's place would block the read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return 0;
    }
    // The chunk is too large for a comfortable stack frame.
    FileChunks* chunks = static_cast<FileChunks*>(HeapAlloc(GetProcessHeap(), 0, sizeof(FileChunks)));
    int count = 0;
    if (chunks) {
        chunks->file = file;
        count = DecodeKeywordStream(NextFileChunk, chunks, buffer);
        HeapFree(GetProcessHeap(), 0, chunks);
    }
    CloseHandle(file);
    return count;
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
