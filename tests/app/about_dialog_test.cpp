#include <gtest/gtest.h>

#include <windows.h>


#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/commands.h"
#include "app/menu_texts.h"
#include "resources/resource_ids.h"
#include "support/dialog_driver.h"
#include "support/named_case.h"
#include "support/processes.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// A snapshot of the link, taken inside a step so that its looks before, during and after a hover
// can be compared once the dialog is gone.
struct LinkLook {
    COLORREF colour;
    bool underlined;
    bool captured;
};

LinkLook LookOf(HWND link)
{
    LinkLook look = {};
    look.colour = g_app.AboutLink.linkColour;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
    LOGFONTW logFont = {};
    GetObjectW(font, sizeof logFont, &logFont);
    look.underlined = logFont.lfUnderline != 0;
    // GetCapture knows only windows of the calling thread, so this has to run on the dialog's
    // thread.
    look.captured = GetCapture() == link;
    return look;
}

// What the dialog answers to WM_CTLCOLORSTATIC for a control, and the
// colours it left in the device context.
struct StaticColours {
    LRESULT brush;
    COLORREF text;
    int backgroundMode;
};

StaticColours ColoursFor(HWND dialog, HWND control)
{
    HDC dc = GetDC(control);
    // Starting values that differ from what the link should set: if the dialog left the device
    // context alone, RGB(1, 2, 3) and OPAQUE would come back and the checks for blue, red and
    // TRANSPARENT would fail.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    StaticColours colours = {};
    colours.brush = SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(control));
    colours.text = GetTextColor(dc);
    colours.backgroundMode = GetBkMode(dc);
    ReleaseDC(control, dc);
    return colours;
}


class AboutDialog : public DialogTest {
protected:
    INT_PTR RunAbout(DialogScript& script) { return RunDialog(IDD_ABOUT, AboutDlgProc, script); }
};

}  // namespace

TEST_F(AboutDialog, ShowsItsTemplateTextsInOrder)
{
    std::wstring caption;
    std::vector<std::wstring> classes, texts;
    std::vector<int> ids;
    LONG dialogStyle = 0;
    HICON smallIcon = nullptr;
    // A dummy that is not null: the later check for null passes only if the step ran and
    // GetDlgItem found no cancel button.
    HWND cancel = reinterpret_cast<HWND>(1);
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        caption = WindowText(dialog);
        dialogStyle = GetWindowLongW(dialog, GWL_STYLE);
        smallIcon = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
        for (HWND child : ChildrenOf(dialog)) {
            classes.push_back(ClassNameOf(child));
            texts.push_back(WindowText(child));
            ids.push_back(GetDlgCtrlID(child));
        }
        cancel = GetDlgItem(dialog, IDCANCEL);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(1, RunAbout(script));
    EXPECT_EQ(L"バージョン情報", caption);
    // The mask leaves other style bits out of the comparison. WS_CAPTION is two bits, WS_BORDER
    // and WS_DLGFRAME, and comparing against the full value demands both.
    EXPECT_EQ(WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, dialogStyle & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    EXPECT_EQ(main.classIcon(), smallIcon);
    EXPECT_EQ(nullptr, cancel);
    // Fatal, because the lines below index up to 4 and would read past the end of a shorter list.
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ(L"Lowpane\nVersion 1.01", texts[0]);
    EXPECT_EQ(L"Static", classes[1]);
    EXPECT_EQ(0, texts[2].find(L"(C) ")) << Utf8(texts[2]);
    EXPECT_NE(std::wstring::npos, texts[2].find(L"Lowpane")) << Utf8(texts[2]);
    EXPECT_EQ(std::wstring(L"URL : ") + LOWPANE_WEB_PAGE, texts[3]);
    EXPECT_EQ(IDC_ABOUT_LINK, ids[3]);
    EXPECT_EQ(L"OK", texts[4]);
    EXPECT_EQ(IDOK, ids[4]);
}

struct CloseCase {
    std::function<void(HWND)> close;
};

class AboutDialogCloses : public AboutDialog, public testing::WithParamInterface<NamedCase<CloseCase>> {};

TEST_P(AboutDialogCloses, WithResultOne)
{
    DialogScript script;
    script.steps.push_back(GetParam().close);
    EXPECT_EQ(1, RunAbout(script));
    EXPECT_FALSE(script.timedOut);
    EXPECT_TRUE(OpenDialogsOfThisProcess().empty());
}

// The click and the Return key are posted, so they pass through the dialog's own message loop.
// That loop is what turns Return into a press of the default button; sent straight to the button's
// procedure, the key would go round it. WM_CLOSE needs no such translation and can be sent.
const NamedCase<CloseCase> kCloseCases[] = {
    {"OkButton", {[](HWND d) { PostMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }}},
    {"Enter", {[](HWND d) { PostMessageW(GetDlgItem(d, IDOK), WM_KEYDOWN, VK_RETURN, 1); }}},
    {"CloseBox", {[](HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); }}},
};

