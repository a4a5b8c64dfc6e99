#pragma once

#include <Mod/CppUserModBase.hpp>

// The mod object the loader creates through start_mod. It holds no state of its own.
class Tessmark : public RC::CppUserModBase
{
public:
    Tessmark();
    ~Tessmark() override;

    void on_update() override {}
};
