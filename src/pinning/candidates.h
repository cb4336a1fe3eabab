// The visible top-level windows that may be pinned, and their labels.
#pragma once

#include <stddef.h>

#include "app/app_state.h"

constexpr int kWindowLabelCapacity = 512;

// Refills the CandidateList; returns the count (0..256).
int CollectCandidates();

// title（class）, with full-width parentheses, into label (capacity characters).
void FormatWindowLabel(const wchar_t* title, const wchar_t* className, wchar_t* label, size_t capacity);
