/*
 * Instantiates the shared range walk with its barrier dropped and a visitor that does nothing,
 * then picks the instance by form.
 */
#include "engine/bench/UnkeptWalk.h"

namespace {

template <WalkForm form>
[[gnu::noinline]] WalkEnd walkUnkept(const RangeTask& task, RangeWorkerState& state) {
    return walkRangeAs<form, blockwalk::Barrier::dropped>(
        task, state, [](const bignum::BigInteger&, std::span<const std::uint32_t>) {});
}

} // namespace

WalkEnd walkRangeWithoutBarrier(WalkForm form, const RangeTask& task, RangeWorkerState& state) {
#if QUORVEX_SSE2_WALK
    if (form == WalkForm::sse2)
        return walkUnkept<WalkForm::sse2>(task, state);
#endif
    (void)form;
    // In a build without the SSE2 walk, either form ends up here.
    return walkUnkept<WalkForm::scalar>(task, state);
}
