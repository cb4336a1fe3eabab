// How the keyword room tells the program of keyword-file lines it could
// not use. The program hands in one sink at start; the room calls it on
// the main thread at the end of a pass that read the file, once for the
// lines of each change of a file, and the program decides when and how
// to show it.
#pragma once

#include "system/system_state.h"

enum class KeywordLineTrouble {
    InvalidExpression,  // a regular expression that does not compile
    OverLong,           // a line longer than 1023 characters
    AfterLimit,         // a line after the 1024th entry
    TooCostly,          // an expression too costly to compile, or cut short in a pass
};

struct KeywordFileNotice {
    wchar_t fileName[kPathCapacity];  // the file's name, without its folder
    int line;                         // the first line not told before, from 1
    KeywordLineTrouble trouble;       // of that line
    int others;                       // further lines not told before
};

typedef void (*KeywordNoticeSink)(const KeywordFileNotice& notice);
// Null: nobody is told.
void SetKeywordNoticeSink(KeywordNoticeSink sink);
void SendKeywordNotice(const KeywordFileNotice& notice);
