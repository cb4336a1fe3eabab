// Texts the user sees from the keyword side.
#pragma once

#define LOWPANE_TEXT_KEYWORD_MEMORY_FAILED L"メモリの確保に失敗しました"
#define LOWPANE_TEXT_KEYWORD_ERROR_CAPTION L"エラー"
