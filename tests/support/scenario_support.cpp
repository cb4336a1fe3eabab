#include "support/scenario_support.h"

#include <stdio.h>

#include "app/app_state.h"
#include "system/settings.h"
#include "app/command_ids.h"
#include "pinning/candidates.h"
#include "support/file_bytes.h"

void PostTrayClick(HWND mainWindow, UINT mouseMessage)
{
    // The callback message carries the icon's identifier in wParam and the mouse message in
    // lParam.
    PostMessageW(mainWindow, WM_APP, 1, mouseMessage);
}

void PostCommand(HWND mainWindow, unsigned id)
{
    PostMessageW(mainWindow, WM_COMMAND, id, 0);
}

HWND VisibleMenuOf(DWORD processId)
{
    for (HWND window : TopLevelWindowsOf(processId, L"#32768")) {
        if (IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

void PostKey(HWND window, UINT key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 say that the key was down and is now going up; the low word is a repeat count
    // of 1.
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    // The menu loop takes one key at a time; give it the time a typist would.
    Sleep(60);
}

HWND OpenTrayMenu(HWND mainWindow, DWORD processId)
{
    PostTrayClick(mainWindow, WM_RBUTTONUP);
    HWND menu = nullptr;
    // The assignment inside the condition keeps the window found by the last poll, so a timeout
    // leaves null.
    WaitUntil([&] { return (menu = VisibleMenuOf(processId)) != nullptr; }, 20000);
    return menu;
}

bool TypeIntoMenu(HWND menu, DWORD processId, const std::vector<UINT>& keys)
{
    for (UINT key : keys) {
        PostKey(menu, key);
    }
    return WaitUntil([&] { return VisibleMenuOf(processId) == nullptr; }, 20000);
}

bool ChooseFromTrayMenu(HWND mainWindow, DWORD processId, const std::vector<UINT>& keys)
{
    HWND menu = OpenTrayMenu(mainWindow, processId);
    return menu && TypeIntoMenu(menu, processId, keys);
}

bool OpenAndCancelTrayMenu(HWND mainWindow, DWORD processId)
{
    return ChooseFromTrayMenu(mainWindow, processId, {VK_ESCAPE});
}

static std::vector<HWND> CandidateHandles(bool noTitle)
{
    const int saved = System().Settings.NO_TITLE;
    SetSetting(&AppSettings::NO_TITLE, noTitle ? 1 : 0);
    int count = CollectCandidates(System().Settings.NO_TITLE != 0);
    SetSetting(&AppSettings::NO_TITLE, saved);
    std::vector<HWND> handles;
    for (int i = 0; i < count; ++i) {
        handles.push_back(Candidates().candidates[i].handle);
    }
    return handles;
}

int CandidateIndexOf(HWND window, bool noTitle)
{
    // Windows that come with the program's start (Wine shows its tray in a
    // window of its own) must have settled first.
    std::vector<HWND> before = CandidateHandles(noTitle);
    // Two equal lists 250 ms apart count as settled. After 20 rounds, about five seconds, the
    // latest list is used even if it still changes.
    for (int round = 0; round < 20; ++round) {
        PumpMessagesFor(250);
        std::vector<HWND> now = CandidateHandles(noTitle);
        if (now == before) {
            break;
        }
        before = now;
    }
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == window) {
            return static_cast<int>(i);
        }
    }
    // The window is not in the list; callers must test for this before they build keys or a
    // command from the index.
    return -1;
}

bool IsPinnedTo(HWND window, HWND desktop)
{
    return IsChildOf(window, desktop);
}

bool IsReleased(HWND window)
{
    return IsTopLevel(window);
}

std::vector<UINT> KeysForCandidate(int index)
{
    // Down from no selection is the first item; right opens its submenu on
    // its first entry.
    std::vector<UINT> keys = {VK_DOWN, VK_RIGHT};
    // The submenu opens with entry 0 selected, so index 2 needs two more downs: down, right, down,
    // down, return.
    keys.insert(keys.end(), static_cast<size_t>(index), VK_DOWN);
    keys.push_back(VK_RETURN);
    return keys;
}

std::vector<UINT> KeysForRelease(int index)
{
    return KeysForSubmenuItem(1, index);
}

std::vector<UINT> KeysForExit()
{
    // Up from no selection is the last item.
    return {VK_UP, VK_RETURN};
}

std::vector<UINT> KeysForSubmenuItem(int submenu, int item)
{
    // From no selection it takes submenu + 1 downs to reach the submenu. Submenu 1, item 2 gives
    // down, down, right, down, down, return.
    std::vector<UINT> keys(static_cast<size_t>(submenu) + 1, VK_DOWN);
    keys.push_back(VK_RIGHT);
    keys.insert(keys.end(), static_cast<size_t>(item), VK_DOWN);
    keys.push_back(VK_RETURN);
    return keys;
}

bool Responds(HWND mainWindow, DWORD timeoutMilliseconds)
{
    DWORD_PTR result = 0;
    // WM_NULL does nothing in the receiver, so a nonzero return just shows that its thread handles
    // messages. A window the system already regards as hung ends the wait early.
    return SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMilliseconds, &result) != 0;
}

