#include "pinning/window_answers.h"

bool WindowAnswersWithin(HWND window, DWORD timeout)
{
    if (!IsWindow(window)) {
        return false;
    }
    // Messages sent to this thread meanwhile are still handled, so a program
    // that is itself waiting for Lowpane answers too.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, &result) != 0;
}

bool WindowAnswers(HWND window)
{
    return WindowAnswersWithin(window, kAnswerTimeout);
}
