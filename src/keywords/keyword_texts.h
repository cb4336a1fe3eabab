// Texts the user sees from the keyword side.
#pragma once

#define LOWPANE_TEXT_KEYWORD_MEMORY_FAILED L"メモリの確保に失敗しました"
#define LOWPANE_TEXT_KEYWORD_ERROR_CAPTION L"エラー"

// Keyword-set names in the settings file.
#define LOWPANE_SET_NAME_KEY_FORMAT L"NAME_%d"
#define LOWPANE_SET_DEFAULT_NAME_FORMAT L"キーワードセット_%d"
