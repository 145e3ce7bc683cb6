#include "talk/info_answer_budget.h"

#include "platform/kernel.h"

namespace {

constexpr DWORD BUDGET_PERIOD_MS = 1000;

// The answers given in one period of a second, which begins with the first answer after the
// last period ended.
struct AnswerBudget {
    DWORD periodStart;
    int answered;
};

struct AddressBudget {
    std::uint32_t address;
    AnswerBudget budget;
};

// Tick counts wrap: an age is the difference of two counts, never a comparison of them.
bool periodOver(const AnswerBudget& budget, DWORD now)
{
    return budget.answered == 0 || now - budget.periodStart >= BUDGET_PERIOD_MS;
}

bool hasRoom(const AnswerBudget& budget, int limit, DWORD now)
{
    return periodOver(budget, now) || budget.answered < limit;
}

void spend(AnswerBudget& budget, DWORD now)
{
    if (periodOver(budget, now)) {
        budget.periodStart = now;
        budget.answered = 0;
    }
    ++budget.answered;
}

AnswerBudget allAnswers;
// No more addresses can be answered within a period than answers are given in all, so an
// entry whose period is not over belongs to an address answered within the last second; with
// every entry such, a new address waits for one to come free.
AddressBudget addressBudgets[INFO_ANSWERS_PER_SECOND];

AddressBudget* budgetOf(std::uint32_t address, DWORD now)
{
    AddressBudget* free = nullptr;
    for (AddressBudget& entry : addressBudgets) {
        if (!periodOver(entry.budget, now) && entry.address == address)
            return &entry;
        if (free == nullptr && periodOver(entry.budget, now))
            free = &entry;
    }
    if (free != nullptr)
        *free = AddressBudget{address, {now, 0}};
    return free;
}

} // namespace

bool takeInfoAnswer(std::uint32_t requesterAddress)
{
    const DWORD now = GetTickCount();
    if (!hasRoom(allAnswers, INFO_ANSWERS_PER_SECOND, now))
        return false;
    AddressBudget* requester = budgetOf(requesterAddress, now);
    if (requester == nullptr ||
        !hasRoom(requester->budget, INFO_ANSWERS_PER_ADDRESS_PER_SECOND, now))
        return false;
    spend(allAnswers, now);
    spend(requester->budget, now);
    return true;
}
