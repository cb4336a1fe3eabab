/*
 * Defines the shared keyword state pointer, null until it is assigned.
 */
#include "keywords/keyword_state.h"

KeywordState* g_keywords = nullptr;
