#include "KivSettings.h"

#include "SettingsStore.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>

namespace kiv {
namespace {

const QString Window = QStringLiteral("Window");
const QString RecentFiles = QStringLiteral("RecentFiles");
constexpr int RecentFilesRead = 5;

// Names that differ only in letter case name one file where the file system ignores case, two
// files where it does not.
constexpr Qt::CaseSensitivity FileNameCase =
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

enum StoredState { StateNormal = 0, StateMinimised = 1, StateMaximised = 2 };

int StateOf(const QWidget& window) {
    const Qt::WindowStates state = window.windowState();
    if (state & Qt::WindowMinimized) return StateMinimised;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return StateMaximised;
    return StateNormal;
}

// The window has only three states; any other stored number opens it normal.
void SetState(QWidget& window, int state) {
    switch (state) {
    case StateMinimised:
        window.setWindowState(Qt::WindowMinimized);
        break;
    case StateMaximised:
        window.setWindowState(Qt::WindowMaximized);
        break;
    default:
        window.setWindowState(Qt::WindowNoState);
        break;
    }
}

} // namespace

bool WindowPositionsAvailable() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

void AddRecentFile(QStringList& recentFiles, const QString& fileName) {
    if (fileName.isEmpty()) return;
    for (qsizetype i = 0; i < recentFiles.size(); ++i)
        if (recentFiles[i].compare(fileName, FileNameCase) == 0) {
            recentFiles.removeAt(i);
            break;
        }
    recentFiles.insert(0, fileName);
}

void LoadSettings(QWidget& window, QStringList& recentFiles, bool restorePosition) {
    const SettingsStore store;
    const int state = store.ReadInteger(Window, QStringLiteral("State"), StateOf(window));
    // The placement is the window's normal one in every state: given before the state, it is where
    // a maximised or minimised window returns to. A failing read below still sets the state.
    const auto setState = qScopeGuard([&] {
        KeepVisible(window);
        SetState(window, state);
    });
    // Without a stored position the system places the window, as it does on a first run.
    if (restorePosition && (store.ValueExists(Window, QStringLiteral("Left")) ||
                            store.ValueExists(Window, QStringLiteral("Top")))) {
        window.move(store.ReadInteger(Window, QStringLiteral("Left"), window.x()), window.y());
        window.move(window.x(), store.ReadInteger(Window, QStringLiteral("Top"), window.y()));
    }
    window.resize(store.ReadInteger(Window, QStringLiteral("Width"), window.width()), window.height());
    window.resize(window.width(), store.ReadInteger(Window, QStringLiteral("Height"), window.height()));
    // Oldest first, each to the head: the list ends in the stored order, and of names of one file
    // only the lowest-numbered one stays. A failing read keeps what was added before it.
    recentFiles.clear();
    for (int i = RecentFilesRead - 1; i >= 0; --i)
        AddRecentFile(recentFiles, store.ReadString(RecentFiles, QString::number(i), QString()));
}

void SaveSettings(const QWidget& window, const QStringList& recentFiles, bool savePosition) {
    SettingsStore store;
    for (qsizetype i = 0; i < recentFiles.size(); ++i)
        store.WriteString(RecentFiles, QString::number(i), recentFiles[i]);
    const int state = StateOf(window);
    store.WriteInteger(Window, QStringLiteral("State"), state);
    if (state == StateNormal) {
        if (savePosition) {
            store.WriteInteger(Window, QStringLiteral("Left"), window.x());
            store.WriteInteger(Window, QStringLiteral("Top"), window.y());
        }
        store.WriteInteger(Window, QStringLiteral("Width"), window.width());
        store.WriteInteger(Window, QStringLiteral("Height"), window.height());
    }
    store.Close();
}

PlotPanePlace LoadPlotPanePlace() {
    const SettingsStore store;
    const QString plot = QStringLiteral("Plot");
    return {store.ReadInteger(plot, QStringLiteral("Below"), 0) != 0, store.ReadInteger(plot, QStringLiteral("Size"), 0)};
}

void SavePlotPanePlace(const PlotPanePlace& place) {
    SettingsStore store;
    const QString plot = QStringLiteral("Plot");
    store.WriteInteger(plot, QStringLiteral("Below"), place.below ? 1 : 0);
    store.WriteInteger(plot, QStringLiteral("Size"), place.size);
    store.Close();
}

} // namespace kiv
