#pragma once

#include <string>

// An error text for a log line. Texts of the system are not always UTF-8 (Windows gives them in its
// code page); when the text does not convert, its ASCII bytes are kept and every other byte becomes
// U+FFFD, so that logging an error never fails on its text.
std::wstring ErrorTextToWide(const char* text);
