// Every text of the tray menu, the keyword sets and the about dialog, in
// one place so they can be read against what the user sees.
#pragma once

// Top level and submenu captions.
#define LOWPANE_MENU_REGISTER_WINDOW L"ウィンドウ登録(&W)"
#define LOWPANE_MENU_UNREGISTER_WINDOW L"登録解除(&T)"
#define LOWPANE_MENU_TOGGLE_MINIMIZE L"最小化/元に戻す(&S)"
#define LOWPANE_MENU_KEYWORD L"キーワード(&K)"
#define LOWPANE_MENU_COMMAND L"コマンド(&C)"
#define LOWPANE_MENU_SETTINGS L"設定(&O)"
#define LOWPANE_MENU_HELP L"ヘルプ(&H)"
#define LOWPANE_MENU_EXIT L"終了(&X)"

// "キーワード(&K)".
#define LOWPANE_MENU_APPLY_KEYWORDS L"キーワード適用(&K)"
#define LOWPANE_MENU_EDIT_PLAIN L"普通キーワード編集(&F)"
#define LOWPANE_MENU_EDIT_WILDCARD L"ワイルドカードキーワード編集(&W)"
#define LOWPANE_MENU_EDIT_REGEX L"正規表現キーワード編集(&R)"
#define LOWPANE_MENU_EDIT_PROGRAM L"プログラム名キーワード編集(&P)"
#define LOWPANE_MENU_RENAME_SET L"名前を変更(&N)"
// The current set's name, and each set's name with its digit as access key.
#define LOWPANE_MENU_SET_CAPTION_FORMAT L"%ls(&S)"
#define LOWPANE_MENU_SET_ITEM_FORMAT L"%ls(&%d)"

// "コマンド(&C)".
#define LOWPANE_MENU_UNREGISTER_ALL L"全登録解除(&K)"
#define LOWPANE_MENU_RESTORE_ALL L"全登録ウィンドウを元のサイズに戻す(&R)"
#define LOWPANE_MENU_MINIMIZE_ALL L"全登録ウィンドウを最小化(&N)"

// "設定(&O)".
#define LOWPANE_MENU_NO_TITLE L"タイトルが無いウィンドウを除外(&T)"
#define LOWPANE_MENU_APPLY_AT_STARTUP L"起動時にキーワードを適用(&K)"
#define LOWPANE_MENU_AUTO_APPLY L"新しいウィンドウにもキーワードを自動適用する"
#define LOWPANE_MENU_PIN_HOTKEY L"Ctrl+Alt+D でマウスの下のウィンドウを固定/解除する"
#define LOWPANE_MENU_LIFT_HOTKEY L"Ctrl+Alt+F でマウスの下の固定ウィンドウを前面に出す"
#define LOWPANE_MENU_VIRTUAL_DESKTOP L"仮想デスクトップに対応(&V)"
#define LOWPANE_MENU_MULTIPLE_STARTUP L"多重起動を禁止する(&M)"
#define LOWPANE_MENU_STARTUP_SHORTCUT L"本ソフトをスタートアップに登録する(&S)"

// "ヘルプ(&H)".
#define LOWPANE_MENU_README L"Readme.txt(&H)"
#define LOWPANE_MENU_ABOUT L"バージョン情報(&A)"


// The help file beside the executable, and the page the about dialog's
// link opens (the same address as the link's text in the dialog template).
#define LOWPANE_HELP_FILE_FORMAT L"%lsReadme.txt"
#define LOWPANE_WEB_PAGE L"https://lowpane.example/"

