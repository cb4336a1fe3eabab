// Helpers shared by the tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/window_tree.h"

// UTF-8 for gtest messages (msvcrt prints no wide Japanese text).
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// The folder of the running test program, with a trailing backslash; the
// program under test and the helper programs are built into it.
std::wstring BinaryFolder();

// A fresh, empty folder under %TEMP%, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // With a trailing backslash.
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + name; }

private:
    std::wstring path_;
};

// Points the settings file, program folder and user name of AppState at a
// scratch folder, as LoadSettings would for a program living there.
void UseProgramFolder(const std::wstring& folder, const std::wstring& userName = L"tester");

// The balloons the tray icon is asked to show, texts and titles in order,
// recorded in place of the notification area from StartRecordingBalloons
// (which clears them) to StopRecordingBalloons.
extern std::vector<std::wstring> g_balloonTexts;
extern std::vector<std::wstring> g_balloonTitles;
void StartRecordingBalloons();
void StopRecordingBalloons();

// The program's own main window, made in this process (its class
// registered once per process).
HWND CreateInProcessMainWindow();

// Runs the message loop of this thread for about `milliseconds`.
void PumpMessagesFor(DWORD milliseconds);

// Polls `condition` while pumping messages until it holds or time runs out.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMilliseconds = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount() - start > timeoutMilliseconds) {
            return false;
        }
        PumpMessagesFor(10);
    }
}

// Puts the mouse at `point` and waits until every process sees it there.
// Wine answers GetCursorPos from its own copy for 100 ms after a move,
// then asks the X server, which may not have made the move yet on a busy
// machine: a program asking then would see the old place.
bool MoveCursorTo(POINT point);

// Window texts, for checks on dialogs and message boxes.
std::wstring WindowText(HWND window);
std::wstring ClassNameOf(HWND window);
