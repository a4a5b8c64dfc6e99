#include <mod/TessmarkMod.hpp>

#if defined(_WIN32)
#define TESSMARK_EXPORT __declspec(dllexport)
#else
#define TESSMARK_EXPORT __attribute__((visibility("default")))
#endif

// The loader's entry points: it owns the object from start_mod until it hands it back.
extern "C"
{
    TESSMARK_EXPORT RC::CppUserModBase* start_mod()
    {
        return new Tessmark();
    }

    TESSMARK_EXPORT void uninstall_mod(RC::CppUserModBase* mod)
    {
        delete mod;
    }
}
