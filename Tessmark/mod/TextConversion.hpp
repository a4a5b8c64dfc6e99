#pragma once

#include <string>

// UTF-8 <-> UTF-16 (one UTF-16 unit per wchar_t on every platform).
// Ill-formed input throws std::range_error("bad conversion").
std::wstring ToWide(const std::string& text);
std::wstring ToWide(const char* text);
std::string ToUtf8(const wchar_t* text);
std::string ToUtf8(const std::wstring& text);
