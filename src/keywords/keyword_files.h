// Keyword files beside the executable: one per user, set and kind.
#pragma once

#include <stddef.h>

#include <vector>

// In the order a pass asks them.
enum class KeywordKind { Plain, Wildcard, Regex, Program };
constexpr int kKeywordKinds = 4;

constexpr int kKeywordEntries = 1024;
constexpr int kKeywordEntryLength = 1024;  // characters, terminator included
constexpr size_t kKeywordBufferBytes = sizeof(wchar_t) * kKeywordEntries * kKeywordEntryLength;  // 2 MiB

// The file of that kind for the current user and keyword set. 0 when the
// path does not fit into capacity characters (nothing usable is written then).
int KeywordFilePath(KeywordKind kind, wchar_t* path, size_t capacity);

// A keyword file's first bytes, with its size, times and identity. At most
// what 1024 entries of 1023 characters can take (4 bytes each at most, a
// mark and the look-ahead) is read: only over-long lines, which are no
// keywords, can push entries past it.
constexpr size_t kKeywordFileReadLimit = 3 + 4 * static_cast<size_t>(kKeywordEntries) * kKeywordEntryLength + 8;
struct KeywordFileContent {
    std::vector<unsigned char> bytes;
    unsigned long long size = 0;
    unsigned long long writeTime = 0;
    // A tool that copies with the old times (cp -p, robocopy, a sync tool)
    // gives the write time back but cannot give back the change time, and
    // one that puts a new file in the old one's place changes its identity.
    unsigned long long changeTime = 0;
    unsigned long long fileIndex = 0;
    unsigned long volume = 0;
    // There, but it could not be opened (another program holds it without
    // sharing, or it may not be read): it is tried again at the next pass.
    bool unreadable = false;
};

// Takes over the size, times and identity of `from`.
void KeepKeywordFileStamp(KeywordFileContent* kept, const KeywordFileContent& from);

// A count of the changes seen in the program folder, which holds the
// keyword files; taken before a file is read, it tells later whether
// anything in the folder changed since. kKeywordFolderUnwatched when the
// folder cannot be watched.
constexpr unsigned long long kKeywordFolderUnwatched = ~0ull;
unsigned long long KeywordFolderChanges();
void StopWatchingKeywordFolder();
// A pass looks at its files as at one moment: the folder is asked once
// from here on (asking goes through the wine server or the kernel).
void BeginKeywordFolderLook();
// Tests turn it off to try what happens where watching fails.
extern bool g_watchKeywordFolder;

// What a look at the file, without reading it, tells of `kept` (read
// when the folder's count of changes was `seenChanges`): 1 it is the same,
// 0 there is no such file, -1 it may have changed. Where the folder is
// watched, nothing in it changed since; else the same size, write time,
// change time and identity. Its write time goes to *writeTime.
int LookAtKeywordFile(const wchar_t* path, const KeywordFileContent& kept, bool keptPresent,
                      unsigned long long seenChanges, unsigned long long* writeTime);

// 1 when path names a disk file that could be read into content, 0 when
// it cannot be opened (content->unreadable when it is there all the same)
// or is no disk file (a pipe or a device would block), -1 when there was
// no memory for its bytes.
int ReadKeywordFileContent(const wchar_t* path, KeywordFileContent* content);
