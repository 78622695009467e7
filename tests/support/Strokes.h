#pragma once

#include <QPoint>
#include <QTest>
#include <QWindow>

namespace pole::test {

// A finger's stroke straight up from `from` in the window, as the window
// system delivers it: pressed, `steps` moves of `step` pixels `interval`
// milliseconds apart by the events' own clock, lifted `still` milliseconds after
// the last move.
inline void strokeUp(QWindow* window, QPoint from, int steps, int step, int interval, int still) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window, from - QPoint(0, step * i), interval);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(0, step * steps), still);
}

// How far a finger goes before its touch becomes a drag; the page follows from there.
inline constexpr int kDragStart = 16;

}  // namespace pole::test
