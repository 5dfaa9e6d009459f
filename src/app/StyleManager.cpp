#include "StyleManager.h"

#include "KivApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleFactory>
#include <memory>

namespace {

QColor ColorOf(const QJsonValue& value) {
    const QJsonArray rgb = value.toArray();
    if (rgb.size() != 3) return {};
    return QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
}

std::unique_ptr<VisualStyle>& Active() {
    static std::unique_ptr<VisualStyle> active;
    return active;
}

// Platform system colour indexes.
enum SystemColorIndex {
    ScrollBar = 0,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    Highlight = 13,
    HighlightText = 14,
    BtnFace = 15,
    BtnShadow = 16,
    GrayText = 17,
    BtnText = 18,
    InactiveCaptionText = 19,
    BtnHighlight = 20,
    DkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBk = 24
};

QColor FromPalette(int index) {
    const QPalette p = QApplication::palette();
    switch (index) {
    case Window:
        return p.color(QPalette::Base);
    case WindowText:
    case MenuText:
    case CaptionText:
    case InactiveCaptionText:
        return p.color(QPalette::WindowText);
    case BtnText:
        return p.color(QPalette::ButtonText);
    case Highlight:
        return p.color(QPalette::Highlight);
    case HighlightText:
        return p.color(QPalette::HighlightedText);
    case BtnFace:
    case Menu:
    case ScrollBar:
        return p.color(QPalette::Button);
    case BtnShadow:
        return p.color(QPalette::Dark);
    case DkShadow3D:
        return p.color(QPalette::Shadow);
    case BtnHighlight:
    case Light3D:
        return p.color(QPalette::Light);
    case GrayText:
        return p.color(QPalette::Disabled, QPalette::Text);
    case InfoText:
        return p.color(QPalette::ToolTipText);
    case InfoBk:
        return p.color(QPalette::ToolTipBase);
    default:
        return p.color(QPalette::Window);
    }
}

QString Rgb(const QColor& c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

std::optional<VisualStyle> VisualStyle::FromJson(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    VisualStyle style;
    style.name_ = o["name"].toString();
    if (style.name_.isEmpty()) return std::nullopt;
    style.version_ = o["version"].toString();
    style.author_ = o["author"].toString();
    style.authorEmail_ = o["authorEmail"].toString();
    style.authorUrl_ = o["authorUrl"].toString();
    const QJsonObject colors = o["styleColors"].toObject();
    for (auto it = colors.begin(); it != colors.end(); ++it)
        style.styleColors_.insert(it.key(), ColorOf(it.value()));
    const QJsonObject system = o["systemColors"].toObject();
    for (auto it = system.begin(); it != system.end(); ++it) {
        const QJsonArray entry = it.value().toArray();
        style.systemColors_.insert(entry[0].toInt(), ColorOf(entry[1]));
    }
    const QJsonObject fonts = o["fonts"].toObject();
    for (auto it = fonts.begin(); it != fonts.end(); ++it)
        style.fontColors_.insert(it.key(), ColorOf(it.value().toObject()["color"]));
    style.focusColor_ = ColorOf(o["focusColor"]);
    style.alternateRowColor_ = ColorOf(o["alternateRowColor"]);
    return style;
}

QPalette VisualStyle::Palette() const {
    QPalette p;
    const auto sys = [this](int index) { return SystemColor(index); };
    p.setColor(QPalette::Window, sys(BtnFace));
    p.setColor(QPalette::WindowText, FontColor("normal"));
    p.setColor(QPalette::Base, StyleColor("scEdit"));
    p.setColor(QPalette::AlternateBase, alternateRowColor_);
    p.setColor(QPalette::Text, FontColor("normal"));
    p.setColor(QPalette::PlaceholderText, sys(GrayText));
    p.setColor(QPalette::Button, StyleColor("scButtonNormal"));
    p.setColor(QPalette::ButtonText, sys(BtnText));
    p.setColor(QPalette::BrightText, sys(HighlightText));
    p.setColor(QPalette::Highlight, sys(Highlight));
    p.setColor(QPalette::HighlightedText, sys(HighlightText));
    p.setColor(QPalette::Light, sys(BtnHighlight));
    p.setColor(QPalette::Midlight, sys(Light3D));
    p.setColor(QPalette::Mid, StyleColor("scBorder"));
    p.setColor(QPalette::Dark, sys(BtnShadow));
    p.setColor(QPalette::Shadow, sys(DkShadow3D));
    p.setColor(QPalette::ToolTipBase, sys(InfoBk));
    p.setColor(QPalette::ToolTipText, sys(InfoText));
    p.setColor(QPalette::Link, focusColor_);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, FontColor("disabled"));
    p.setColor(QPalette::Disabled, QPalette::Button, StyleColor("scButtonDisabled"));
    return p;
}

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

QStringList StyleManager::StyleNames() {
    QStringList names;
    for (const QFileInfo& file : QDir(":/styles").entryInfoList({"*.json"}, QDir::Files))
        if (QFile f(file.filePath()); f.open(QIODevice::ReadOnly))
            if (const auto style = VisualStyle::FromJson(f.readAll())) names << style->Name();
    return names;
}

bool StyleManager::TrySetStyle(const QString& name, bool showErrorDialog) {
    for (const QFileInfo& file : QDir(":/styles").entryInfoList({"*.json"}, QDir::Files)) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        auto style = VisualStyle::FromJson(f.readAll());
        if (!style || style->Name().compare(name, Qt::CaseInsensitive) != 0) continue;
        Active() = std::make_unique<VisualStyle>(std::move(*style));
        // Fusion draws every control from the palette alone, so the style's colours rule the look
        // on every desktop.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(Active()->Palette());
        qApp->setStyleSheet(Active()->StyleSheet());
        return true;
    }
    if (showErrorDialog)
        KivApplication::ShowErrorBox(QStringLiteral("Stil '%1' nicht gefunden").arg(name), true);
    return false;
}

const VisualStyle* StyleManager::ActiveStyle() {
    return Active().get();
}

QColor StyleManager::GetStyleColor(const QString& name) {
    if (Active()) {
        const QColor c = Active()->StyleColor(name);
        if (c.isValid()) return c;
    }
    const QPalette p = QApplication::palette();
    if (name == QLatin1String("scGrid") || name.startsWith(QLatin1String("scEdit")) ||
        name.startsWith(QLatin1String("scList")))
        return p.color(QPalette::Base);
    if (name.startsWith(QLatin1String("scButton"))) return p.color(QPalette::Button);
    return p.color(QPalette::Window);
}

QColor StyleManager::ColorToRGB(quint32 color) {
    if ((color >> 24) == 0xFF) {
        const int index = int(color & 0xFF);
        if (Active()) {
            const QColor c = Active()->SystemColor(index);
            if (c.isValid()) return c;
        }
        return FromPalette(index);
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
