// The record of pinned windows as a test reads and changes it by hand: its
// lines, a line's fields, and lines made the way a program that writes the
// format would make them (the check is worked out here, not taken from the
// program, so a change of the program's check is caught).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Where each field of a window's line stands.
enum RecordLineField : size_t {
    kLineWord,
    kLineHandle,
    kLineProcessId,
    kLineExStyle,
    kLineStyle,
    kLineFlags,
    kLineShowCmd,
    kLineMinX,
    kLineMinY,
    kLineMaxX,
    kLineMaxY,
    kLineLeft,
    kLineTop,
    kLineRight,
    kLineBottom,
    kLineTitle,
    kLineProcessStart,
    kLineClass,
    kLineCheck,
};

// Split at their ends; a last line without its end is left out, as the
// program leaves it.
std::vector<std::string> RecordLines(const std::string& record);
std::string JoinedRecordLines(const std::vector<std::string>& lines);
std::vector<std::string> RecordFields(const std::string& line);

// The fields joined by spaces, followed by their check: FNV-1a over the
// joined fields, as eight hex digits.
std::string LineWithCheck(const std::vector<std::string>& fields);
// A window's line with fields (by index) changed and its check made right again.
std::string RewrittenLine(const std::string& line, const std::vector<std::pair<size_t, std::string>>& changes);

// A handle as a window's line writes it.
std::string HexHandle(HWND window);
// The index of the line that names `window`; -1 when none does.
int LineNaming(const std::vector<std::string>& lines, HWND window);
