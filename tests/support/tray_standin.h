// A stand-in notification area in the test process, so that a scenario
// reads the balloons the real program shows. Wine's shell32 hands every
// Shell_NotifyIconW call to the first top-level "Shell_TrayWnd" as a
// WM_COPYDATA in its own layout; made after Wine's own, this one comes first.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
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
};
