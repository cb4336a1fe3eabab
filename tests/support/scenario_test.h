// The stage of a whole-program scenario: a stand-in desktop in this
// process, a host of "other programs'" windows in a second process, and
// lowpane.exe installed in a scratch folder but not started, so that a test
// can write its files and open its windows before the program sees them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <memory>

#include "support/foreign_windows.h"
#include "support/scenario_support.h"

// For a scenario whose desktop comes later, or from another process.
constexpr const wchar_t* kNoDesktop = nullptr;

class ScenarioTest : public ::testing::Test {
protected:
    explicit ScenarioTest(const wchar_t* desktopClass = L"Progman", int desktopX = 0, int desktopY = 0);
    void SetUp() override;

    // Puts a stand-in of another class in place of the first (before the
    // start), or one where there was none (a shell that comes up late).
    void UseDesktop(const wchar_t* desktopClass);
    // Puts the desktop in a process of its own, shell(), in place of the
    // stand-in of this one, as Explorer's is: a window made under it waits
    // for that process, not for the test, and it can be ended. Null when it
    // could not be made.
    HWND UseDesktopOfAnotherProcess(const wchar_t* desktopClass = L"Progman");
    ForeignWindowHost& shell() { return *shell_; }
    HWND desktop() const { return desktop_ ? desktop_->window() : shellDesktop_; }

    // Pinned to the stand-in desktop by the candidate's command, or by
    // choosing it in the real menu.
    bool Pin(HWND window) { return PinByCandidateCommand(program, window, desktop()); }
    bool PinByMenu(HWND window) { return PinThroughMenu(program, window, desktop()); }
    bool Pinned(HWND window) const { return IsPinnedTo(window, desktop()); }
    bool WaitPinned(HWND window, DWORD timeoutMilliseconds = 10000);
    // Starts the program and pins each window by its command; use it under
    // ASSERT_NO_FATAL_FAILURE.
    void StartAndPin(std::initializer_list<HWND> windows);
    // Kills the running program once its pinning has run to its end; the
    // windows stay pinned and the record names them. Use it under
    // ASSERT_NO_FATAL_FAILURE.
    void KillLeavingPinned(std::initializer_list<HWND> windows);

    // Declared in this order so that the program ends before the windows
    // it may hold go, and those before the desktop they are pinned to.
    std::unique_ptr<ForeignWindowHost> shell_;
    HWND shellDesktop_ = nullptr;
    std::unique_ptr<FakeDesktopHost> desktop_;
    ForeignWindowHost host;
    ScenarioProgram program{L"", false};
};
