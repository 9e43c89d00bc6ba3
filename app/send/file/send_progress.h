#pragma once

// What a file send's progress shows: bytes sent of the total and the time left, estimated from
// the pace so far.

#include <QString>

// "1200 / 4800 bytes, 0:03 left"; without a total "1200 bytes"; "… left" is left out until
// something was sent. Times of an hour or more read "1:02:03".
QString SendProgressText(qint64 sent, qint64 total, qint64 elapsedMs);

// The share sent, 0 to 1000; 0 while the total is unknown.
int SendProgressPerMille(qint64 sent, qint64 total);
