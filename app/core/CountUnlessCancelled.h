#pragma once

#include "bignum/Cancellation.h"

#include <cstdint>
#include <optional>
#include <string>

// The count text of n! (cancellableCountText) with any cancellation: the product and the text
// read it between their pieces. Apart from QuorvexDlg.h, which the window's moc reads, so that
// no big-number header reaches it.
std::optional<std::string> countTextUnlessCancelled(std::uint32_t n, bignum::Cancellation cancel);
