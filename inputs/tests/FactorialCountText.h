#pragma once

#include <cstdint>
#include <string>

// The count text of n!, as the confirmation and the Results box show it.
std::string factorialCountText(std::uint32_t n);
