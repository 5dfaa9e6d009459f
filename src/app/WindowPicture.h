#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// What the render verb draws: the main window, styled, with a file loaded, filtered and scrolled.
struct RenderRequest {
    QString file;
    QSize clientSize{874, 546};
    QString filter;
    int leftCol = 0; // the grid's LeftCol: the first visible scrollable column
    int topRow = 0;  // the first visible row, from 0
    int frozenColumns = 0; // data columns kept at the left (TyornDBGrid::SetFrozenColumns)
};

// Draws the main window offscreen. A file that cannot be read raises kiv::LoadError; a missing
// file draws the empty window. Needs a QApplication.
QImage RenderMainWindow(const RenderRequest& request);
