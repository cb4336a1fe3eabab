// Pinning by keywords, and opening keyword files for editing.
#pragma once

#include "keywords/keyword_files.h"

// Pins every candidate window the current set hits. With skipUntitled
// (the NO_TITLE option) windows without a title are not looked at.
void ApplyKeywords(bool skipUntitled);
// A pass is running: a second one started inside it (from a modal loop)
// is refused.
bool KeywordPassRunning();
// The guard ApplyKeywords takes: false when a pass runs already.
bool EnterKeywordPass();
void LeaveKeywordPass();
// 1 when the file was handed to the shell, 0 when a missing one could not be made.
int EditKeywordFile(KeywordKind kind);
