// The program at a display scale of 150 %: this program runs in a Wine
// prefix at 144 dpi. What Lowpane draws itself must follow the scale, and
// the dialogs must still hold their texts whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/app_reset.h"
#include "app/app_state.h"
#include "app/main_window.h"
#include "app/tray_icon.h"
#include "keywords/keyword_sets.h"
#include "resources/resource_ids.h"
#include "support/dialog_driver.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// 144 / 96 = 1.5, the 150 % scale against which the sizes below are worked out.
constexpr int kScaledDpi = 144;

// If the window has no font of its own, WM_GETFONT gives null, GetObjectW fills nothing and the
// result stays all zero, with a height of 0.
LOGFONTW FontOf(HWND window)
{
    LOGFONTW logFont = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof logFont, &logFont);
    return logFont;
}

RECT RectInDialog(HWND dialog, HWND child)
{
    RECT rect = {};
    GetWindowRect(child, &rect);
    // GetWindowRect answers in screen coordinates. Mapping the two corners into the dialog makes
    // them comparable with its client rectangle, which starts at 0, 0.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The size a control's text takes in the control's font, wrapped at the
// control's width where the control wraps.
SIZE TextExtent(HWND control, int wrapWidth)
{
    const std::wstring text = WindowText(control);
    HDC dc = GetDC(control);
    // Without the control's own font the text would be measured in the device context's default
    // font. The old one is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT rect = {0, 0, wrapWidth, 0};
    // DT_CALCRECT measures and draws nothing. DT_NOPREFIX counts an & as a character with a width
    // of its own.
    UINT flags = DT_CALCRECT | DT_NOPREFIX;
    // A wrap width of 0 asks for a single line. With wrapping, a word wider than the given width
    // still widens the rectangle, which is why callers check the width as well as the height.
    flags |= wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc, text.c_str(), -1, &rect, flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Every control lies inside the dialog, no two overlap, and every text
// fits its control whole.
void ExpectNothingCutOrOverlapping(HWND dialog)
{
    RECT client = {};
    GetClientRect(dialog, &client);
    const std::vector<HWND> children = ChildrenOf(dialog);
    // An empty list would let the loop below pass without having checked anything.
    ASSERT_FALSE(children.empty());
    for (size_t i = 0; i < children.size(); ++i) {
        const RECT rect = RectInDialog(dialog, children[i]);
        const std::string name = Utf8(ClassNameOf(children[i]) + L" \"" + WindowText(children[i]) + L"\"");
        EXPECT_GE(rect.left, client.left) << name;
        EXPECT_GE(rect.top, client.top) << name;
        EXPECT_LE(rect.right, client.right) << name;
        EXPECT_LE(rect.bottom, client.bottom) << name;
        // Starting at i + 1 compares each pair once. Controls that merely touch, one ending at 100
        // where the next begins, do not intersect.
        for (size_t j = i + 1; j < children.size(); ++j) {
            const RECT other = RectInDialog(dialog, children[j]);
            RECT overlap = {};
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &other))
                << name << " and " << Utf8(ClassNameOf(children[j]) + L" \"" + WindowText(children[j]) + L"\"");
        }

        const LONG style = GetWindowLongW(children[i], GWL_STYLE);
        const std::wstring className = ClassNameOf(children[i]);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        // An icon control holds a picture and no text to measure. Other static texts may wrap, so
        // they are measured at the control's own width.
        if (className == L"Static" && (style & SS_TYPEMASK) != SS_ICON) {
            const SIZE text = TextExtent(children[i], width);
            EXPECT_LE(text.cx, width) << name;
            EXPECT_LE(text.cy, height) << name;
        } else if (className == L"Button" || className == L"Edit") {
            // Room for the frame around a line of text.
            const SIZE text = TextExtent(children[i], 0);
            EXPECT_LE(text.cx + 4, width) << name;
            EXPECT_LE(text.cy + 4, height) << name;
        }
    }
}

class ScaledDialogs : public DialogTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves only the function it stands in. The wrapper makes SetUp stop too
        // if the base fixture failed.
        ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
        // WritePrivateProfileStringW keeps Unicode text only in a file that is already UTF-16;
        // otherwise the Japanese name of the rename test could be lost in the ANSI code page.
        ASSERT_NO_FATAL_FAILURE(UseUnicodeSettingsFile());
    }
};

}  // namespace

