// The help is read against the program as its sources stand: every menu
// text and settings key that Readme.txt names exists, every one the
// program has is named there, and every picture README.md shows is in the
// tree. The program's lists are read from the sources, not from the help.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/menu_texts.h"
#include "support/file_bytes.h"
#include "support/test_support.h"

namespace {

// The source tree as CMake named it: under Wine, / is drive Z:.
std::wstring SourcePath(const char* relative)
{
    std::string path = std::string(LOWPANE_SOURCE_DIR) + "/" + relative;
    // A directory such as /work/lowpane gives Z:\work\lowpane\README.md, while one that starts
    // with a drive letter keeps its own drive.
    std::wstring result = !path.empty() && path[0] == '/' ? L"Z:" : L"";
    for (wchar_t c : Wide(path)) {
        result += c == L'/' ? L'\\' : c;
    }
    return result;
}

std::wstring SourceText(const char* relative)
{
    std::string bytes = ReadFileBytes(SourcePath(relative));
    // A UTF-8 byte order mark would otherwise become the first character of the first line and
    // spoil comparisons with it.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    return Wide(bytes);
}

std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // The <= lets the rest after the last line break count as a line, even when it is empty:
    // "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty line, and an empty text gives one
    // empty line.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Every wide literal L"..." of a source text, in order.
std::vector<std::wstring> WideLiterals(const std::wstring& text)
{
    std::vector<std::wstring> literals;
    // The search resumes after the closing quote, so that quote is not taken for an opening one.
    // The text between the quotes is kept as the source spells it, with escapes left untranslated.
    for (size_t at = text.find(L"L\""); at != std::wstring::npos; at = text.find(L"L\"", at)) {
        const size_t end = text.find(L'"', at + 2);
        if (end == std::wstring::npos) {
            break;
        }
        literals.push_back(text.substr(at + 2, end - at - 2));
        at = end + 1;
    }
    return literals;
}

std::wstring WithoutAccessMarks(std::wstring text)
{
    // remove shifts the kept characters forward and erase cuts the leftover tail, so "(&W)"
    // becomes "(W)", the form the help uses.
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

// The menu's fixed texts as the user sees them ("ウィンドウ登録(W)"); the
// formats that carry a set's name are not fixed texts.
std::set<std::wstring> ProgramMenuTexts(const std::wstring& header)
{
    std::set<std::wstring> texts;
    for (const std::wstring& line : Lines(header)) {
        // 21 is the length of the prefix compared, so the two must change together. The text has
        // to stand on the same line as its #define to be found.
        if (line.compare(0, 21, L"#define LOWPANE_MENU_") != 0) {
            continue;
        }
        for (const std::wstring& literal : WideLiterals(line)) {
            if (literal.find(L'%') == std::wstring::npos) {
                texts.insert(WithoutAccessMarks(literal));
            }
        }
    }
    return texts;
}

// Tells names like NO_TITLE from the other literals of a source file. It wants at least two
// characters, a capital letter first, then capitals, digits or underscores; "A", "9A" and "%d" are
// all refused.
bool IsKeyName(const std::wstring& text)
{
    if (text.size() < 2 || text[0] < L'A' || text[0] > L'Z') {
        return false;
    }
    for (wchar_t c : text) {
        if (!((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_')) {
            return false;
        }
    }
    return true;
}

// Sections and keys of the settings file: the upper-case names the files
// that read and write it spell out, "NAME_%d" standing for NAME_番号.
std::set<std::wstring> ProgramSettingsNames()
{
    // Names are looked for in these files and nowhere else. If another source file comes to spell
    // out a section or key, it has to be added here, or the help check will call that name
    // unknown.
    const char* const sources[] = {"src/system/settings.cpp", "src/system/dotnet_probe.cpp",
                                   "src/keywords/keyword_texts.h"};
    std::set<std::wstring> names;
    for (const char* source : sources) {
        for (std::wstring literal : WideLiterals(SourceText(source))) {
            const size_t number = literal.find(L"%d");
            // Accepted only at the very end: in "NAME_%d" the mark is at 5 and 5 + 2 is the length
            // 7. The part before it is tested alone, because the Japanese characters put in its
            // place would fail IsKeyName.
            if (number != std::wstring::npos && number + 2 == literal.size()) {
                literal.replace(number, 2, L"番号");
                if (IsKeyName(literal.substr(0, number))) {
                    names.insert(literal);
                }
            } else if (IsKeyName(literal)) {
                names.insert(literal);
            }
        }
    }
    return names;
}

// What Readme.txt names as a menu item: each 【…】, and each 「…(X)」 that
// ends in an access key, wherever it is quoted.
struct HelpMenuNames {
    std::set<std::wstring> listed;      // 【…】, the menu list
    std::set<std::wstring> referenced;  // both kinds
};

// At least one character must stand before the bracket: "終了(X)" passes, a bare "(X)" does not. The
// key may be a capital letter or a digit.
bool EndsInAccessKey(const std::wstring& text)
{
    const size_t n = text.size();
    return n >= 4 && text[n - 3] == L'(' && text[n - 1] == L')' &&
           ((text[n - 2] >= L'A' && text[n - 2] <= L'Z') || (text[n - 2] >= L'0' && text[n - 2] <= L'9'));
}

void CollectQuoted(const std::wstring& text, wchar_t open, wchar_t close, std::vector<std::wstring>* found)
{
    // Moves on by one character from each opening mark, so that after an outer mark is skipped the
    // inner one is met next. If no closing mark follows, none can follow a later opening mark
    // either, and the search ends.
    for (size_t at = text.find(open); at != std::wstring::npos; at = text.find(open, at + 1)) {
        const size_t end = text.find(close, at + 1);
        const size_t nested = text.find(open, at + 1);
        if (end == std::wstring::npos) {
            break;
        }
        // 「「.NET 6.0」の…」: only the innermost pair is one name.
        if (nested != std::wstring::npos && nested < end) {
            continue;
        }
        found->push_back(text.substr(at + 1, end - at - 1));
    }
}

HelpMenuNames MenuNamesOfHelp(const std::wstring& help)
{
    HelpMenuNames names;
    std::vector<std::wstring> listed;
    CollectQuoted(help, L'【', L'】', &listed);
    for (const std::wstring& name : listed) {
        names.listed.insert(name);
        names.referenced.insert(name);
    }
    std::vector<std::wstring> quoted;
    CollectQuoted(help, L'「', L'」', &quoted);
    for (const std::wstring& name : quoted) {
        // Quotation marks also surround ordinary words in the help, so a quoted text counts as a
        // menu item only if it ends in an access key.
        if (EndsInAccessKey(name)) {
            names.referenced.insert(name);
        }
    }
    return names;
}

// "[OPTION]" and "NO_TITLE=0" as the settings chapter writes them, each on
// a line of its own.
std::set<std::wstring> SettingsNamesOfHelp(const std::wstring& help)
{
    std::set<std::wstring> names;
    for (std::wstring line : Lines(help)) {
        // On a blank line nothing is found and npos is passed on, which erases the whole line.
        line.erase(0, line.find_first_not_of(L' '));
        if (line.size() > 2 && line.front() == L'[' && line.back() == L']' &&
            IsKeyName(line.substr(1, line.size() - 2))) {
            names.insert(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            continue;
        }
        // "NO_TITLE=0" gives NO_TITLE. Prose that happens to contain an equals sign drops out,
        // because what stands before it is not a key name.
        std::wstring key = line.substr(0, equals);
        const size_t number = key.find(L"番号");
        const bool numbered = number != std::wstring::npos && number + 2 == key.size();
        if (IsKeyName(numbered ? key.substr(0, number) : key)) {
            // Inserted with its 番号 ending, the same spelling ProgramSettingsNames produces, so
            // that the two sets can be compared directly.
            names.insert(key);
        }
    }
    return names;
}

std::wstring Listed(const std::vector<std::wstring>& names)
{
    std::wstring text;
    for (const std::wstring& name : names) {
        text += L"\n  " + name;
    }
    return text;
}

// Works in one direction: what is wanted but not present. The tests call it twice with the roles
// exchanged to find both unknown and forgotten names.
std::vector<std::wstring> Missing(const std::set<std::wstring>& wanted, const std::set<std::wstring>& present)
{
    std::vector<std::wstring> missing;
    for (const std::wstring& name : wanted) {
        if (present.count(name) == 0) {
            missing.push_back(name);
        }
    }
    return missing;
}

class HelpTexts : public testing::Test {
protected:
    void SetUp() override
    {
        help_ = SourceText("resources/Readme.txt");
        // Without this stop an unreadable help file would be reported as a long list of missing
        // names.
        ASSERT_FALSE(help_.empty()) << "resources/Readme.txt is not readable";
        menuTexts_ = ProgramMenuTexts(SourceText("src/app/menu_texts.h"));
    }

    std::wstring help_;
    std::set<std::wstring> menuTexts_;
};

TEST_F(HelpTexts, TheMenuTextsAreReadFromTheSourcesAsTheProgramHasThem)
{
    // The reading of the header agrees with what the compiler made of it.
    const wchar_t* const compiled[] = {LOWPANE_MENU_REGISTER_WINDOW, LOWPANE_MENU_UNREGISTER_ALL,
                                       LOWPANE_MENU_AUTO_APPLY, LOWPANE_MENU_EXIT, LOWPANE_MENU_ABOUT};
    for (const wchar_t* text : compiled) {
        EXPECT_EQ(1u, menuTexts_.count(WithoutAccessMarks(text))) << Utf8(text);
    }
    EXPECT_EQ(0u, menuTexts_.count(WithoutAccessMarks(LOWPANE_MENU_SET_CAPTION_FORMAT)));
    // A floor, not the exact number. It catches a reading of the header that finds a few texts and
    // misses the rest, which would weaken the tests below.
    EXPECT_GE(menuTexts_.size(), 25u);
    EXPECT_EQ(1u, ProgramSettingsNames().count(L"NAME_番号"));
}

TEST_F(HelpTexts, EveryMenuTextTheHelpNamesIsTheProgramsAndEveryOneIsListed)
{
    const HelpMenuNames named = MenuNamesOfHelp(help_);
    // An empty list would have no unknown names and pass the first comparison without testing
    // anything.
    ASSERT_GE(named.listed.size(), 25u);
    // Names in running text count here too, so that a mention of a renamed item is caught wherever
    // it stands.
    const std::vector<std::wstring> unknown = Missing(named.referenced, menuTexts_);
    EXPECT_TRUE(unknown.empty()) << "Readme.txt names menu items the program does not have:"
                                 << Utf8(Listed(unknown));
    // Compared with the 【…】 list alone: an item mentioned somewhere in the prose does not count as
    // listed.
    const std::vector<std::wstring> unlisted = Missing(menuTexts_, named.listed);
    EXPECT_TRUE(unlisted.empty()) << "menu items missing from Readme.txt's list (as 【…】):"
                                  << Utf8(Listed(unlisted));
}

TEST_F(HelpTexts, EverySettingsKeyTheHelpNamesIsTheProgramsAndEveryOneIsNamed)
{
    const std::set<std::wstring> program = ProgramSettingsNames();
    const std::set<std::wstring> named = SettingsNamesOfHelp(help_);
    // Guards the second comparison, which would find nothing unnamed if the sources had yielded no
    // names.
    ASSERT_GE(program.size(), 10u);
    const std::vector<std::wstring> unknown = Missing(named, program);
    EXPECT_TRUE(unknown.empty()) << "Readme.txt names settings the program does not have:" << Utf8(Listed(unknown));
    const std::vector<std::wstring> unnamed = Missing(program, named);
    EXPECT_TRUE(unnamed.empty()) << "settings missing from Readme.txt (as [SECTION] or KEY=…):"
                                 << Utf8(Listed(unnamed));
}

TEST_F(HelpTexts, EveryPictureTheReadmeShowsIsInTheTree)
{
    const std::wstring readme = SourceText("README.md");
    ASSERT_FALSE(readme.empty());
    std::vector<std::wstring> pictures;
    // Picks the path out of Markdown's ![text](path). The bracket pair is searched from the mark
    // onwards, and a picture left unclosed ends the search.
    for (size_t at = readme.find(L"!["); at != std::wstring::npos; at = readme.find(L"![", at + 2)) {
        const size_t open = readme.find(L"](", at);
        const size_t close = open == std::wstring::npos ? open : readme.find(L')', open);
        if (close == std::wstring::npos) {
            break;
        }
        // The + 2 steps over "](", so ![a](docs/a.png) yields docs/a.png.
        pictures.push_back(readme.substr(open + 2, close - open - 2));
    }
    ASSERT_FALSE(pictures.empty()) << "README.md shows no picture";
    for (const std::wstring& picture : pictures) {
        // Adds the picture's path to the failure messages below, which would not all name it
        // themselves.
        SCOPED_TRACE(Utf8(picture));
        EXPECT_EQ(std::wstring::npos, picture.find(L"://")) << "a picture of the tree, not of the web";
        EXPECT_TRUE(FileExists(SourcePath(Utf8(picture).c_str())));
        // Existing is not enough; an empty or nearly empty file fails here.
        EXPECT_GT(ReadFileBytes(SourcePath(Utf8(picture).c_str())).size(), 1000u);
    }
}

}  // namespace
