// Prints a chosen amount of output, for the console capture tests.
//   emit_output <stdout bytes> <stderr bytes>
// Each stream gets a repeating pattern "0123456789" so a test can check
// which bytes arrived.
#include <windows.h>

#include <stdlib.h>

static void Emit(DWORD which, unsigned long count)
{
    HANDLE stream = GetStdHandle(which);
    char chunk[4096];
    for (size_t i = 0; i < sizeof chunk; ++i) {
        chunk[i] = static_cast<char>('0' + i % 10);
    }
    unsigned long sent = 0;
    while (sent < count) {
        // Restart the pattern at every chunk boundary that is a multiple of 10.
        DWORD part = static_cast<DWORD>(count - sent < 4000 ? count - sent : 4000);
        DWORD written = 0;
        if (!WriteFile(stream, chunk, part, &written, nullptr) || written == 0) {
            return;
        }
        sent += written;
    }
}

int wmain(int argc, wchar_t** argv)
{
    unsigned long out = argc > 1 ? wcstoul(argv[1], nullptr, 10) : 0;
    unsigned long err = argc > 2 ? wcstoul(argv[2], nullptr, 10) : 0;
    Emit(STD_OUTPUT_HANDLE, out);
    Emit(STD_ERROR_HANDLE, err);
    return 0;
}
