/*
 * Opens the built program as data and inspects its resources without running it. The fixture keeps
 * a module handle for the resource lookups and the path for the version functions, which read the
 * file by name. The manifest is searched as plain text, icons are read from their group directory
 * and then drawn onto a white bitmap, and version strings are looked up by key. The helpers answer
 * a missing item with an empty string, zero sizes or white, so that the comparison fails with a
 * message.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/test_support.h"

// What a user sees in the file's properties and what the program loads
// from itself: checked on the built lowpane.exe.
class ProgramResources : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = BinaryFolder() + L"lowpane.exe";
        // Loaded this way, the module's entry point does not run and its imports are not resolved.
        module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, module_);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and the handle is null then.
        if (module_) {
            FreeLibrary(module_);
        }
    }
    std::wstring path_;
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, HasIconsDialogsAndManifest)
{
    EXPECT_NE(nullptr, FindResourceW(module_, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)));  // RT_GROUP_ICON
    EXPECT_NE(nullptr, FindResourceW(module_, MAKEINTRESOURCEW(102), MAKEINTRESOURCEW(14)));
    EXPECT_NE(nullptr, FindResourceW(module_, MAKEINTRESOURCEW(103), MAKEINTRESOURCEW(5)));  // RT_DIALOG
    EXPECT_NE(nullptr, FindResourceW(module_, MAKEINTRESOURCEW(104), MAKEINTRESOURCEW(5)));
    HRSRC manifest = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(nullptr, manifest);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module_, manifest)));
    // Resource data has no terminating zero, so the length must come from SizeofResource.
    std::string xml(text, SizeofResource(module_, manifest));
    EXPECT_NE(std::string::npos, xml.find("name=\"lowpane.exe\""));
    EXPECT_NE(std::string::npos, xml.find("Microsoft.Windows.Common-Controls"));
    EXPECT_NE(std::string::npos, xml.find("level=\"asInvoker\" uiAccess=\"false\""));
}

namespace {

// The text of one element of the manifest, or "" when it is missing.
std::string ElementText(const std::string& xml, const std::string& name)
{
    // The closing bracket is left out because the start tag may carry attributes such as xmlns.
    const size_t open = xml.find("<" + name);
    if (open == std::string::npos) {
        return std::string();
    }
    const size_t start = xml.find('>', open);
    const size_t end = xml.find("</" + name + ">", open);
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return std::string();
    }
    // In "<a>true</a>" start is 2 and end is 7, so four characters are taken from position 3.
    return xml.substr(start + 1, end - start - 1);
}

// Width and height of an icon's colour image, and the colour that drawing
// it onto white leaves in the middle (white when nothing was drawn).
struct DrawnIcon {
    // These defaults double as the answer for an icon that cannot be read: no size, and a middle
    // that still looks undrawn.
    int width = 0;
    int height = 0;
    COLORREF middle = RGB(255, 255, 255);
};

DrawnIcon Draw(HICON icon)
{
    DrawnIcon drawn;
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) {
        return drawn;
    }
    BITMAP bitmap = {};
    // A monochrome icon has no colour bitmap. Its mask then holds two images one above the other,
    // so a mask 64 high means an icon 32 high.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    drawn.width = bitmap.bmWidth;
    drawn.height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    // GetIconInfo makes new bitmaps that the caller must delete. The icon itself still belongs to
    // the caller of Draw.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a canvas
    // compatible with it would lose the colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, drawn.width, drawn.height);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all = {0, 0, drawn.width, drawn.height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, drawn.width, drawn.height, 0, nullptr, DI_NORMAL);
    // A little below the middle: the pane of the pictured window.
    drawn.middle = GetPixel(dc, drawn.width / 2, drawn.height * 3 / 5);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return drawn;
}

}  // namespace

TEST_F(ProgramResources, ManifestDeclaresPerMonitorAwarenessAndTheSupportedSystems)
{
    HRSRC manifest = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(nullptr, manifest);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module_, manifest)));
    const std::string xml(text, SizeofResource(module_, manifest));

    // Windows 10 1607 and later read dpiAwareness and take its first known
    // entry; older systems read only dpiAware, "true" being system aware.
    EXPECT_EQ("PerMonitorV2, PerMonitor", ElementText(xml, "dpiAwareness"));
    // Windows recognises each setting only in its own namespace, so the right value under the
    // wrong xmlns would have no effect. That is why value and namespace are both checked.
    EXPECT_NE(std::string::npos, xml.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"));
    EXPECT_EQ("true", ElementText(xml, "dpiAware"));
    EXPECT_NE(std::string::npos, xml.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"));
    EXPECT_NE(std::string::npos, xml.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"));

    EXPECT_NE(std::string::npos, xml.find("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"));
    struct System {
        const char* name;
        const char* id;
    };
    for (const System& system : {System{"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
                                 System{"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
                                 System{"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
                                 System{"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}}) {
        // Searches the exact spelling, including the closing "/>"; the name serves only the
        // failure message.
        EXPECT_NE(std::string::npos, xml.find(std::string("<supportedOS Id=\"") + system.id + "\"/>")) << system.name;
    }
}

TEST_F(ProgramResources, IconGroupsHoldTheSizesAt32Bits)
{
    // The fields take 14 bytes in the file, but the compiler pads the struct to 16. Entries are
    // therefore copied one at a time and not read as an array.
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
    struct Expected {
        int group;
        std::vector<int> sizes;
    };
    // Group 101 has the small-icon sizes of 100 to 250 % display scale (16,
    // 20, 24, 40) beside the large ones; group 102 the about dialog's
    // picture at 100, 125, 150 and 200 %.
    for (const Expected& expected : {Expected{101, {256, 64, 48, 40, 32, 24, 20, 16}},
                                     Expected{102, {128, 160, 192, 256}}}) {
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(expected.group), MAKEINTRESOURCEW(14));
        ASSERT_NE(nullptr, found);
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
        // The directory starts with three words, the last being the number of images; entries
        // follow from offset 6.
        WORD count = *reinterpret_cast<const WORD*>(data + 4);
        ASSERT_EQ(expected.sizes.size(), count);
        for (WORD i = 0; i < count; ++i) {
            GroupEntry entry;
            // The third entry, i = 2, starts at 6 + 28 = 34.
            memcpy(&entry, data + 6 + i * 14, 14);
            // A byte cannot hold 256, so the format stores that size as 0. The sizes must also
            // come in the listed order.
            EXPECT_EQ(expected.sizes[i], entry.width == 0 ? 256 : entry.width);
            EXPECT_EQ(32, entry.bitCount);
        }
        // Each image loads and shows the picture (the large ones are stored
        // as PNG).
        for (int size : expected.sizes) {
            // LoadImageW can stretch a different image to the size asked for. That each size is
            // really present is shown by the directory check above; this part shows that the image
            // can be decoded.
            HICON icon = static_cast<HICON>(
                LoadImageW(module_, MAKEINTRESOURCEW(expected.group), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
            ASSERT_NE(nullptr, icon) << expected.group << " at " << size;
            const DrawnIcon drawn = Draw(icon);
            DestroyIcon(icon);
            EXPECT_EQ(size, drawn.width) << expected.group;
            EXPECT_EQ(size, drawn.height) << expected.group;
            // White means that nothing was drawn or that the icon could not be read.
            EXPECT_NE(RGB(255, 255, 255), drawn.middle) << expected.group << " at " << size;
        }
    }
}

TEST_F(ProgramResources, VersionInformationNamesTheProgram)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));
    auto value = [&](const wchar_t* name) {
        // The strings sit under a key made of language and code page. If the resource used another
        // key, each lookup would give an empty string and the comparisons would fail.
        std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        wchar_t* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) {
            return std::wstring();
        }
        // The pointer leads into info, so the text is copied out.
        return std::wstring(text);
    };
    EXPECT_EQ(L"1.01", value(L"FileVersion"));
    EXPECT_EQ(L"Lowpane", value(L"ProductName"));
    EXPECT_EQ(L"lowpane.exe", value(L"OriginalFilename"));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Major version in the upper word and minor in the lower, 1 and 1. The text form checked above
    // writes the same version as 1.01.
    EXPECT_EQ(0x00010001u, fixed->dwFileVersionMS);
}
