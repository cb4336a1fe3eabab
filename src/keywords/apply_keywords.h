// Pinning by keywords, and opening keyword files for editing.
#pragma once

#include "keywords/keyword_files.h"

void ApplyKeywords();
// 1 when the file was handed to the shell, 0 when a missing one could not be made.
int EditKeywordFile(KeywordKind kind);
