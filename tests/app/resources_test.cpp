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
        module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, module_);
    }
    void TearDown() override
    {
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
    std::string xml(text, SizeofResource(module_, manifest));
    EXPECT_NE(std::string::npos, xml.find("name=\"lowpane.exe\""));
    EXPECT_NE(std::string::npos, xml.find("Microsoft.Windows.Common-Controls"));
    EXPECT_NE(std::string::npos, xml.find("level=\"asInvoker\" uiAccess=\"false\""));
}

TEST_F(ProgramResources, IconGroupsHoldTheSizesAt32Bits)
{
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
    for (const Expected& expected : {Expected{101, {256, 48, 32, 16}}, Expected{102, {128}}}) {
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(expected.group), MAKEINTRESOURCEW(14));
        ASSERT_NE(nullptr, found);
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
        WORD count = *reinterpret_cast<const WORD*>(data + 4);
        ASSERT_EQ(expected.sizes.size(), count);
        for (WORD i = 0; i < count; ++i) {
            GroupEntry entry;
            memcpy(&entry, data + 6 + i * 14, 14);
            EXPECT_EQ(expected.sizes[i], entry.width == 0 ? 256 : entry.width);
            EXPECT_EQ(32, entry.bitCount);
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
        std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        wchar_t* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) {
            return std::wstring();
        }
        return std::wstring(text);
    };
    EXPECT_EQ(L"1.01", value(L"FileVersion"));
    EXPECT_EQ(L"Lowpane", value(L"ProductName"));
    EXPECT_EQ(L"lowpane.exe", value(L"OriginalFilename"));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(0x00010001u, fixed->dwFileVersionMS);
}
