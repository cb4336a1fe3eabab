#include "support/record_lines.h"

#include <stdio.h>

std::vector<std::string> RecordLines(const std::string& record)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = record.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(record.substr(start, end - start));
    }
    return lines;
}

std::string JoinedRecordLines(const std::vector<std::string>& lines)
{
    std::string record;
    for (const std::string& line : lines) {
        record += line + "\n";
    }
    return record;
}

std::vector<std::string> RecordFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return fields;
        }
        start = end + 1;
    }
}

std::string LineWithCheck(const std::vector<std::string>& fields)
{
    std::string body;
    for (size_t i = 0; i < fields.size(); ++i) {
        body += (i == 0 ? "" : " ") + fields[i];
    }
    UINT32 hash = 2166136261u;
    for (unsigned char c : body) {
        hash ^= c;
        hash *= 16777619u;
    }
    char check[16];
    snprintf(check, sizeof check, " %08x", hash);
    return body + check;
}

std::string RewrittenLine(const std::string& line, const std::vector<std::pair<size_t, std::string>>& changes)
{
    std::vector<std::string> fields = RecordFields(line);
    for (const auto& change : changes) {
        fields.at(change.first) = change.second;
    }
    fields.pop_back();
    return LineWithCheck(fields);
}

std::string HexHandle(HWND window)
{
    char text[32];
    snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

int LineNaming(const std::vector<std::string>& lines, HWND window)
{
    const std::string start = "W " + HexHandle(window) + " ";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, start.size(), start) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