TEST(DisplayScale, ThisProgramRunsAt144Dpi)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(kScaledDpi, dpi) << "the Wine prefix of this lane sets LogPixels";
    // The usual small icon of 16 pixels times 1.5.
    EXPECT_EQ(24, GetSystemMetrics(SM_CXSMICON));
}

TEST(DisplayScale, TrayIconIsTheImageOfTheScaledSmallIconSize)
{
    RegisterMainWindowClass(GetModuleHandleW(nullptr));
    HWND window = CreateMainWindow(GetModuleHandleW(nullptr));
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(24, IconWidth(g_app.TrayIconData.hIcon));
    // The window goes first, while the state it uses is still in place; the reset then leaves
    // nothing for the next test.
    DestroyWindow(window);
    ResetAppState();
}

TEST_F(ScaledDialogs, AboutDialogShowsTheScaledPictureAndLinkFontsWhole)
{
    // These are filled in while the dialog is open, because its controls cannot be asked once it
    // has closed. They are judged after RunDialog returns.
    int pictureWidth = 0;
    RECT pictureRect = {};
    LOGFONTW dialogFont = {}, normalLink = {}, underlinedLink = {};
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        for (HWND child : ChildrenOf(dialog)) {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                pictureWidth = IconWidth(reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)));
                pictureRect = RectInDialog(dialog, child);
            }
        }
        dialogFont = FontOf(dialog);
        normalLink = FontOf(GetDlgItem(dialog, IDC_ABOUT_LINK));
        GetObjectW(g_app.AboutLink.underlinedLinkFont, sizeof underlinedLink, &underlinedLink);
        ExpectNothingCutOrOverlapping(dialog);
        // Ends the dialog; without it RunDialog would be left waiting on an open dialog.
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunDialog(IDD_ABOUT, AboutDlgProc, script);
    EXPECT_FALSE(script.timedOut);
    // 192 pixels at 150 %, unless the picture's place (65 dialog units high,
    // which follow the font rather than the DPI) is smaller: never cut.
    const int room = std::min(pictureRect.right - pictureRect.left, pictureRect.bottom - pictureRect.top);
    // With a place 200 by 180 pixels the picture must be 180 wide; with 210 by 200 it must be 192,
    // which is 128 times 1.5.
    EXPECT_EQ(std::min(192, room), pictureWidth);
    // Keeps the comparison above from being met by a tiny picture in an equally tiny place.
    EXPECT_GT(pictureWidth, 160);
    // 10 points at 144 dpi.
    EXPECT_EQ(-MulDiv(10, kScaledDpi, 72), dialogFont.lfHeight);
    // Both link fonts must have the dialog font's height, so the link text keeps its size whether
    // or not it is underlined.
    EXPECT_EQ(dialogFont.lfHeight, normalLink.lfHeight);
    EXPECT_EQ(dialogFont.lfHeight, underlinedLink.lfHeight);
    EXPECT_TRUE(underlinedLink.lfUnderline);
}

TEST_F(ScaledDialogs, RenameDialogHoldsAJapaneseNameAndItsButtonsWhole)
{
    // Written before the dialog opens, so that the edit field starts with this name.
    WritePrivateProfileStringW(L"KEYWORD_SET", L"NAME_0", L"資料とメモ（2026年）", System().SettingsFilePath);
    LOGFONTW dialogFont = {};
    SIZE nameExtent = {};
    RECT editRect = {};
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        dialogFont = FontOf(dialog);
        HWND edit = GetDlgItem(dialog, IDC_RENAME_EDIT);
        nameExtent = TextExtent(edit, 0);
        editRect = RectInDialog(dialog, edit);
        ExpectNothingCutOrOverlapping(dialog);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    RunDialog(IDD_RENAME_SET, RenameSetDlgProc, script);
    EXPECT_FALSE(script.timedOut);
    // 10 * 144 / 72 = 20. The minus sign is how a LOGFONT states character height instead of cell
    // height.
    EXPECT_EQ(-MulDiv(10, kScaledDpi, 72), dialogFont.lfHeight);
    // A width of 0 would mean that the edit field came up empty, and then the fit below would
    // prove nothing.
    EXPECT_GT(nameExtent.cx, 0);
    EXPECT_LT(nameExtent.cx, editRect.right - editRect.left);
}
