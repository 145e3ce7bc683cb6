// When windows are painted. Windows produces WM_PAINT, as it produces WM_TIMER, only when the
// thread's queue holds no posted message: a flood of posted messages is dispatched before anything
// is painted. Qt paints a window when the window's update request comes up among Qt's own events,
// which the message loop lets run every few milliseconds for input's sake; so here an update
// request that comes up while posted messages wait, or within a moment of the last one taken (keys
// the user typed aside), is held until the queue has stayed dry for that moment, or at most
// until a short while after the last paint, so that a window that changes under a flood still
// shows its changes several times a second.
#pragma once

#include <chrono>
#include <functional>

// From now on holds update requests back while messagesWaiting gives true or lastMessageTaken
// was a moment ago. On the GUI thread, once.
void paintAfterPostedMessages(
    std::function<bool()> messagesWaiting,
    std::function<std::chrono::steady_clock::time_point()> lastMessageTaken);

// The queue has run dry: the windows whose update requests were held are painted once it has
// stayed so for a moment.
void paintHeldWindows();
