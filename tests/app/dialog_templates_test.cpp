/*
 * Decodes the two dialog resources by hand and compares their fields with fixed expected values.
 * ReadTemplate walks the raw resource with one moving word pointer, which ReadString and
 * SkipToDword advance; the format stores no offsets, so one misread field shifts everything after
 * it. The tests check the header themselves and hand each item to ExpectItem. Positions are dialog
 * units as stored, so no dialog is opened and the display scale plays no part.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/menu_texts.h"
#include "resources/resource_ids.h"
#include "support/dialog_driver.h"
#include "support/test_support.h"

// The dialog templates as the built program carries them, read field by
// field from the classic template format.
namespace {

struct ItemTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    int id;
    std::wstring className;  // ordinals as their class names
    std::wstring text;
    int textOrdinal;  // -1 when the text is a string
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    WORD menu, windowClass;
    std::wstring caption;
    WORD pointSize;
    std::wstring font;
    std::vector<ItemTemplate> items;
};

// Rounds the offset from base, not the address, up to a multiple of four: offset 42 becomes 44,
// and 44 stays 44. So base must be the start of the template.
const WORD* SkipToDword(const WORD* p, const BYTE* base)
{
    const size_t offset = reinterpret_cast<const BYTE*>(p) - base;
    return reinterpret_cast<const WORD*>(base + ((offset + 3) & ~size_t{3}));
}

// Leaves p just past the terminating zero, ready for the next field. An empty string is a lone
// zero word and still takes one step. Where the field may hold an ordinal, the caller must rule
// out the 0xFFFF marker first.
std::wstring ReadString(const WORD*& p)
{
    std::wstring text;
    while (*p) {
        text.push_back(static_cast<wchar_t>(*p++));
    }
    ++p;
    return text;
}

// An ordinal outside the list stays readable in a failure message: 0x83 becomes "#131".
std::wstring ClassFromOrdinal(WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return L"Button";
    case 0x81: return L"Edit";
    case 0x82: return L"Static";
    default: return L"#" + std::to_wstring(ordinal);
    }
}

// Returns false when the resource is missing or has the extended form. Items are appended to out,
// so the caller passes an empty one.
bool ReadTemplate(int id, DialogTemplate* out)
{
    HMODULE module = LowpaneResources();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
    if (!found) {
        return false;
    }
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DLGTEMPLATE* header = reinterpret_cast<const DLGTEMPLATE*>(base);
    // An extended template has the signature 0xFFFF in its second word. In the classic form that
    // word is the upper half of the style, 0x90C8 for the style expected below, so the two cannot
    // be confused.
    if (*reinterpret_cast<const WORD*>(base + 2) == 0xFFFF) {
        return false;  // the extended form
    }
    out->style = header->style;
    out->exStyle = header->dwExtendedStyle;
    out->x = header->x;
    out->y = header->y;
    out->cx = header->cx;
    out->cy = header->cy;
    // DLGTEMPLATE is packed to 18 bytes, and the variable part follows it directly, with no
    // alignment gap.
    const WORD* p = reinterpret_cast<const WORD*>(header + 1);
    // Menu and window class take one word each only when that word is zero, meaning no menu and
    // the default class. The tests expect both to be zero in the about dialog.
    out->menu = *p++;
    out->windowClass = *p++;
    out->caption = ReadString(p);
    // A classic template carries point size and font only when its style includes DS_SETFONT.
    out->pointSize = *p++;
    out->font = ReadString(p);
    for (int i = 0; i < header->cdit; ++i) {
        // Each item starts on a DWORD boundary counted from the template's start, while the
        // strings before it may end on any word. This holds for the first item too.
        p = SkipToDword(p, base);
        const DLGITEMTEMPLATE* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        ItemTemplate parsed = {};
        parsed.style = item->style;
        parsed.exStyle = item->dwExtendedStyle;
        parsed.x = item->x;
        parsed.y = item->y;
        parsed.cx = item->cx;
        parsed.cy = item->cy;
        // The template stores the id as an unsigned word. Through short, 0xFFFF becomes the -1
        // that the tests expect for plain static controls.
        parsed.id = static_cast<short>(item->id);
        p = reinterpret_cast<const WORD*>(item + 1);
        // The marker 0xFFFF says that an ordinal follows in the next word, so two words are used
        // up instead of a string. The text field below works the same way.
        if (*p == 0xFFFF) {
            parsed.className = ClassFromOrdinal(p[1]);
            p += 2;
        } else {
            parsed.className = ReadString(p);
        }
        parsed.textOrdinal = -1;
        if (*p == 0xFFFF) {
            parsed.textOrdinal = p[1];
            p += 2;
        } else {
            parsed.text = ReadString(p);
        }
        // This word counts bytes of creation data, not words, hence the step through a BYTE
        // pointer. With zero, the pointer stays where it is.
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        out->items.push_back(parsed);
    }
    return true;
}

void ExpectItem(const ItemTemplate& item, const wchar_t* className, int id, DWORD style, short x, short y, short cx,
                short cy)
{
    // Window class names do not depend on case, so the comparison ignores it.
    EXPECT_EQ(0, lstrcmpiW(className, item.className.c_str())) << Utf8(item.className);
    EXPECT_EQ(id, item.id);
    EXPECT_EQ(style, item.style) << std::hex << item.style << " for " << Utf8(item.text);
    EXPECT_EQ(0u, item.exStyle);
    EXPECT_EQ(x, item.x);
    EXPECT_EQ(y, item.y);
    EXPECT_EQ(cx, item.cx);
    EXPECT_EQ(cy, item.cy);
}

}  // namespace

TEST(DialogTemplates, AboutDialogIsLaidOutAsDesigned)
{
    DialogTemplate about = {};
    ASSERT_TRUE(ReadTemplate(IDD_ABOUT, &about));
    EXPECT_EQ(0x90C808CCu, about.style);
    EXPECT_EQ(0u, about.exStyle);
    EXPECT_EQ(0, about.x);
    EXPECT_EQ(0, about.y);
    EXPECT_EQ(150, about.cx);
    EXPECT_EQ(150, about.cy);
    EXPECT_EQ(0, about.menu);
    EXPECT_EQ(0, about.windowClass);
    EXPECT_EQ(L"バージョン情報", about.caption);
    EXPECT_EQ(10, about.pointSize);
    EXPECT_EQ(L"Ms Shell Dlg 2", about.font);
    // A wrong count must end the test here, because the items are indexed below.
    ASSERT_EQ(5u, about.items.size());
    ExpectItem(about.items[0], L"Static", -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 10, 10, 130, 20);
    EXPECT_EQ(L"Lowpane\nVersion 1.01", about.items[0].text);
    ExpectItem(about.items[1], L"Static", -1, WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE | SS_REALSIZEIMAGE, 10,
               30, 130, 65);
    EXPECT_EQ(IDI_LOWPANE_LARGE, about.items[1].textOrdinal);
    ExpectItem(about.items[2], L"Static", -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 10, 100, 130, 10);
    // Position 0 means the text begins with this; what follows is left open.
    EXPECT_EQ(0u, about.items[2].text.find(L"(C) 2026")) << Utf8(about.items[2].text);
    ExpectItem(about.items[3], L"Static", IDC_ABOUT_LINK,
               WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | SS_NOTIFY | SS_CENTER, 10, 110, 130, 10);
    // The address shown is the address opened.
    EXPECT_EQ(std::wstring(L"URL : ") + LOWPANE_WEB_PAGE, about.items[3].text);
    ExpectItem(about.items[4], L"Button", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 125, 50,
               15);
    EXPECT_EQ(L"OK", about.items[4].text);
}

TEST(DialogTemplates, RenameDialogIsLaidOutAsDesigned)
{
    DialogTemplate rename = {};
    ASSERT_TRUE(ReadTemplate(IDD_RENAME_SET, &rename));
    EXPECT_EQ(0x90C808CCu, rename.style);
    EXPECT_EQ(0u, rename.exStyle);
    EXPECT_EQ(250, rename.cx);
    EXPECT_EQ(55, rename.cy);
    EXPECT_EQ(L"名前を変更", rename.caption);
    EXPECT_EQ(10, rename.pointSize);
    EXPECT_EQ(L"Ms Shell Dlg 2", rename.font);
    // Items are compared by position, and their order in the template is also the tab order: edit
    // field, OK, cancel.
    ASSERT_EQ(3u, rename.items.size());
    ExpectItem(rename.items[0], L"Edit", IDC_RENAME_EDIT,
               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 15, 10, 220, 15);
    EXPECT_EQ(L"", rename.items[0].text);
    ExpectItem(rename.items[1], L"Button", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 130, 35, 50,
               15);
    EXPECT_EQ(L"OK", rename.items[1].text);
    ExpectItem(rename.items[2], L"Button", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 190, 35, 50,
               15);
    EXPECT_EQ(L"キャンセル", rename.items[2].text);
}
