// Files as the bytes on disk: keyword, settings and record files are
// written and read back as strings of bytes, in the encodings the program
// reads (UTF-16LE or UTF-8, with or without a byte-order mark).
#pragma once

#include <string>

std::string Utf16LeBytes(const std::wstring& text, bool withMark = true);
std::string Utf8Bytes(const std::wstring& text, bool withMark = true);

// Empty when the file cannot be read.
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
