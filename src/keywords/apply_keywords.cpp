#include "keywords/apply_keywords.h"

void ApplyKeywords()
{
}

int EditKeywordFile(KeywordKind)
{
    return 0;
}