INSTANTIATE_TEST_SUITE_P(Ways, AboutDialogCloses, testing::ValuesIn(kCloseCases), CaseName());

// Each step looks at the outcome of the one before: the second sees whether Escape closed the
// dialog, the third whether IDCANCEL did. Both flags start false, so a dialog that closes early
// fails the test, since a later step would not find it visible.
TEST_F(AboutDialog, EscapeAndCancelLeaveItOpen)
{
    bool openAfterEscape = false;
    bool openAfterCancel = false;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) { PostEscape(dialog); });
    script.steps.push_back([&](HWND dialog) {
        openAfterEscape = IsWindowVisible(dialog) != FALSE;
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    script.steps.push_back([&](HWND dialog) {
        openAfterCancel = IsWindowVisible(dialog) != FALSE;
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_FALSE(script.timedOut);
}

TEST_F(AboutDialog, LinkIsBlueOnTheFaceBrushOthersKeepTheDefault)
{
    StaticColours link = {}, other = {};
    LRESULT linkBrush = 0;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        link = ColoursFor(dialog, GetDlgItem(dialog, IDC_ABOUT_LINK));
        other = ColoursFor(dialog, ChildrenOf(dialog)[0]);
        linkBrush = reinterpret_cast<LRESULT>(g_app.AboutLink.linkBrush);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    // Without this, a brush that was never made would compare equal to a null answer in the next
    // line.
    EXPECT_NE(0, linkBrush);
    EXPECT_EQ(linkBrush, link.brush);
    EXPECT_EQ(RGB(0, 0, 255), link.text);
    EXPECT_EQ(TRANSPARENT, link.backgroundMode);
    EXPECT_NE(linkBrush, other.brush);
    EXPECT_NE(RGB(0, 0, 255), other.text);
}

TEST_F(AboutDialog, HoverTurnsTheLinkRedUnderlinedWithCaptureLeavingTurnsItBack)
{
    LinkLook before = {}, hover = {}, stillInside = {}, after = {};
    COLORREF hoverText = 0;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
        before = LookOf(link);
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        hover = LookOf(link);
        hoverText = ColoursFor(dialog, link).text;
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(5, 4));
        stillInside = LookOf(link);
        RECT client = {};
        GetClientRect(link, &client);
        // The client area starts at 0, so client.right is its width: for a width of 200 the point
        // is x = 220, outside on the right. Capture is what lets a control hear of moves beyond
        // its edge, so losing it early would leave the link red.
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(client.right + 20, 4));
        after = LookOf(link);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    EXPECT_EQ(RGB(0, 0, 255), before.colour);
    EXPECT_FALSE(before.underlined);
    EXPECT_FALSE(before.captured);
    EXPECT_EQ(RGB(255, 0, 0), hover.colour);
    EXPECT_EQ(RGB(255, 0, 0), hoverText);
    EXPECT_TRUE(hover.underlined);
    EXPECT_TRUE(hover.captured);
    EXPECT_EQ(RGB(255, 0, 0), stillInside.colour);
    EXPECT_TRUE(stillInside.captured);
    EXPECT_EQ(RGB(0, 0, 255), after.colour);
    EXPECT_FALSE(after.underlined);
    EXPECT_FALSE(after.captured);
}

TEST_F(AboutDialog, MoveToTheLeftOfTheLinkAlsoLeavesIt)
{
    LinkLook after = {};
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        // The low word carries -4 as 0xFFFC. A point before the left edge has to end the hover
        // just as one past the right edge does.
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(-4, 3));
        after = LookOf(link);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    EXPECT_EQ(RGB(0, 0, 255), after.colour);
    EXPECT_FALSE(after.captured);
}

