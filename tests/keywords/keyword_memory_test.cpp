#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "keyword_test_support.h"
#include "keywords/apply_keywords.h"
#include "keywords/matchers.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "support/foreign_windows.h"
#include "support/lowpane_process.h"
#include "system/settings.h"

namespace {

// The keyword buffer is refused by routing this program's own imported
// HeapAlloc through a filter: the real allocation path, made to fail.
typedef LPVOID(WINAPI* HeapAllocProc)(HANDLE, DWORD, SIZE_T);
HeapAllocProc g_realHeapAlloc = nullptr;
// Atomic because the filter can run on whichever thread allocates while the test thread switches
// it.
std::atomic<bool> g_refuseKeywordBuffers{false};

LPVOID WINAPI FilteredHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (g_refuseKeywordBuffers && bytes == kKeywordBufferBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return g_realHeapAlloc(heap, flags, bytes);
}

bool RouteHeapAlloc()
{
    // Routing twice would save the filter as the real function, and it would then call itself
    // without end.
    if (g_realHeapAlloc) {
        return true;
    }
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (const IMAGE_IMPORT_DESCRIPTOR* module =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name; ++module) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), "kernel32.dll") != 0) {
            continue;
        }
        // The two arrays run in step: this one keeps the imported names, the other holds the
        // addresses filled in by the loader, so a name's position gives its slot.
        const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const IMAGE_IMPORT_BY_NAME* name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(name->Name), "HeapAlloc") != 0) {
                continue;
            }
            DWORD protection = 0;
            // The slot may lie in a read-only page, so it is opened for the write and given its
            // old protection back.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            // Saved before the swap, since the filter needs it from its first call.
            g_realHeapAlloc = reinterpret_cast<HeapAllocProc>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&FilteredHeapAlloc);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

struct SeenBox {
    std::wstring text;
    std::wstring caption;
    bool hasIcon;
};

}  // namespace

TEST(KeywordBufferShortage, EachCandidateShowsTheMessageAndIsSkipped)
{
    ASSERT_TRUE(RouteHeapAlloc());
    FakeDesktopHost desktop(L"Progman", true);
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(L"（LowpaneForeignWindow）")));
    ForeignWindowHost host;
    HWND first = host.Create(L"First");
    HWND second = host.Create(L"Second");

    // Answers each message box of this process as the user would.
    std::vector<SeenBox> boxes;
    std::atomic<bool> done{false};
    std::thread answerer([&] {
        HWND answered = nullptr;
        while (!done) {
            for (HWND box : TopLevelWindowsOf(GetCurrentProcessId(), L"#32770")) {
                if (box != answered && IsWindowVisible(box)) {
                    boxes.push_back(SeenBox{MessageBoxText(box), WindowText(box), MessageBoxIcon(box) != nullptr});
                    answered = box;
                    PressDialogButton(box, IDOK);
                }
            }
            Sleep(20);
        }
    });
    g_refuseKeywordBuffers = true;
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    g_refuseKeywordBuffers = false;
    done = true;
    answerer.join();

    EXPECT_GE(Candidates().count, 2);
    EXPECT_EQ(static_cast<size_t>(Candidates().count), boxes.size());
    for (const SeenBox& box : boxes) {
        EXPECT_EQ(L"メモリの確保に失敗しました", box.text);
        EXPECT_EQ(L"エラー", box.caption);
        EXPECT_TRUE(box.hasIcon);
    }
    EXPECT_EQ(0, RegisteredWindows().count);

    // With memory back, the next pass registers them.
    ApplyKeywords(System().Settings.NO_TITLE != 0);
    EXPECT_EQ(2, RegisteredWindows().count);
    UnregisterAll();
    (void)first;
    (void)second;
}

TEST(KeywordBufferShortage, APassReportsTheRefusedBufferAndTriesAgainForTheNextLabel)
{
    ASSERT_TRUE(RouteHeapAlloc());
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf16LeBytes(L"*b")));
    KeywordPass pass;
    BeginKeywordPass(&pass);
    g_refuseKeywordBuffers = true;
    // -1 keeps "could not decide" apart from 0, a miss. The pass must not remember the failure, as
    // the same label hits once memory is back.
    EXPECT_EQ(-1, MatchKeywordPass(&pass, L"ab"));
    g_refuseKeywordBuffers = false;
    EXPECT_EQ(1, MatchKeywordPass(&pass, L"ab"));
    EXPECT_EQ(0, MatchKeywordPass(&pass, L"ba"));
    EndKeywordPass(&pass);

    // Keywords already in hand still decide; only a label that needs a new
    // buffer (a file changed since the last pass) is left open.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "a\n"));
    // The added line end makes this file differ from the one read before, so its kept keywords no
    // longer serve.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, Utf16LeBytes(L"*b\r\n")));
    BeginKeywordPass(&pass);
    EXPECT_EQ(1, MatchKeywordPass(&pass, L"a"));
    g_refuseKeywordBuffers = true;
    // "xa" contains the plain keyword already loaded and needs no buffer. "xb" misses it and needs
    // the changed wildcard file, whose buffer is refused.
    EXPECT_EQ(1, MatchKeywordPass(&pass, L"xa"));
    EXPECT_EQ(-1, MatchKeywordPass(&pass, L"xb"));
    g_refuseKeywordBuffers = false;
    EXPECT_EQ(1, MatchKeywordPass(&pass, L"xb"));
    EndKeywordPass(&pass);
}
