// Keyword files: the decoder against the rules written out plainly.
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string failure = fuzzcases::CheckDecoder(data, size);
    if (!failure.empty()) {
        fprintf(stderr, "%s\n", failure.c_str());
        abort();
    }
    return 0;
}
