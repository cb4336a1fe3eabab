#include "keywords/keyword_notices.h"

namespace {

KeywordNoticeSink s_sink = nullptr;

}  // namespace

void SetKeywordNoticeSink(KeywordNoticeSink sink)
{
    s_sink = sink;
}

void SendKeywordNotice(const KeywordFileNotice& notice)
{
    if (s_sink) {
        s_sink(notice);
    }
}
