/*
 * Calls the keyword side's resets in turn, dropping the cached files last.
 */
#include "keywords/keywords_reset.h"

#include "keywords/apply_keywords.h"
#include "keywords/auto_apply.h"
#include "keywords/matchers.h"

void ResetKeywordsRoom()
{
    ResetAutoApply();
    LeaveKeywordPass();
    DropKeywordCache();
}
