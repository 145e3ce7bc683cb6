// Waiting for what another process, another thread or the event loop brings about: the
// condition is looked at again and again until it holds or the time is up. Tests that run on
// the GUI thread keep its loop running in between (see waitRunning in ui_fixture.h), so that
// what they wait for can happen at all.
#pragma once

#include <chrono>
#include <functional>

// Spends the time between two looks.
using PassTime = std::function<void(std::chrono::milliseconds)>;

// Whether the condition came true within the timeout. It is looked at at once and then after
// every interval, which passTime spends (asleep when it is empty); the look that follows the
// interval in which the deadline passes still counts.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10),
             std::chrono::milliseconds interval = std::chrono::milliseconds(20),
             const PassTime& passTime = {});
