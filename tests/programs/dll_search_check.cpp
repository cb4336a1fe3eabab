// Loads planted_library.dll by name, as the shell and COM load theirs.
//   dll_search_check [restrict]
// With "restrict", the program's start-up restriction of the library
// search comes first. Exit code 0: the library beside this program was
// loaded; 1: it was not; 2: the restriction was not available.
#include <windows.h>

#include "system/dll_search.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && lstrcmpW(argv[1], L"restrict") == 0 && !RestrictDllSearchToSystemFolder()) {
        return 2;
    }
    return LoadLibraryW(L"planted_library.dll") ? 0 : 1;
}
