#pragma once

// Symbols of the stand-in library, which takes the place of the loader's DLL.
#if defined(_WIN32)
#if defined(TESSMARK_PLATFORM_BUILDING)
#define RC_API __declspec(dllexport)
#else
#define RC_API __declspec(dllimport)
#endif
#else
#define RC_API __attribute__((visibility("default")))
#endif
