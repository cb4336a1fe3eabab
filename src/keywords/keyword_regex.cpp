#include "keywords/keyword_regex.h"

#include <new>
#include <regex>
#include <string>

struct KeywordRegex {
    std::wregex expression;
};

KeywordRegex* CompileKeywordRegex(const wchar_t* pattern, size_t length)
{
    try {
        return new KeywordRegex{std::wregex(pattern, length, std::regex_constants::ECMAScript)};
    } catch (const std::regex_error&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeKeywordRegex(KeywordRegex* regex)
{
    delete regex;
}

int SearchKeywordRegex(const KeywordRegex* regex, const wchar_t* text, size_t length)
{
    try {
        return std::regex_search(text, text + length, regex->expression, std::regex_constants::match_default) ? 1
                                                                                                               : 0;
    } catch (const std::regex_error&) {
        return -1;
    }
}
