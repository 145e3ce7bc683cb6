// How many info requests are answered: a few a second per source address and a few dozen a
// second in all, whatever their sources. What goes out on the network is seen in
// info_answer_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "talk/info_answer_budget.h"

namespace {

struct RequestBurst {
    const char* label;
    int addresses; // 10.0.0.1, 10.0.0.2 ... taking turns, one request each per round
    int rounds;
    int answered;
};

void PrintTo(const RequestBurst& row, std::ostream* out)
{
    *out << row.label;
}

std::uint32_t addressNumber(int number)
{
    return 0x0100000a + (static_cast<std::uint32_t>(number) << 24);
}

int answeredOf(int addresses, int rounds)
{
    int answered = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int address = 1; address <= addresses; ++address)
            answered += takeInfoAnswer(addressNumber(address)) ? 1 : 0;
    }
    return answered;
}

class InfoAnswerBudget : public ::testing::TestWithParam<RequestBurst> { };

// Requests made within a moment, far less than the second a budget lasts.
TEST_P(InfoAnswerBudget, AnswersNoMoreThanTheLimitsWithinASecond)
{
    EXPECT_EQ(answeredOf(GetParam().addresses, GetParam().rounds), GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, InfoAnswerBudget,
    ::testing::Values(
        RequestBurst{"OneRequest", 1, 1, 1},
        RequestBurst{"OneAddressAtItsLimit", 1, INFO_ANSWERS_PER_ADDRESS_PER_SECOND,
                     INFO_ANSWERS_PER_ADDRESS_PER_SECOND},
        RequestBurst{"OneAddressFlooding", 1, 1000, INFO_ANSWERS_PER_ADDRESS_PER_SECOND},
        RequestBurst{"EightAddressesAtTheirLimit", 8, INFO_ANSWERS_PER_ADDRESS_PER_SECOND, 32},
        RequestBurst{"ManyAddressesOnceEach", 1000, 1, INFO_ANSWERS_PER_SECOND},
        RequestBurst{"ManyAddressesFlooding", 200, 50, INFO_ANSWERS_PER_SECOND}),
    [](const auto& info) { return std::string(info.param.label); });

// A second later the budgets are whole again, for the flooding address as for the others.
TEST(InfoAnswerBudgetOverTime, IsWholeAgainAfterASecond)
{
    ASSERT_EQ(answeredOf(100, 10), INFO_ANSWERS_PER_SECOND);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(answeredOf(1, 10), INFO_ANSWERS_PER_ADDRESS_PER_SECOND);
    EXPECT_EQ(answeredOf(100, 1), INFO_ANSWERS_PER_SECOND - INFO_ANSWERS_PER_ADDRESS_PER_SECOND);
}

} // namespace
