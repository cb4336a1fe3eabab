// The cases the native fuzzers keep (fuzz/corpus) replayed in this build:
// each one within the engine's bounds, and the wildcard matcher and the
// keyword-file decoder as their rules say.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../../fuzz/fuzz_cases.h"
#include "support/test_support.h"

namespace {

// The source tree as this build sees it: under Wine, / is drive Z:.
std::wstring CorpusFolder(const char* target)
{
    std::string file = __FILE__;
    std::wstring folder = file.size() > 0 && file[0] == '/' ? L"Z:" : L"";
    for (char c : file.substr(0, file.find("tests") == std::string::npos ? 0 : file.rfind("tests")))
        folder += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return folder + L"fuzz\\corpus\\" + std::wstring(target, target + strlen(target));
}

struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A missing folder gives an empty list and a file that cannot be opened is passed over, both
// without an error. The tests therefore demand a minimum number of cases before they loop; with
// none, they would pass without checking a thing.
std::vector<Case> ReadCorpus(const char* target)
{
    const std::wstring folder = CorpusFolder(target);
    std::vector<Case> cases;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return cases;
    do {
        // The search also returns "." and "..", which this skips along with real subfolders.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        HANDLE file = CreateFileW((folder + L"\\" + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        Case c;
        c.name = Utf8(found.cFileName);
        c.bytes.resize(GetFileSize(file, nullptr));
        DWORD got = 0;
        if (!c.bytes.empty())
            ReadFile(file, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &got, nullptr);
        // Cut to what was really read, so a short or failed read does not leave zero bytes that
        // were never in the case.
        c.bytes.resize(got);
        CloseHandle(file);
        cases.push_back(std::move(c));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return cases;
}

} // namespace

TEST(FuzzCorpus, RegularExpressionCasesStayWithinTheEngineBounds)
{
    const std::vector<Case> cases = ReadCorpus("regex");
    // The cases that started the corpus are kept by name.
    ASSERT_GE(cases.size(), 29u) << Utf8(CorpusFolder("regex"));
    for (const Case& c : cases) {
        const fuzzcases::TextPair pair = fuzzcases::SplitPair(c.bytes.data(), c.bytes.size(), 1023, 511);
        std::string failure;
        // A broken rule is reported through the string, so an empty one means the case passed. The
        // name in the message tells which corpus file to look at.
        fuzzcases::CheckRegex(pair.first, pair.second, &failure);
        EXPECT_EQ("", failure) << c.name;
    }
}

TEST(FuzzCorpus, WildcardCasesFollowTheRecursiveRule)
{
    const std::vector<Case> cases = ReadCorpus("wildcard");
    // Fails when cases were lost or the folder was not found.
    ASSERT_GE(cases.size(), 9u);
    for (const Case& c : cases) {
        const fuzzcases::TextPair pair = fuzzcases::SplitPair(c.bytes.data(), c.bytes.size(), 511, 1023);
        EXPECT_EQ("", fuzzcases::CheckWildcard(pair.first, pair.second)) << c.name;
    }
}

TEST(FuzzCorpus, KeywordFileCasesDecodeAsTheRulesSay)
{
    const std::vector<Case> cases = ReadCorpus("decoder");
    ASSERT_GE(cases.size(), 12u);
    for (const Case& c : cases) {
        EXPECT_EQ("", fuzzcases::CheckDecoder(c.bytes.data(), c.bytes.size())) << c.name;
    }
}
