// Wildcard keywords: the bounded matcher against the recursive rule.
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Text first (a label), then the pattern (a keyword).
    const fuzzcases::TextPair pair = fuzzcases::SplitPair(data, size, 511, 1023);
    const std::string failure = fuzzcases::CheckWildcard(pair.first, pair.second);
    if (!failure.empty()) {
        fprintf(stderr, "%s\n", failure.c_str());
        abort();
    }
    return 0;
}
