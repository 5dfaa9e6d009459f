#include "KivSettings.h"

#include "NativeName.h"
#include "SettingsReader.h"
#include "SettingsStore.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>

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

// The stored list, newest first, read from "0" to "4"; of names of one file only the
// lowest-numbered one stays.
QStringList ReadRecentFiles(SettingsReader& store) {
    QStringList files;
    for (int i = RecentFilesRead - 1; i >= 0; --i)
        AddRecentFile(files, store.ReadString(RecentFiles, QString::number(i), QString()));
    return files;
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

QStringList LoadSettings(QWidget& window, QStringList& recentFiles, bool restorePosition) {
    const SettingsStore stored;
    SettingsReader store(stored);
    const auto readInteger = [&](const QString& ident, int def) { return store.ReadInteger(Window, ident, def); };
    // Qt's rectangles overflow at a position near the int range: numbers of any size are bounded to
    // the largest a widget may be before KeepVisible places the window on a screen.
    const auto readPlacement = [&](const QString& ident, int def) {
        return std::clamp(readInteger(ident, def), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    };
    const int state = readInteger(QStringLiteral("State"), StateOf(window));
    // The placement is the window's normal one in every state: given before the state, it is where
    // a maximised or minimised window returns to.
    const auto setState = qScopeGuard([&] {
        KeepVisible(window);
        SetState(window, state);
    });
    // Without a stored position the system places the window, as it does on a first run.
    if (restorePosition && (store.ValueExists(Window, QStringLiteral("Left")) ||
                            store.ValueExists(Window, QStringLiteral("Top")))) {
        window.move(readPlacement(QStringLiteral("Left"), window.x()), window.y());
        window.move(window.x(), readPlacement(QStringLiteral("Top"), window.y()));
    }
    window.resize(readPlacement(QStringLiteral("Width"), window.width()), window.height());
    window.resize(window.width(), readPlacement(QStringLiteral("Height"), window.height()));
    recentFiles = ReadRecentFiles(store);
    return store.Ignored();
}

void SaveSettings(const QWidget& window, const QStringList& recentFiles, bool savePosition) {
    SettingsStore store;
    // Another viewer may have closed since this one started: its recent files stay behind ours.
    QStringList merged = recentFiles;
    SettingsReader reader(store);
    const QStringList stored = ReadRecentFiles(reader);
    for (const QString& file : stored)
        if (merged.size() < std::max<qsizetype>(recentFiles.size(), RecentFilesRead) &&
            std::none_of(merged.begin(), merged.end(),
                         [&](const QString& name) { return name.compare(file, FileNameCase) == 0; }))
            merged.append(file);
    // The store holds text: a name whose bytes are no text would come back as another name.
    merged.removeIf([](const QString& file) { return !NativeName::IsText(file); });
    for (qsizetype i = 0; i < merged.size(); ++i)
        store.WriteString(RecentFiles, QString::number(i), merged[i]);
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

PlotPanePlace LoadPlotPanePlace(const QSize& screen, QStringList& ignored) {
    const SettingsStore stored;
    SettingsReader store(stored);
    const QString plot = QStringLiteral("Plot");
    PlotPanePlace place;
    place.below = store.ReadInteger(plot, QStringLiteral("Below"), 0) != 0;
    // A pane larger than the screen would make a picture of that size.
    const int largest = std::max(place.below ? screen.height() : screen.width(), 1);
    place.size = std::clamp(store.ReadInteger(plot, QStringLiteral("Size"), 0), 0, largest);
    ignored << store.Ignored();
    return place;
}

} // namespace kiv
