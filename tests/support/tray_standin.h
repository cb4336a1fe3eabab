// A stand-in notification area in the test process, so that a scenario
// reads the balloons the real program shows. Wine's shell32 hands every
// Shell_NotifyIconW call to the first top-level "Shell_TrayWnd" as a
// WM_COPYDATA in its own layout; made after Wine's own, this one comes first.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct TrayBalloon {
    std::wstring title;
    std::wstring text;
};

class StandInTray {
public:
    StandInTray();
    ~StandInTray();
    StandInTray(const StandInTray&) = delete;
    StandInTray& operator=(const StandInTray&) = delete;

    bool running() const { return window_ != nullptr; }
    // From now on as the notification area of a shell that has just
    // started: it knows no icon, and refuses a change of one (a balloon
    // included) until the icon is added again.
    void ForgetIcons();
    std::vector<TrayBalloon> balloons() const;
    // Waits until at least count balloons have come.
    bool WaitForBalloons(size_t count, DWORD timeoutMilliseconds = 10000) const;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run(HANDLE ready);

    std::thread thread_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    mutable std::mutex mutex_;
    std::vector<TrayBalloon> balloons_;
    bool refusesUnknownIcons_ = false;
    std::vector<std::pair<LONG, UINT>> icons_;  // window and id of each icon added
};
