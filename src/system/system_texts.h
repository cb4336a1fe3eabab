// Texts the user sees from the settings and system side.
#pragma once

#define LOWPANE_TEXT_SETTINGS_WRITE_FAILED L"設定ファイルの書き込みに失敗しました\n\n%ls"
#define LOWPANE_TEXT_ERROR_CAPTION L"エラー"
#define LOWPANE_TEXT_DOTNET_MISSING                                                             \
    L"「.NET 6.0」のランタイムがインストールされていません。\n"                                 \
    L"仮想デスクトップに対応しなくてもいい場合は、インストールの必要はありません。\n"         \
    L"「設定」→「仮想デスクトップに対応」のチェックを外して下さい。\n"                          \
    L"このメッセージを次回以降表示しない場合は、「いいえ」を押下して下さい。"
#define LOWPANE_TEXT_DOTNET_CAPTION L"確認 - Lowpane"

// The startup shortcut in the user's Startup folder.
#define LOWPANE_SHORTCUT_PATH_FORMAT L"%ls\\Lowpane.lnk"