TEST_F(AboutDialog, ActivationPutsTheLinkBackToNormal)
{
    LinkLook after = {};
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        // Arrives while the link is red, underlined and captured, with no mouse move to end the
        // hover, so the handling of activation alone has to undo all three.
        SendMessageW(dialog, WM_ACTIVATE, WA_CLICKACTIVE, 0);
        after = LookOf(link);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    EXPECT_EQ(RGB(0, 0, 255), after.colour);
    EXPECT_FALSE(after.underlined);
    EXPECT_FALSE(after.captured);
}

TEST_F(AboutDialog, ClickOnTheLinkKeepsTheDialogOpenAndTurnsItNormal)
{
    LinkLook afterDoubleClick = {}, afterClick = {};
    bool open = false;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
        // Hovering first makes the two outcomes distinct: red still there after the double click,
        // blue after the single one.
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_LINK, STN_DBLCLK), reinterpret_cast<LPARAM>(link));
        afterDoubleClick = LookOf(link);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_LINK, STN_CLICKED), reinterpret_cast<LPARAM>(link));
        afterClick = LookOf(link);
    });
    script.steps.push_back([&](HWND dialog) {
        open = IsWindowVisible(dialog) != FALSE;
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    PumpMessagesFor(500);
    EndProcessesNamed(L"winebrowser.exe");
    EXPECT_EQ(RGB(255, 0, 0), afterDoubleClick.colour) << "a double click does nothing";
    EXPECT_EQ(RGB(0, 0, 255), afterClick.colour);
    EXPECT_FALSE(afterClick.captured);
    EXPECT_TRUE(open);
}

TEST_F(AboutDialog, EveryStaticControlShowsTheHandCursorFromThenOn)
{
    HCURSOR linkCursor = nullptr, firstLineCursor = nullptr;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        // GCLP_HCURSOR belongs to the window class, not to the window, so setting it through one
        // static control changes the others of this process too.
        linkCursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(GetDlgItem(dialog, IDC_ABOUT_LINK), GCLP_HCURSOR));
        firstLineCursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(ChildrenOf(dialog)[0], GCLP_HCURSOR));
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    // A shared system cursor: loading it again gives the same handle, so handles can be compared,
    // and it must not be destroyed.
    HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
    EXPECT_EQ(hand, linkCursor);
    EXPECT_EQ(hand, firstLineCursor);
    // Made after the dialog has closed, in the same process, to show that the class keeps the
    // cursor.
    HWND laterStatic = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hand, reinterpret_cast<HCURSOR>(GetClassLongPtrW(laterStatic, GCLP_HCURSOR)));
    DestroyWindow(laterStatic);
}

TEST_F(AboutDialog, ReleasesItsBrushFontAndSubclassWhenClosed)
{
    HBRUSH brush = nullptr;
    HFONT underlined = nullptr;
    WNDPROC whileOpen = nullptr;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        brush = g_app.AboutLink.linkBrush;
        underlined = g_app.AboutLink.underlinedLinkFont;
        whileOpen = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(GetDlgItem(dialog, IDC_ABOUT_LINK), GWLP_WNDPROC));
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(LinkWndProc), whileOpen);
    // Fatal, because GetObjectType also gives 0 for a null handle, which would pass for a deleted
    // object below.
    ASSERT_NE(nullptr, brush);
    ASSERT_NE(nullptr, underlined);
    EXPECT_EQ(0u, GetObjectType(brush));
    EXPECT_EQ(0u, GetObjectType(underlined));
}

