// The notification lists: calling order, lazy removal, registrations during
// a walk, and a function that unregisters and causes the same notification
// again (run under the sanitizers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/ext/kivext.h"
#include "debugger/ext/notifiers.h"

namespace {

std::vector<std::string> calls;
void first(int32_t what) { calls.push_back("first " + std::to_string(what)); }
void second(int32_t what) { calls.push_back("second " + std::to_string(what)); }
void late(int32_t what) { calls.push_back("late " + std::to_string(what)); }
void registers_late(int32_t what)
{
    calls.push_back("registers " + std::to_string(what));
    RegisterUpdateFunction(late);
}
int depth = 0;
void unregisters_and_notifies(int32_t what)
{
    calls.push_back("inner " + std::to_string(what));
    UnRegisterUpdateFunction();
    if (depth++ == 0)
        NotifyUpdateFunctions(what + 1);
}

class Notifiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearNotifiers();
        calls.clear();
        depth = 0;
    }
    void TearDown() override { ClearNotifiers(); }
};

TEST_F(Notifiers, NewestFirstTwiceForTwoRegistrationsAndEmptyListsReturn)
{
    NotifyUpdateFunctions(1);  // empty
    RegisterUpdateFunction(first);
    RegisterUpdateFunction(second);
    RegisterUpdateFunction(first);
    NotifyUpdateFunctions(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 4", "second 4", "first 4"}));
    // The other lists are not touched.
    NotifyStatusFunctions(1);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Notifiers, UnregisterStopsEveryFunctionAndFreesAtTheNextNotification)
{
    KivNotifier* handle = RegisterUpdateFunction(first);
    RegisterUpdateFunction(second);
    RegisterStatusFunction(first);
    UnRegisterUpdateFunction();
    // Marked only: the entries (and the handle) are still there.
    EXPECT_EQ(NotifierCount(NotifierList::Update), 2);
    EXPECT_NE(handle, nullptr);
    NotifyUpdateFunctions(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(NotifierCount(NotifierList::Update), 0);
    // A new registration after the unregistration is called.
    RegisterUpdateFunction(second);
    NotifyUpdateFunctions(1);
    NotifyStatusFunctions(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"second 1", "first 0"}));
}

TEST_F(Notifiers, AFunctionRegisteredDuringAWalkIsCalledFromTheNextOne)
{
    RegisterUpdateFunction(registers_late);
    NotifyUpdateFunctions(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"registers 1"}));
    calls.clear();
    NotifyUpdateFunctions(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late 2", "registers 2"}));
}

TEST_F(Notifiers, UnregisteringAndNotifyingAgainInsideAWalkFreesNothingTheWalkStandsOn)
{
    RegisterUpdateFunction(first);
    RegisterUpdateFunction(unregisters_and_notifies);
    RegisterUpdateFunction(second);
    NotifyUpdateFunctions(1);
    // The inner notification finds every entry removed; the outer walk goes
    // on over entries that are still allocated and calls none of them.
    EXPECT_EQ(calls, (std::vector<std::string>{"second 1", "inner 1"}));
    EXPECT_EQ(NotifierCount(NotifierList::Update), 0);
}

TEST_F(Notifiers, MemoryHooksAndCallbacksAreNotKept)
{
    EXPECT_EQ(RegisterMemHook(0, 0, 7, 1, nullptr), nullptr);
    EXPECT_EQ(RegisterCBFunction(nullptr), nullptr);
    EXPECT_EQ(RegisterCBParamFunction(nullptr, 3), nullptr);
    UnRegisterMemHook(nullptr);
    UnRegisterCBFunction(nullptr);
    NotifyMemoryHooks(0x1000, 1, 2);
    NotifyCallbackFunctions();
}

}  // namespace
