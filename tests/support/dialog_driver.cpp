/*
 * Plays scripted input into a modal dialog on the thread that runs it. RunDialogScript stores the
 * script in globals, starts a thread timer and calls `open`; the dialog's own message loop then
 * dispatches the timer to ScriptTick, which runs the steps one by one. DialogTest supplies the
 * templates and the owner window. Since the state is global, only one script can run at a time.
 */
#include "support/dialog_driver.h"

#include "app/app_state.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

DialogScript* g_script = nullptr;
size_t g_nextStep = 0;
DWORD g_lastStepTick = 0;
UINT_PTR g_timer = 0;

void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_script) {
        return;
    }
    std::vector<HWND> dialogs = OpenDialogsOfThisProcess();
    if (dialogs.empty()) {
        return;
    }
    HWND dialog = dialogs.front();
    g_script->sawDialog = true;
    if (g_nextStep < g_script->steps.size()) {
        // The index moves on before the step runs, so a step that opens a nested message loop lets
        // the next tick run the following step, not the same one again.
        const size_t step = g_nextStep++;
        g_lastStepTick = GetTickCount();
        g_script->steps[step](dialog);
        return;
    }
    // The two seconds count from the start of the last step, or from RunDialogScript when there
    // are no steps. The dialog call then returns -2.
    if (GetTickCount() - g_lastStepTick > 2000) {
        g_script->timedOut = true;
        EndDialog(dialog, -2);
    }
}

LRESULT CALLBACK TestMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HINSTANCE LowpaneResources()
{
    static HINSTANCE resources = LoadLibraryExW((BinaryFolder() + L"lowpane.exe").c_str(), nullptr,
                                                LOAD_LIBRARY_AS_DATAFILE);
    return resources;
}

TestMainWindow::TestMainWindow()
{
    // The static makes the registration happen once per process; a second RegisterClassW with this
    // name would fail.
    static ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = TestMainProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
        windowClass.lpszClassName = L"LowpaneTestMain";
        return RegisterClassW(&windowClass);
    }();
    (void)atom;
    window_ = CreateWindowExW(0, L"LowpaneTestMain", L"test main", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
}

TestMainWindow::~TestMainWindow()
{
    if (window_) {
        DestroyWindow(window_);
    }
}

HICON TestMainWindow::classIcon() const
{
    return reinterpret_cast<HICON>(GetClassLongPtrW(window_, GCLP_HICON));
}

INT_PTR RunDialogScript(DialogScript& script, const std::function<INT_PTR()>& open)
{
    g_script = &script;
    g_nextStep = 0;
    g_lastStepTick = GetTickCount();
    g_timer = SetTimer(nullptr, 0, 50, ScriptTick);
    const INT_PTR result = open();
    KillTimer(nullptr, g_timer);
    g_script = nullptr;
    return result;
}

std::vector<HWND> OpenDialogsOfThisProcess()
{
    std::vector<HWND> dialogs;
    for (HWND window : TopLevelWindowsOf(GetCurrentProcessId(), L"#32770")) {
        if (IsWindowVisible(window)) {
            dialogs.push_back(window);
        }
    }
    return dialogs;
}

void PostEscape(HWND dialog)
{
    HWND focus = GetFocus();
    // GetFocus sees only the calling thread's focus; without a focused control in this dialog, the
    // keys go to the dialog itself.
    if (!focus || (focus != dialog && !IsChild(dialog, focus))) {
        focus = dialog;
    }
    // Posted, not sent: only messages taken from the queue pass through the modal loop's key
    // handling.
    PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
}

int IconWidth(HICON icon)
{
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) {
        return 0;
    }
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    // GetIconInfo hands out copies of both bitmaps, which the caller must delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

void DialogTest::SetUp()
{
    UseProgramFolder(folder.path());
    g_app.Instance = LowpaneResources();
    ASSERT_NE(nullptr, g_app.Instance);
    ASSERT_NE(nullptr, main.window());
}

void DialogTest::UseUnicodeSettingsFile()
{
    ASSERT_TRUE(WriteFileBytes(System().SettingsFilePath, Utf16LeBytes(L"")));
}

INT_PTR DialogTest::RunDialog(int templateId, DLGPROC procedure, DialogScript& script)
{
    return RunDialogScript(script, [&] {
        return DialogBoxParamW(g_app.Instance, MAKEINTRESOURCEW(templateId), main.window(), procedure, 0);
    });
}
