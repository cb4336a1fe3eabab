// Plays the dotnet command for the tests. The tests install it as
// dotnet\dotnet.exe in a scratch folder put first on PATH. Each run appends
// its command line to calls.log beside itself, then prints the bytes of
// listing.txt beside itself (nothing when there is none) unchanged.
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.erase(folder.find_last_of(L'\\') + 1);
}

void RecordCall(const std::wstring& folder)
{
    HANDLE file = CreateFileW((folder + L"calls.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const wchar_t* commandLine = GetCommandLineW();
    int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
    std::string line(size > 0 ? static_cast<size_t>(size - 1) : 0, '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, &line[0], size, nullptr, nullptr);
    }
    line += "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int wmain()
{
    const std::wstring folder = OwnFolder();
    RecordCall(folder);
    HANDLE listing = CreateFileW((folder + L"listing.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (listing == INVALID_HANDLE_VALUE) {
        return 0;
    }
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(listing, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        DWORD written = 0;
        WriteFile(output, chunk, read, &written, nullptr);
    }
    CloseHandle(listing);
    return 0;
}