TEST_F(AboutDialog, AboutCommandIsGuardedWhileADialogIsOpenOtherCommandsStillWork)
{
    int guardWhileOpen = -1;
    size_t dialogsWhileOpen = 0;
    int noTitleWhileOpen = -1;
    DialogScript script;
    script.steps.push_back([&](HWND) {
        guardWhileOpen = g_app.ModalDialogOpen;
        DispatchCommand(main.window(), kCmdAbout);
        DispatchCommand(main.window(), kCmdRenameKeywordSet);
        dialogsWhileOpen = OpenDialogsOfThisProcess().size();
        DispatchCommand(main.window(), kCmdToggleNoTitle);
        noTitleWhileOpen = System().Settings.NO_TITLE;
    });
    script.steps.push_back([&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
    RunDialogScript(script, [this] {
        DispatchCommand(main.window(), kCmdAbout);
        return INT_PTR{0};
    });
    EXPECT_TRUE(script.sawDialog);
    EXPECT_EQ(1, guardWhileOpen);
    EXPECT_EQ(1u, dialogsWhileOpen);
    EXPECT_EQ(1, noTitleWhileOpen);
    EXPECT_EQ(1u, GetPrivateProfileIntW(L"OPTION", L"NO_TITLE", 9, System().SettingsFilePath));
    EXPECT_EQ(0, g_app.ModalDialogOpen);
}


// Under Wine the shell opens a text file with notepad, a process of its own.
TEST_F(AboutDialog, HelpCommandOpensTheReadmeBesideTheProgram)
{
    ASSERT_TRUE(WriteFileBytes(folder.file(L"Readme.txt"), std::string("help\r\n")));
    // The prefix is shared with other tests: one may have left an editor.
    EndProcessesNamed(L"notepad.exe");
    ASSERT_FALSE(ProcessNamedRuns(L"notepad.exe"));
    AssociateTextFiles();
    DispatchCommand(main.window(), kCmdHelpFile);
    const bool opened = WaitUntil([&] { return ProcessNamedRuns(L"notepad.exe"); });
    EndProcessesNamed(L"notepad.exe");
    EXPECT_TRUE(opened);
}

TEST_F(AboutDialog, MissingReadmeShowsNoMessageOfItsOwn)
{
    DispatchCommand(main.window(), kCmdHelpFile);
    PumpMessagesFor(1000);
    EXPECT_TRUE(OpenDialogsOfThisProcess().empty());
}

namespace {

HWND PictureOf(HWND dialog)
{
    for (HWND child : ChildrenOf(dialog)) {
        // The type in the low style bits is a number, not a set of flags: SS_ICON is 3, so a plain
        // bit test would also match SS_CENTER (1) and SS_RIGHT (2).
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return child;
        }
    }
    return nullptr;
}

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

LONG FontHeight(HFONT font)
{
    LOGFONTW logFont = {};
    GetObjectW(font, sizeof logFont, &logFont);
    return logFont.lfHeight;
}

constexpr UINT kDpiChangedAfterParent = 0x02E3;

// Plays the dialog manager's part after a change of scale: the dialog's
// font is then the font made anew for that scale.
HFONT g_scaledDialogFont = nullptr;
// The procedure that ScaledDialogProc replaced. It has to stay set while the replacement is
// installed, because every message but WM_GETFONT goes on to it.
WNDPROC g_dialogProcBeforeScaling = nullptr;

LRESULT CALLBACK ScaledDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog itself still holds its old font; only the answer is changed, so code that asks
    // the dialog for its font sees the new scale.
    if (message == WM_GETFONT) {
        return reinterpret_cast<LRESULT>(g_scaledDialogFont);
    }
    return CallWindowProcW(g_dialogProcBeforeScaling, window, message, wParam, lParam);
}

}  // namespace

