#pragma once

#include "DrawOp.h"

#include <QColor>

class QFontMetrics;
class QPainter;

// The one executor of the paint rule's operations: the grid and printed pages draw a cell through
// it. It never decides a colour.
QColor ToQColor(kiv::Color c);

// Draws a Fill or Text operation with the canvas's current font, whose metrics are given.
void DrawOperation(QPainter& canvas, const kiv::DrawOp& op, const QFontMetrics& metrics);

// Draws the operations in order; a Default operation calls drawDefault (a template, so a cell's
// painting allocates nothing for it).
template <typename DrawDefault>
void DrawOps(QPainter& canvas, const kiv::DrawOpList& ops, const QFontMetrics& metrics, DrawDefault&& drawDefault) {
    for (const kiv::DrawOp& op : ops) {
        if (op.kind == kiv::DrawOpKind::Default)
            drawDefault();
        else
            DrawOperation(canvas, op, metrics);
    }
}
