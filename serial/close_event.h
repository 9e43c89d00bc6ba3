#pragma once
// The close event: an eventfd that is written when the port stops and never read, so it stays
// readable and every poll() that includes it, in any thread, wakes at once.

// A new, unset event; -1 with errno on failure.
int CreateCloseEvent();
void SetCloseEvent(int fd);
// True once the event was set (a poll with time-out 0).
bool CloseEventSet(int fd);
