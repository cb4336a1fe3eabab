/*
 * Keeps one copy of the set-up, replaced whole, and a closing flag that is atomic because any
 * thread may set it.
 */
#include "pinning/pinning_state.h"

#include <atomic>

namespace {

PinningSetUp s_setUp;
std::atomic<bool> s_closing(false);

}  // namespace

void SetUpPinning(const PinningSetUp& setUp)
{
    s_setUp = setUp;
}

const PinningSetUp& CurrentPinningSetUp()
{
    return s_setUp;
}

void MarkProgramClosing()
{
    s_closing.store(true);
}

bool ProgramIsClosing()
{
    return s_closing.load();
}

void ResetPinningSetUp()
{
    s_setUp = PinningSetUp{};
    s_closing.store(false);
}
