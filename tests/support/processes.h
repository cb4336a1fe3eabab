// Processes that the program under test makes the shell start (notepad for
// a text file, the browser helper for a web address), found and ended by
// the tests so none outlives its test.
#pragma once

#include <windows.h>

#include <vector>

std::vector<DWORD> ChildProcessIds();
// The threads the process has now; -1 when they cannot be counted.
int ThreadsOf(DWORD processId);
bool ProcessNamedRuns(const wchar_t* exeName);
// Ends them and waits until they are gone.
void EndProcessesNamed(const wchar_t* exeName);
void EndChildProcesses();

// A fresh Wine prefix has the text-file type but not the .txt extension
// tied to it; a Windows installation has both.
void AssociateTextFiles();
