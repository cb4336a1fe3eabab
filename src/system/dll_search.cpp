#include "system/dll_search.h"

#include <windows.h>

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32 as the headers of newer systems define it.
constexpr DWORD kSearchSystemFolder = 0x00000800;

typedef BOOL(WINAPI* SetDefaultDllDirectoriesCall)(DWORD);

}  // namespace

bool RestrictDllSearchToSystemFolder()
{
    // Looked up at run time: an unpatched Windows 7 has no such export, and
    // a static import would keep the program from starting there.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void*>(
                                         GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (setDefault && setDefault(kSearchSystemFolder)) {
        return true;
    }
    SetDllDirectoryW(L"");
    return false;
}
