#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The main window's persisted settings, for TKivMainForm's LoadSettings, SaveSettings and
// AddRecentFile: the window's state, position and size in the section "Window" ("State", "Left",
// "Top", "Width", "Height") and the recent files in "RecentFiles" ("0" the most recent, "1", ...).
// Failures are SettingsError.
namespace kiv {

// Whether the platform lets a program place its windows and report where they are (Wayland does not).
bool WindowPositionsAvailable();

// Moves fileName to the head of the list, written as given; an entry naming the same file goes
// (compared in letter case as the file system does: exactly on Linux, without regard to case on
// Windows and macOS). An empty name changes nothing.
void AddRecentFile(QStringList& recentFiles, const QString& fileName);

// Restores the window's position and size as its normal placement, kept on a present screen (see
// KeepVisible), then its state; then rebuilds the list from "0" to "4". Called before the window is
// shown. A value of an unexpected kind loses only itself (it keeps its default); every other value
// still applies, and the first such failure is raised at the end.
void LoadSettings(QWidget& window, QStringList& recentFiles,
                  bool restorePosition = WindowPositionsAvailable());

// Writes every entry of the list, followed by the stored recent files it lacks (another viewer may
// have written them since this one read the store) up to the five read back, then the window's
// state and, in the normal state, its position and size. Never deletes a value. Throws
// SettingsError when the store cannot be written.
void SaveSettings(const QWidget& window, const QStringList& recentFiles,
                  bool savePosition = WindowPositionsAvailable());

// Where the plot pane sits, in the section "Plot": "Below" (1 below the grid, 0 beside it) and
// "Size" (its height or width in pixels; 0 for a share of the window).
struct PlotPanePlace {
    bool below = false;
    int size = 0;
};
PlotPanePlace LoadPlotPanePlace();
void SavePlotPanePlace(const PlotPanePlace& place);

} // namespace kiv
