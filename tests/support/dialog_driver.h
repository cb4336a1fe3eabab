// Runs the program's dialogs inside the test process and drives them from
// the dialog's own modal loop, the way a user's input arrives there.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

// lowpane.exe of the build, loaded as a data file, so DialogBoxParamW finds
// the very templates the program ships with.
HINSTANCE LowpaneResources();

// A hidden top-level window standing in for the main window: its class
// carries an icon, as the real one does.
class TestMainWindow {
public:
    TestMainWindow();
    ~TestMainWindow();
    TestMainWindow(const TestMainWindow&) = delete;
    TestMainWindow& operator=(const TestMainWindow&) = delete;
    HWND window() const { return window_; }
    HICON classIcon() const;

private:
    HWND window_ = nullptr;
};

// One step runs per timer tick (about 50 ms apart) inside the modal loop,
// given the open dialog. The last step is expected to end the dialog; if
// the dialog outlives the script by two seconds it is ended and
// `timedOut` is set.
struct DialogScript {
    std::vector<std::function<void(HWND dialog)>> steps;
    bool sawDialog = false;
    bool timedOut = false;
};

// Arms the script and calls `open` (which must run the modal dialog);
// returns what `open` returned.
INT_PTR RunDialogScript(DialogScript& script, const std::function<INT_PTR()>& open);

// What a dialog of the program needs to run in the test process: the
// program folder in a scratch folder, the program's own templates and a
// stand-in main window to own the dialog.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    // A settings file that starts with the UTF-16LE mark keeps any name; one
    // made by the first profile write holds only the ANSI code page.
    void UseUnicodeSettingsFile();
    // Runs template `templateId` modally with `procedure`, driven by `script`.
    INT_PTR RunDialog(int templateId, DLGPROC procedure, DialogScript& script);

    ScratchFolder folder;
    TestMainWindow main;
};

// Visible dialogs ("#32770") of this process.
std::vector<HWND> OpenDialogsOfThisProcess();

// The width of an icon's colour bitmap; 0 once the icon is destroyed.
int IconWidth(HICON icon);

// Presses Esc on the dialog's focused control; the modal loop turns it
// into the dialog's cancel command.
void PostEscape(HWND dialog);
