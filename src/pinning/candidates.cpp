#include "pinning/candidates.h"

#include <wchar.h>

int CollectCandidates()
{
    g_app.Candidates.count = 0;
    return 0;
}

void FormatWindowLabel(const wchar_t* title, const wchar_t* className, wchar_t* label, size_t capacity)
{
    _snwprintf_s(label, capacity, _TRUNCATE, L"%ls\xFF08%ls\xFF09", title, className);
}
