// Texts of the application shell, in one place for review.
#pragma once

#include "pinning/pinning_texts.h"

#define LOWPANE_TEXT_CAPTION L"Lowpane"
#define LOWPANE_TEXT_MAIN_WINDOW_TITLE L"Lowpane"
#define LOWPANE_INSTANCE_MUTEX_NAME L"「Lowpane」の多重起動確認用ミューテックス"

#define LOWPANE_TEXT_SECOND_INSTANCE L"多重起動です。\n現在、多重起動禁止設定になっています。"
#define LOWPANE_TEXT_CLASS_FAILED L"メインウィンドウのウィンドウクラスの登録に失敗しました"
#define LOWPANE_TEXT_WINDOW_FAILED L"メインウィンドウの作成に失敗しました"
#define LOWPANE_TEXT_PROGRAM_FOLDER_UNKNOWN \
    L"本ソフトのフォルダを取得できませんでした。\nフォルダのパスが短い場所に置いて起動して下さい。"
#define LOWPANE_TEXT_TRAY_ADD_FAILED L"トレイアイコンの追加に失敗しました"
#define LOWPANE_TEXT_TRAY_RESTORE_FAILED L"トレイアイコンの復旧に失敗しました"
#define LOWPANE_TEXT_HOTKEY_TAKEN L"Ctrl+Alt+D は他のプログラムが使用しているため登録できませんでした"
#define LOWPANE_TEXT_LIFT_HOTKEY_TAKEN L"Ctrl+Alt+F は他のプログラムが使用しているため登録できませんでした"

// The balloon after the desktop was made anew (an Explorer restart).
#define LOWPANE_TEXT_CLOSED_WITH_DESKTOP_TITLE L"固定していたウィンドウが閉じられました"
#define LOWPANE_TEXT_CLOSED_WITH_DESKTOP L"エクスプローラーの再起動で、固定していたウィンドウ %d 個がデスクトップと一緒に閉じられました。"
#define LOWPANE_TEXT_CLOSED_TITLE_LINE L"\n・%ls"
#define LOWPANE_TEXT_CLOSED_MORE L"\nほか %d 個"
#define LOWPANE_TEXT_CLOSED_UNTITLED L"（タイトルなし）"
// The balloon when the shell kept restarting and every pinned window was given back; %d is their number.
#define LOWPANE_TEXT_SHELL_CRASH_LOOP_TITLE L"Lowpane"
#define LOWPANE_TEXT_SHELL_CRASH_LOOP \
    L"エクスプローラーが繰り返し再起動しているため、固定していた %d 個のウィンドウを元に戻しました。"

// The balloon when the record of the pinned windows cannot be written; %ls is its path.
#define LOWPANE_TEXT_RECORD_UNWRITABLE_TITLE L"Lowpane"
#define LOWPANE_TEXT_RECORD_UNWRITABLE \
    L"固定したウィンドウの記録を書き込めません（%ls）。Lowpane が異常終了すると、固定中のウィンドウを元に戻せません。"
// A pin that could not be made.
#define LOWPANE_TEXT_NO_DESKTOP L"デスクトップが見つからないため、ウィンドウを固定できませんでした。"
#define LOWPANE_TEXT_NOT_PINNED_TITLE L"ウィンドウを固定できませんでした"
#define LOWPANE_TEXT_NOT_PINNED_ONE \
    L"「%ls」は固定できませんでした。管理者として実行中のプログラムのウィンドウなどは固定できません。"
#define LOWPANE_TEXT_NOT_PINNED_MANY L"%d 個のウィンドウを固定できませんでした（「%ls」など）。"

// The balloon after a pass that read a keyword file with lines it could
// not use: the file's name, the first such line and why, then how many more.
#define LOWPANE_TEXT_KEYWORD_LINES_TITLE L"Lowpane"
#define LOWPANE_TEXT_KEYWORD_LINE_UNUSABLE L"%ls の %d 行目は使用できません（%ls）。"
#define LOWPANE_TEXT_KEYWORD_LINES_MORE L"ほかに %d 行あります。"
#define LOWPANE_TEXT_KEYWORD_INVALID_EXPRESSION L"正規表現の誤り"
#define LOWPANE_TEXT_KEYWORD_OVERLONG_LINE L"1023 文字を超える行"
#define LOWPANE_TEXT_KEYWORD_AFTER_LIMIT L"1024 行目より後の行"
#define LOWPANE_TEXT_KEYWORD_TOO_COSTLY L"処理に時間がかかりすぎる式"
