// Putting one window under the desktop host and giving it back: the
// mechanics only; the table's operations decide when. Nothing here reads
// or writes process-wide state (the table, the record, the settings): a
// function works only from its arguments and the windows themselves, so
// it runs on any thread, the workers of foreign_calls.h and the crash
// give-back among them.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

// The process of the session's shell window (GetShellWindow()); 0 when
// the shell has not made its desktop yet.
DWORD ShellProcessId();
// A top-level Progman or WorkerW window of the shell's process that holds
// a SHELLDLL_DefView child. Such a window of any other process is not one.
bool IsDesktopHostWindow(HWND window);
// The shell's desktop host: the shell window when it holds the desktop
// view, else the first WorkerW (then Progman) of the shell's process that
// does; null when there is no shell window or no view yet.
HWND FindDesktopHost();
// The wallpaper's WorkerW inside the host (the layout where Progman holds
// both the view and the wallpaper); null in the other layouts.
HWND WallpaperWorkerIn(HWND host);
// True when the window is a child of the shell's desktop host now.
bool IsUnderDesktopHost(HWND window);

// What a window's layered attributes say of Lowpane: a pinned window has
// the ones AttachToDesktop sets; an attach cut short after the window was
// made layered left it with none.
enum class LayeredTrace { NotLayered, NoAttributes, Pinned, Other };
LayeredTrace LayeredTraceOf(HWND window);
// The window is under `host` and behind the wallpaper's WorkerW there.
bool IsBehindWallpaper(HWND window, HWND host);
// Such a window is put just in front of the wallpaper; false when nothing
// had to be done.
bool KeepAboveWallpaper(HWND window, HWND host);
// Another window of the shell took the desktop view: the window goes
// under `host` keeping its place and size on the screen.
void MoveToDesktopHost(HWND window, HWND host);

// Asked between the steps of an attachment, each of which waits for the
// window's program and lets messages in meanwhile: false stops it there.
typedef bool (*AttachGoOnProc)(HWND window, void* context);
// 1 when the sequence ran (or was stopped by `goOn`), 0 when no parent
// window was found. The window keeps its place on the screen. Waits for the
// window's program: the table runs it on a worker (foreign_calls.h).
int AttachToDesktop(HWND window, AttachGoOnProc goOn = nullptr, void* context = nullptr);
// Top-level again, with its saved styles, placement and show state, and
// topmost again when it was. Waits for the window's program, as above.
void DetachFromDesktop(const RegisteredWindow& entry);
