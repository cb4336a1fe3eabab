// Answers message boxes and dialogs that the test's own main thread shows
// modally: a second thread finds each new "#32770" window of this process,
// records its caption and text, and presses a button.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SeenDialog {
    std::wstring caption;
    std::wstring text;  // the message box text (static 0xFFFF), empty for dialogs
};

class DialogWatcher {
public:
    // Presses `button` (IDOK, IDNO, ...) on every box that appears.
    explicit DialogWatcher(int button = IDOK);
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    std::vector<SeenDialog> seen();

private:
    static DWORD WINAPI Watch(LPVOID self);

    int button_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    CRITICAL_SECTION lock_;
    std::vector<SeenDialog> seen_;
};
