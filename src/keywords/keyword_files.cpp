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
    const int written = _snwprintf_s(path, capacity, _TRUNCATE, format, System().ProgramDirectory, System().UserName,
                                     System().Settings.CURRENT);
    if (written < 0) {
        if (capacity > 0) {
            path[0] = L'\0';
        }
        return 0;
    }
    return 1;
}

static unsigned long long Join(DWORD high, DWORD low)
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    return (static_cast<unsigned long long>(high) << 32) | low;
}

// False when the handle is no disk file or its information cannot be read.
static bool ReadStampOf(HANDLE file, KeywordFileContent* content)
{
    BY_HANDLE_FILE_INFORMATION information;
    FILE_BASIC_INFO basic;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        return false;
    }
    content->size = Join(information.nFileSizeHigh, information.nFileSizeLow);
    content->writeTime = Join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
    content->fileIndex = Join(information.nFileIndexHigh, information.nFileIndexLow);
    content->volume = information.dwVolumeSerialNumber;
    // Not every file system keeps a change time: then the rest must do.
    content->changeTime = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
                              ? static_cast<unsigned long long>(basic.ChangeTime.QuadPart)
                              : 0;
    return true;
}

static int ReadKeywordFileStamp(const wchar_t* path, KeywordFileContent* stamp)
{
    // Asks for attributes only and shares everything, so a look neither blocks a program writing
    // the file nor is refused by one holding it open.
    HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Just these two errors prove the file absent. Any other, such as access denied, is -1, so
        // that the caller does not take the file for gone.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
    }
    const bool read = ReadStampOf(file, stamp);
    CloseHandle(file);
    return read ? 1 : -1;
}

// Where the file system keeps no change time both sides hold 0, and the other four fields decide.
static bool SameKeywordFileStamp(const KeywordFileContent& a, const KeywordFileContent& b)
{
    return a.size == b.size && a.writeTime == b.writeTime && a.changeTime == b.changeTime &&
           a.fileIndex == b.fileIndex && a.volume == b.volume;
}

void KeepKeywordFileStamp(KeywordFileContent* kept, const KeywordFileContent& from)
{
    kept->size = from.size;
    kept->writeTime = from.writeTime;
    kept->changeTime = from.changeTime;
    kept->fileIndex = from.fileIndex;
    kept->volume = from.volume;
}

bool g_watchKeywordFolder = true;

static HANDLE s_folderWatch = nullptr;
static wchar_t s_watchedFolder[kPathCapacity];
static unsigned long long s_folderChanges = 0;
static bool s_lookAsked = false;  // the folder was asked since BeginKeywordFolderLook
static unsigned long long s_lookChanges = 0;
// Changes come in bursts; past this many at one look, one more counts for all.
constexpr int kChangesTakenAtOnce = 64;

void BeginKeywordFolderLook()
{
    s_lookAsked = false;
}

// The count at this look, asked of the folder once a pass.
static unsigned long long KeywordFolderChangesAtThisLook()
{
    if (!s_lookAsked) {
        s_lookChanges = KeywordFolderChanges();
        s_lookAsked = true;
    }
    return s_lookChanges;
}

void StopWatchingKeywordFolder()
{
    if (s_folderWatch) {
        FindCloseChangeNotification(s_folderWatch);
        s_folderWatch = nullptr;
    }
    s_watchedFolder[0] = L'\0';
    s_lookAsked = false;
}

unsigned long long KeywordFolderChanges()
{
    const wchar_t* folder = System().ProgramDirectory;
    if (!g_watchKeywordFolder || folder[0] == L'\0') {
        StopWatchingKeywordFolder();
        return kKeywordFolderUnwatched;
    }
    if (!s_folderWatch || lstrcmpiW(s_watchedFolder, folder) != 0) {
        StopWatchingKeywordFolder();
        HANDLE watch = FindFirstChangeNotificationW(
            folder, FALSE,
            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                FILE_NOTIFY_CHANGE_ATTRIBUTES);
        if (watch == INVALID_HANDLE_VALUE) {
            return kKeywordFolderUnwatched;
        }
        s_folderWatch = watch;
        wcsncpy_s(s_watchedFolder, kPathCapacity, folder, _TRUNCATE);
        // Nothing read before the watch began counts as seen.
        ++s_folderChanges;
    }
    for (int taken = 0; taken < kChangesTakenAtOnce && WaitForSingleObject(s_folderWatch, 0) == WAIT_OBJECT_0;
         ++taken) {
        ++s_folderChanges;
        if (!FindNextChangeNotification(s_folderWatch)) {
            StopWatchingKeywordFolder();
            return kKeywordFolderUnwatched;
        }
    }
    return s_folderChanges;
}

int LookAtKeywordFile(const wchar_t* path, const KeywordFileContent& kept, bool keptPresent,
                      unsigned long long seenChanges, unsigned long long* writeTime)
{
    const unsigned long long changes = KeywordFolderChangesAtThisLook();
    if (changes != kKeywordFolderUnwatched) {
        // Any write, rename or new file since the read would have been seen,
        // whatever times the writer left behind.
        if (changes != seenChanges) {
            // Also taken when the file was read unwatched: seenChanges is then
            // kKeywordFolderUnwatched, which equals no real count.
            return -1;
        }
        *writeTime = kept.writeTime;
        return keptPresent ? 1 : 0;
    }
    // Not watched: the file's own change time and identity must agree too.
    KeywordFileContent now;
    const int found = ReadKeywordFileStamp(path, &now);
    if (found <= 0) {
        // *writeTime is left untouched on this path.
        return found;
    }
    *writeTime = now.writeTime;
    return SameKeywordFileStamp(now, kept) ? 1 : -1;
}

int ReadKeywordFileContent(const wchar_t* path, KeywordFileContent* content)
{
    content->bytes.clear();
    content->size = 0;
    content->writeTime = 0;
    content->unreadable = false;
    if (!path[0]) {
        return 0;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Held by an editor or a scanner, say: letting go of it changes
        // nothing a watch or a time stamp would see.
        const DWORD error = GetLastError();
        content->unreadable = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        return 0;
    }
    if (!ReadStampOf(file, content)) {
        CloseHandle(file);
        return 0;
    }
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