TEST_F(AboutDialog, PictureIsTheLargeIconAtTheDialogsScaleAndGoesWithIt)
{
    int width = 0;
    RECT room = {};
    HICON picture = nullptr;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        picture = reinterpret_cast<HICON>(SendMessageW(PictureOf(dialog), STM_GETICON, 0, 0));
        width = IconWidth(picture);
        // This room caps the expected width: at 144 dpi 128 pixels become 192, and a client area
        // of 150 by 160 brings that down to 150.
        GetClientRect(PictureOf(dialog), &room);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    // 128 pixels at 100 %, but never larger than its place, whose dialog
    // units follow the font (Wine's stand-in for the dialog font is smaller
    // than Windows' own).
    EXPECT_EQ(std::min<int>(MulDiv(128, ScreenDpi(), 96), std::min(room.right, room.bottom)), width);
    EXPECT_EQ(nullptr, g_app.AboutLink.picture);
    EXPECT_EQ(0, IconWidth(picture)) << "the dialog's own picture is destroyed with it";
}

// What the dialog manager does on a move to a monitor of another scale:
// a new dialog font, given to every control, then the after-parent
// notice to each child.
TEST_F(AboutDialog, AtANewScaleTheLinkTakesTheNewDialogFontKeepingItsLook)
{
    HFONT scaledFont = nullptr;
    HFONT oldUnderlined = nullptr, newNormal = nullptr, newUnderlined = nullptr, hoverFont = nullptr;
    HFONT afterLeaving = nullptr;
    LONG underlinedHeight = 0;
    LinkLook hover = {};
    HICON oldPicture = nullptr, newPicture = nullptr;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
        LOGFONTW logFont = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof logFont, &logFont);
        // Multiplying first keeps the half: -13 gives -39 / 2 = -19, where 3 / 2 taken first would
        // be 1 and change nothing.
        logFont.lfHeight = logFont.lfHeight * 3 / 2;
        scaledFont = CreateFontIndirectW(&logFont);
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        oldUnderlined = g_app.AboutLink.underlinedLinkFont;
        oldPicture = g_app.AboutLink.picture;

        g_scaledDialogFont = scaledFont;
        g_dialogProcBeforeScaling = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScaledDialogProc)));
        // Two full rounds: the controls all have been given the new font before the first notice
        // goes out, so a child that reacts to it finds its siblings done.
        for (HWND child : ChildrenOf(dialog)) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(scaledFont), FALSE);
        }
        for (HWND child : ChildrenOf(dialog)) {
            SendMessageW(child, kDpiChangedAfterParent, 0, 0);
        }
        newNormal = g_app.AboutLink.normalLinkFont;
        newUnderlined = g_app.AboutLink.underlinedLinkFont;
        underlinedHeight = FontHeight(newUnderlined);
        newPicture = g_app.AboutLink.picture;
        hover = LookOf(link);
        hoverFont = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
        RECT client = {};
        GetClientRect(link, &client);
        SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(client.right + 20, 4));
        afterLeaving = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
        // Put back before closing, so that the dialog is torn down by the procedure it had before
        // the test stepped in.
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProcBeforeScaling));
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunAbout(script);
    // The same handle, not a copy: the link uses the dialog's font as it is, which is why the test
    // stays its owner.
    EXPECT_EQ(scaledFont, newNormal);
    ASSERT_NE(nullptr, newUnderlined);
    EXPECT_NE(oldUnderlined, newUnderlined);
    EXPECT_EQ(0u, GetObjectType(oldUnderlined)) << "the old underlined font is deleted";
    EXPECT_EQ(FontHeight(scaledFont), underlinedHeight);
    EXPECT_EQ(newUnderlined, hoverFont) << "a hovered link stays underlined";
    EXPECT_TRUE(hover.underlined);
    EXPECT_EQ(RGB(255, 0, 0), hover.colour);
    EXPECT_EQ(scaledFont, afterLeaving);
    EXPECT_NE(nullptr, newPicture);
    EXPECT_NE(oldPicture, newPicture);
    EXPECT_EQ(0, IconWidth(oldPicture)) << "the picture of the old scale is destroyed";
    EXPECT_EQ(0u, GetObjectType(newUnderlined)) << "and the new font goes with the dialog";
    // Deleted only after the dialog has gone, because its controls were using the font until then.
    DeleteObject(scaledFont);
}
