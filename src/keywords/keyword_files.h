// Keyword files beside the executable: one per user, set and kind.
#pragma once

enum class KeywordKind { Plain, Wildcard, Regex };

constexpr int kKeywordEntries = 1024;
constexpr int kKeywordEntryLength = 1024;  // characters, terminator included
