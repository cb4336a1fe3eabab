#include <gtest/gtest.h>

#include "app/app_reset.h"
#include "app/app_state.h"

namespace {

// Every test starts from the program's start values.
class ResetAppStateBetweenTests : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetAppState(); }
    void OnTestEnd(const testing::TestInfo&) override { ResetAppState(); }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The listener list takes ownership of the object and deletes it, so it must come from new and
    // must not be deleted here.
    testing::UnitTest::GetInstance()->listeners().Append(new ResetAppStateBetweenTests);
    return RUN_ALL_TESTS();
}
