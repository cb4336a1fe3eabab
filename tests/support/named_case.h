// A row of a case table: the case, and a name that says what the row holds.
// Parameterised tests take NamedCase rows and are named after them:
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(kCases), CaseName());
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

template <typename Case>
struct NamedCase : Case {
    NamedCase(const char* caseName, const Case& row) : Case(row), name(caseName) {}
    const char* name;
};

// gtest prints a failing row by its name, not as raw bytes.
template <typename Case>
void PrintTo(const NamedCase<Case>& row, std::ostream* out)
{
    *out << row.name;
}

// The test name gtest gives each row (letters, digits and underscores only).
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<NamedCase<Case>>& info) const
    {
        return info.param.name;
    }
};