std::vector<HWND> VisibleDialogsOf(DWORD processId)
{
    std::vector<HWND> visible;
    for (HWND window : TopLevelWindowsOf(processId, L"#32770")) {
        if (IsWindowVisible(window)) {
            visible.push_back(window);
        }
    }
    return visible;
}

WindowStyles StylesOf(HWND window)
{
    return WindowStyles{GetWindowLongW(window, GWL_STYLE), GetWindowLongW(window, GWL_EXSTYLE)};
}

bool operator==(const WindowStyles& a, const WindowStyles& b)
{
    return a.style == b.style && a.exStyle == b.exStyle;
}

ScenarioProgram::ScenarioProgram(const std::wstring& arguments, bool start)
{
    // The copy is made even when start is false, so a test can put files beside the program before
    // it calls Start.
    exe_ = InstallLowpane(scratch_.path());
    if (start) {
        Start(arguments);
    }
}

bool ScenarioProgram::Start(const std::wstring& arguments)
{
    // On a second Start the new process is launched before reset destroys the old object, so the
    // first run must have ended already if the two may not overlap.
    process_.reset(new LowpaneProcess(exe_, arguments));
    main_ = process_->started() ? process_->WaitForMainWindow() : nullptr;
    if (main_) {
        // The tray icon brings a window of Wine's own; let it appear first.
        WaitUntil([&] { return !TopLevelWindowsOf(0, L"__winex11_standalone_tray").empty(); }, 1500);
        PumpMessagesFor(300);
    }
    return main_ != nullptr;
}

std::wstring ScenarioProgram::settingsFile() const
{
    return scratch_.path() + CurrentUserName() + L"_lowpane.ini";
}

std::wstring ScenarioProgram::pinnedRecordFile() const
{
    return scratch_.path() + CurrentUserName() + L"_lowpane_pinned.txt";
}

bool ScenarioProgram::Kill()
{
    // A program that was not started or could not be terminated gives false. The wait that follows
    // matters because termination completes later.
    if (!process_ || !TerminateProcess(process_->handle(), 9)) {
        return false;
    }
    return WaitForSingleObject(process_->handle(), 10000) == WAIT_OBJECT_0;
}

bool ScenarioProgram::Crash()
{
    if (!process_) {
        return false;
    }
    HANDLE thread = CreateRemoteThread(process_->handle(), nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<UINT_PTR>(0x10)), nullptr,
                                       0, nullptr);
    if (!thread) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

std::wstring ScenarioProgram::keywordFile(int set, const wchar_t* suffix) const
{
    // Set 2 with the suffix _keyword.txt gives <user>_2_keyword.txt in the scratch folder.
    return scratch_.path() + CurrentUserName() + L"_" + std::to_wstring(set) + suffix;
}

