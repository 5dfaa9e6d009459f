/*
 * Builds a VisualStyle from one of the carried style tables, applies it to the whole application,
 * and resolves colours for callers whether or not a style is active. TrySetStyle finds the table
 * by name and stores the built style in a single function-local static that owns it. It then sets
 * the Fusion style, the palette and the style sheet. GetStyleColor and ColorToRGB look in the
 * active style first and fall back to the current application palette when there is no style or
 * the style has no such colour. A name or index missing from a style's tables gives an invalid
 * QColor, and that is what marks it as missing.
 */
#include "StyleManager.h"

#include "KivApplication.h"
#include "VisualStyleTable.h"

#include <QApplication>
#include <QStyleFactory>
#include <memory>

namespace {

// The result is always fully opaque, since only the three channels are passed on.
QColor ToQColor(kiv::Color c) {
    return QColor(kiv::RedOf(c), kiv::GreenOf(c), kiv::BlueOf(c));
}

// Table texts are read as Latin-1, one byte per character, so a byte above 0x7F becomes the
// matching U+0080..U+00FF character rather than being decoded as UTF-8. The explicit size means
// the text need not end in a null byte.
QString ToQString(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The one active style for the whole program. It is null until TrySetStyle succeeds, and assigning
// a new one destroys the previous style.
std::unique_ptr<VisualStyle>& Active() {
    static std::unique_ptr<VisualStyle> active;
    return active;
}

using namespace kiv;

// Fallback for a system colour index that no style supplies: each index maps to the nearest role
// of the current palette, and several indices share a role. Any index not listed here, unknown
// ones included, gives Window.
QColor FromPalette(int index) {
    // The palette is read at call time, so once a style has been applied this returns that style's
    // roles, not the platform's.
    const QPalette p = QApplication::palette();
    switch (index) {
    case clWindowIndex:
        return p.color(QPalette::Base);
    case clWindowTextIndex:
    case clMenuTextIndex:
    case clCaptionTextIndex:
    case clInactiveCaptionTextIndex:
        return p.color(QPalette::WindowText);
    case clBtnTextIndex:
        return p.color(QPalette::ButtonText);
    case clHighlightIndex:
        return p.color(QPalette::Highlight);
    case clHighlightTextIndex:
        return p.color(QPalette::HighlightedText);
    case clBtnFaceIndex:
    case clMenuIndex:
    case clScrollBarIndex:
        return p.color(QPalette::Button);
    case clBtnShadowIndex:
        return p.color(QPalette::Dark);
    case cl3DDkShadowIndex:
        return p.color(QPalette::Shadow);
    case clBtnHighlightIndex:
    case cl3DLightIndex:
        return p.color(QPalette::Light);
    case clGrayTextIndex:
        // Only grey text comes from the Disabled group. The other cases read the palette's current
        // group.
        return p.color(QPalette::Disabled, QPalette::Text);
    case clInfoTextIndex:
        return p.color(QPalette::ToolTipText);
    case clInfoBkIndex:
        return p.color(QPalette::ToolTipBase);
    default:
        return p.color(QPalette::Window);
    }
}

QString Rgb(const QColor& c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// Copies every table entry into the hashes, converting names with ToQString and colours with
// ToQColor. Because QHash::insert overwrites, a key listed twice keeps its last colour.
VisualStyle VisualStyle::FromTable(const kiv::VisualStyleTable& table) {
    VisualStyle style;
    style.name_ = ToQString(table.name);
    style.version_ = ToQString(table.version);
    for (const auto& [member, color] : table.styleColors)
        style.styleColors_.insert(ToQString(member), ToQColor(color));
    for (const auto& [index, color] : table.systemColors)
        style.systemColors_.insert(index, ToQColor(color));
    for (const auto& [state, color] : table.fontColors)
        style.fontColors_.insert(ToQString(state), ToQColor(color));
    style.focusColor_ = ToQColor(table.focusColor);
    style.alternateRowColor_ = ToQColor(table.alternateRowColor);
    return style;
}

// The palette is built role by role from the three tables and the two single colours. A role whose
// source is missing from the style gets an invalid QColor.
QPalette VisualStyle::Palette() const {
    QPalette p;
    const auto sys = [this](int index) { return SystemColor(index); };
    p.setColor(QPalette::Window, sys(clBtnFaceIndex));
    p.setColor(QPalette::WindowText, FontColor("normal"));
    p.setColor(QPalette::Base, StyleColor("scEdit"));
    p.setColor(QPalette::AlternateBase, alternateRowColor_);
    p.setColor(QPalette::Text, FontColor("normal"));
    p.setColor(QPalette::PlaceholderText, sys(clGrayTextIndex));
    p.setColor(QPalette::Button, StyleColor("scButtonNormal"));
    p.setColor(QPalette::ButtonText, sys(clBtnTextIndex));
    p.setColor(QPalette::BrightText, sys(clHighlightTextIndex));
    p.setColor(QPalette::Highlight, sys(clHighlightIndex));
    p.setColor(QPalette::HighlightedText, sys(clHighlightTextIndex));
    p.setColor(QPalette::Light, sys(clBtnHighlightIndex));
    p.setColor(QPalette::Midlight, sys(cl3DLightIndex));
    p.setColor(QPalette::Mid, StyleColor("scBorder"));
    p.setColor(QPalette::Dark, sys(clBtnShadowIndex));
    p.setColor(QPalette::Shadow, sys(cl3DDkShadowIndex));
    p.setColor(QPalette::ToolTipBase, sys(clInfoBkIndex));
    p.setColor(QPalette::ToolTipText, sys(clInfoTextIndex));
    p.setColor(QPalette::Link, focusColor_);
    // These Disabled-group settings must come after the calls above, because setColor without a
    // group writes every group and would overwrite them.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, FontColor("disabled"));
    p.setColor(QPalette::Disabled, QPalette::Button, StyleColor("scButtonDisabled"));
    return p;
}

// The placeholders are filled in argument order: %1 scPanel, %2 the statusPanel font, %3
// scButtonNormal, %4 scEdit, %5 the normal font, %6 scBorder, %7 the hot font, %8 scGrid and %9
// the focus colour. Several rules reuse the same number, for example %3 for hovered tool buttons
// and for header sections.
QString VisualStyle::StyleSheet() const {
    const QString panel = Rgb(StyleColor("scPanel"));
    const QString hot = Rgb(FontColor("hot"));
    return QStringLiteral("QFrame#PnlTop, TKivAboutBox QFrame#Panel1, TKivAboutBox QFrame#Panel2"
                          " { background-color: %1; }\n"
                          "QStatusBar, QStatusBar QLabel { background-color: %1; color: %2; }\n"
                          "QToolBar { background: transparent; border: none; }\n"
                          "QToolButton { background: transparent; border: none; }\n"
                          "QToolButton:hover, QToolButton:pressed { background-color: %3; }\n"
                          // A button reached by Tab shows it: a frame in the style's focus colour.
                          "QToolButton:focus { border: 1px solid %9; }\n"
                          "QToolButton::menu-button { background: transparent; border: none; }\n"
                          "QLineEdit { background-color: %4; color: %5; border: none; }\n"
                          "QLineEdit:focus { background-color: %4; }\n"
                          "QHeaderView::section { background-color: %3; color: %5; border: none;"
                          " border-right: 1px solid %6; border-bottom: 1px solid %6; padding-left: 2px; }\n"
                          "QHeaderView::section:hover, QHeaderView::section:pressed { color: %7; }\n"
                          "QTableView { background-color: %8; gridline-color: %6; border: none; }\n")
        .arg(panel, Rgb(FontColor("statusPanel")), Rgb(StyleColor("scButtonNormal")),
             Rgb(StyleColor("scEdit")), Rgb(FontColor("normal")), Rgb(StyleColor("scBorder")), hot,
             Rgb(StyleColor("scGrid")), Rgb(focusColor_));
}

// The carried styles are searched in order and the first case-insensitive match wins. If nothing
// matches, the active style, palette and sheet stay as they were.
bool StyleManager::TrySetStyle(const QString& name, bool showErrorDialog) {
    for (const kiv::VisualStyleTable& table : kiv::CarriedStyles()) {
        // compare gives 0 for equal, so "yornslategray" matches a table named "YornSlateGray".
        if (ToQString(table.name).compare(name, Qt::CaseInsensitive) != 0) continue;
        Active() = std::make_unique<VisualStyle>(VisualStyle::FromTable(table));
        // Fusion draws every control from the palette alone, so the style's colours rule the look
        // on every desktop.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        // Palette and sheet are both built from the style just stored, the same object that
        // ActiveStyle() now returns.
        QApplication::setPalette(Active()->Palette());
        qApp->setStyleSheet(Active()->StyleSheet());
        return true;
    }
    // Without the dialog, the caller learns of the failure only from the false result.
    if (showErrorDialog)
        KivApplication::ShowErrorBox(QStringLiteral("Stil '%1' nicht gefunden").arg(name), true);
    return false;
}

// The pointer stays valid only until the next successful TrySetStyle replaces the style.
const VisualStyle* StyleManager::ActiveStyle() {
    return Active().get();
}

QColor StyleManager::GetStyleColor(const QString& name) {
    // An invalid colour from the style counts as missing, so the fallback below also covers a
    // style that lacks this member.
    if (Active()) {
        const QColor c = Active()->StyleColor(name);
        if (c.isValid()) return c;
    }
    // The fallback goes by name: scGrid and names beginning with scEdit or scList take Base, names
    // beginning with scButton take Button, and anything else (scPanel, for example) takes Window.
    // For example, "scEditDisabled" gives Base.
    const QPalette p = QApplication::palette();
    if (name == QLatin1String("scGrid") || name.startsWith(QLatin1String("scEdit")) ||
        name.startsWith(QLatin1String("scList")))
        return p.color(QPalette::Base);
    if (name.startsWith(QLatin1String("scButton"))) return p.color(QPalette::Button);
    return p.color(QPalette::Window);
}

QColor StyleManager::ColorToRGB(quint32 color) {
    // The top byte selects the kind: 0xFF marks a system colour, and any other top byte is treated
    // as a plain colour.
    if ((color >> 24) == 0xFF) {
        // Only the low byte is kept, so the index is 0..255 and the middle bytes are ignored. For
        // example, 0xFF000008 gives index 8.
        const int index = int(color & 0xFF);
        // A style that does not replace this index falls through to the palette mapping.
        if (Active()) {
            const QColor c = Active()->SystemColor(index);
            if (c.isValid()) return c;
        }
        return FromPalette(index);
    }
    // Red is stored in the low byte, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
