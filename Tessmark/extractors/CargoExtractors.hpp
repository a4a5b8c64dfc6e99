#pragma once

#include <Unreal/UObject.hpp>

#include <boost/json/object.hpp>

#include <variant>

// Why a cargo gave no cargo object.
enum class CargoProblem
{
    NoMoney,      // no "Net_Payment", no struct type for it, or no "BaseValue" in it
    MissingField, // one of the other seven fields is missing
};

// The eight-member cargo object of a cargo, or why there is none. Logs nothing.
std::variant<boost::json::object, CargoProblem> ReadCargo(RC::Unreal::UObject& cargo, const boost::json::storage_ptr& storage);