int ScenarioProgram::IniInt(const wchar_t* section, const wchar_t* key, int fallback) const
{
    // The profile functions look in the Windows directory when the file name has no path, so the
    // full path is passed. The fallback shows a test that the key is absent.
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, settingsFile().c_str()));
}

std::wstring ScenarioProgram::IniText(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) const
{
    wchar_t text[1024] = {};
    GetPrivateProfileStringW(section, key, fallback, text, 1024, settingsFile().c_str());
    return text;
}

bool ScenarioProgram::ExitThroughMenu(DWORD timeoutMilliseconds)
{
    if (!Choose(KeysForExit())) {
        return false;
    }
    // A timeout gives kStillRunning, which is not 0 and so counts as a failure too.
    return WaitForEnd(timeoutMilliseconds) == 0;
}

int ScenarioProgram::WaitForEnd(DWORD timeoutMilliseconds)
{
    // Pumps meanwhile: releasing windows re-parents them away from a
    // stand-in desktop that lives in this thread.
    if (!WaitUntil([&] { return WaitForSingleObject(process_->handle(), 0) == WAIT_OBJECT_0; },
                   timeoutMilliseconds)) {
        return kStillRunning;
    }
    int exitCode = -5;
    // The process has already ended here, so a zero timeout is enough to fetch its code.
    process_->WaitForExit(0, &exitCode);
    return exitCode;
}

bool IsAttachOver(HWND window)
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // GetLayeredWindowAttributes fails until SetLayeredWindowAttributes has been called on the
    // window, so its success shows that this step is done.
    return IsWindowVisible(window) && GetLayeredWindowAttributes(window, &key, &alpha, &flags) != FALSE;
}

namespace {

// Re-parented is not yet over: the steps after it go on in the window's
// program, seconds later when the machine is busy.
bool WaitAttachOver(HWND window)
{
    return WaitUntil([&] { return IsAttachOver(window); }, 20000);
}

}  // namespace

bool PinByCandidateCommand(ScenarioProgram& program, HWND window, HWND desktop)
{
    // A window of an earlier test's process may still be going away, or
    // Wine's tray may come and go, and shift the list between our count and
    // the program's: only a list that held still around the menu counts.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The command of an earlier attempt may have taken effect after its three seconds ran out.
        // Checking first avoids sending another one for a window that is already pinned.
        if (IsPinnedTo(window, desktop)) {
            return WaitAttachOver(window);
        }
        const int index = CandidateIndexOf(window);
        const std::vector<HWND> before = CandidateHandles(false);
        if (!OpenAndCancelTrayMenu(program.main(), program.pid())) {
            return false;
        }
        // The command holds just a position, so a list that changed around the menu could make it
        // pin another window. Index 3 is sent as kCmdCandidateBase + 3.
        if (index < 0 || CandidateHandles(false) != before) {
            continue;
        }
        PostCommand(program.main(), kCmdCandidateBase + index);
        if (WaitUntil([&] { return IsPinnedTo(window, desktop); }, 3000)) {
            return WaitAttachOver(window);
        }
    }
    return false;
}

bool PinThroughMenu(ScenarioProgram& program, HWND window, HWND desktop)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (IsPinnedTo(window, desktop)) {
            return WaitAttachOver(window);
        }
        int index = CandidateIndexOf(window);
        // Unlike the command route, a window missing from the list or a menu that fails ends the
        // attempts at once.
        if (index < 0 || !program.Choose(KeysForCandidate(index))) {
            return false;
        }
        if (WaitUntil([&] { return IsPinnedTo(window, desktop); }, 3000)) {
            return WaitAttachOver(window);
        }
    }
    return false;
}

bool RecordNames(const ScenarioProgram& program, HWND window)
{
    const std::string record = ReadFileBytes(program.pinnedRecordFile());
    char line[32];
    // The newline ties the match to the start of a line and the space ends the number, so handle
    // 1a2 does not match a line for 1a2b. The handle is written in lowercase hex without a prefix.
    snprintf(line, sizeof line, "\nW %llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return record.find(line) != std::string::npos;
}
