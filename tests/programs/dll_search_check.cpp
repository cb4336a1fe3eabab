// Loads a library by name, as the shell and COM load theirs.
//   dll_search_check <restrict|none> <library name>
// With "restrict", the program's start-up restriction of the library
// search comes first. Exit code 0: the library was loaded (from wherever);
// 1: it was not; 2: the restriction was not available.
#include <windows.h>

#include "system/dll_search.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        return 3;
    }
    if (lstrcmpW(argv[1], L"restrict") == 0 && !RestrictDllSearchToSystemFolder()) {
        return 2;
    }
    return LoadLibraryW(argv[2]) ? 0 : 1;
}
