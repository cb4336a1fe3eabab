// One window's line of the record of pinned windows (pinned_record.h):
// text only. The file, its first line and what is done with the windows
// are pinned_record.cpp's.
//
// A line is ASCII text:
//   W <handle> <pid> <exStyle> <style> <flags> <showCmd> <minX> <minY> <maxX> <maxY>
//     <left> <top> <right> <bottom> <title> <processStart> <class> <check>
// flags are the placement's, with the window's place (PinnedPlace) from
// bit 16 on; handle, styles, process start and check in hex, the rest decimal; title
// and class as UTF-16 units in hex ("-" when empty); check is FNV-1a over
// the line before it, so a line cut short or changed by hand is never taken
// for a window. A line of the older format, without process start and
// class, counts as damaged. A record left by a crash is read by the next
// start, perhaps of a later version: the format does not change.
#pragma once

#include <windows.h>

#include <string>

#include "pinning/pinning_state.h"

// The flags field holds the placement's flags (low bits only) and, above
// them, the window's PinnedPlace.
constexpr unsigned kPlaceFlagShift = 16;

// A recorded window, and the title it had when its line was written.
struct RecordLine {
    RegisteredWindow entry;
    std::wstring title;
};

// The window's line, without its end. The title and the class must be
// shorter than kWindowTextCapacity units, as the window's texts are read:
// a longer one is written but does not read back.
std::string FormatRecordLine(const RegisteredWindow& entry, const std::wstring& title);

// True for a whole, unchanged line of this format that names a window and
// its class; `parsed` then holds them (thread, job and flags zero, the place
// split off the placement's flags) and is
// left as it was otherwise.
bool ParseRecordLine(const std::string& line, RecordLine* parsed);

// A number as the record writes it, in a window's line and in the first
// line: digits of `base` (10, or 16 in lower case), no sign, no more than
// 20 of them, no larger than `limit`.
bool ParseRecordNumber(const std::string& text, int base, unsigned long long limit, unsigned long long* value);
