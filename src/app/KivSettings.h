#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// The main window's persisted settings, for TKivMainForm's LoadSettings, SaveSettings and
// AddRecentFile: the window's state, position and size in the section "Window" ("State", "Left",
// "Top", "Width", "Height") and the recent files in "RecentFiles" ("0" the most recent, "1", ...).
// Failures to write are SettingsError; what cannot be read is ignored.
namespace kiv {

// Whether the platform lets a program place its windows and report where they are (Wayland does not).
bool WindowPositionsAvailable();

// Moves fileName to the head of the list, written as given; an entry naming the same file goes
// (compared in letter case as the file system does: exactly on Linux, without regard to case on
// Windows and macOS). An empty name changes nothing.
void AddRecentFile(QStringList& recentFiles, const QString& fileName);

// Restores the window's position and size as its normal placement, kept on a present screen (see
// KeepVisible), then its state; then rebuilds the list from "0" to "4". Called before the window is
// shown. A value of an unexpected kind is ignored (it keeps its default) and every other value
// still applies; returns what was ignored (SettingsReader::Ignored), raising nothing.
QStringList LoadSettings(QWidget& window, QStringList& recentFiles,
                         bool restorePosition = WindowPositionsAvailable());

// Writes every entry of the list, followed by the stored recent files it lacks (another viewer may
// have written them since this one read the store) up to the five read back, then the window's
// state and, in the normal state, its position and size. Never deletes a value. Throws
// SettingsError when the store cannot be written.
void SaveSettings(const QWidget& window, const QStringList& recentFiles,
                  bool savePosition = WindowPositionsAvailable());

// Where the plot pane sat before the panes kept their layout (SidePanes), in the section "Plot":
// "Below" (1 below the grid, 0 beside it) and "Size" (its height or width in pixels; 0 for a share
// of the window). Read while no layout is stored.
struct PlotPanePlace {
    bool below = false;
    int size = 0;
};
// The stored place, its size within the screen's extent in the pane's direction (a negative one a
// share); what could not be read is added to `ignored`.
PlotPanePlace LoadPlotPanePlace(const QSize& screen, QStringList& ignored);

} // namespace kiv
