#pragma once

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QString>
#include <QStringList>

namespace kiv {
struct VisualStyleTable;
}

// A visual style the program carries: its identity, its colour tables and the fonts' colours,
// turned into the palette and style sheet the widgets are drawn with.
class VisualStyle {
  public:
    static VisualStyle FromTable(const kiv::VisualStyleTable& table);

    QString Name() const { return name_; }
    QString Version() const { return version_; }

    // A style colour by its member name ("scGrid", "scPanel", ...); invalid when the style has none.
    QColor StyleColor(const QString& name) const { return styleColors_.value(name); }
    // A system colour by its index (8 window text, 19 inactive caption text, ...), as the style
    // replaces it; invalid when the style leaves that one to the system.
    QColor SystemColor(int index) const { return systemColors_.value(index); }
    // A font colour by state: "normal", "disabled", "hot", "statusPanel", "caption", "menuItem".
    QColor FontColor(const QString& state) const { return fontColors_.value(state); }

    QPalette Palette() const;
    QString StyleSheet() const;

  private:
    QString name_, version_;
    QHash<QString, QColor> styleColors_;
    QHash<int, QColor> systemColors_;
    QHash<QString, QColor> fontColors_;
    QColor focusColor_, alternateRowColor_;
};

// Finds the styles the program carries and makes one active.
class StyleManager {
  public:
    // Makes the style of that name (case ignored) the active one. When there is none, shows the error
    // box "Stil '<name>' nicht gefunden" if asked to, keeps the current look and gives false.
    static bool TrySetStyle(const QString& name, bool showErrorDialog);
    // The active style, or null while the program runs in the platform's default look.
    static const VisualStyle* ActiveStyle();

    // The active style's colour of that member; without a style, the palette's nearest colour.
    static QColor GetStyleColor(const QString& name);
    // A colour value 0x00BBGGRR, or a system colour 0xFF0000II, resolved to RGB through the
    // active style (or, without one, the application palette).
    static QColor ColorToRGB(quint32 color);

    // The style name the viewer starts with.
    static constexpr const char* DefaultStyleName = "YornSlateGray";
};
