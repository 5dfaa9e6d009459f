#include "KivAbout.h"

#include "FileVersion.h"
#include "HandlerEdge.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

namespace {

constexpr const char* MakerCopyright = "2012-2026, Yorn Messtechnik";
constexpr const char* MakerHost = "www.yorn.example";

const QColor Silver(192, 192, 192);

TKivAboutBox::UrlOpener& UrlOpenerSlot() {
    static TKivAboutBox::UrlOpener opener;
    return opener;
}

QFont SansSerif(int pixelHeight, bool bold = false, bool underline = false) {
    QFont font(QStringLiteral("MS Sans Serif"));
    // A face made of bitmaps has its letters at one size: scaled (QT_SCALE_FACTOR, a high-density
    // screen) Qt spaces them for the new size but draws them at the old one. Its scalable
    // outline face stands in then.
    if (qApp->devicePixelRatio() != 1.0 && !QFontDatabase::isSmoothlyScalable(QFontInfo(font).family()))
        font.setStyleStrategy(QFont::ForceOutline);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A panel that paints its own background in its declared colour; the visual style may still
// replace that colour with its own panel colour.
QFrame* MakePanel(QWidget* parent, const QRect& geometry, const QColor& colour) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(geometry);
    panel->setAutoFillBackground(true);
    SetColour(panel, QPalette::Window, colour);
    return panel;
}

// A bold label whose face has no bold of its own (Debian's MS Sans Serif has one weight only, and Qt
// does not embolden it): the text is written twice, one pixel apart, as the platform writes such a
// face in bold. With a face that has a bold style it is a plain label.
class BoldLabel final : public QLabel {
  public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return QLabel::sizeHint() + QSize(Overstrike(), 0); }
    QSize minimumSizeHint() const override { return QLabel::minimumSizeHint() + QSize(Overstrike(), 0); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!Overstrike()) return QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect().adjusted(0, 0, -1, 0);
        painter.drawText(area, int(alignment()), text());
        painter.drawText(area.translated(1, 0), int(alignment()), text());
    }

  private:
    int Overstrike() const {
        const QFontInfo face(font());
        return font().bold() && QFontDatabase::weight(face.family(), face.styleName()) < QFont::DemiBold ? 1
                                                                                                         : 0;
    }
};

// Labels paint no background of their own and size themselves to their text.
QLabel* MakeLabel(QWidget* parent, int left, int top, const QString& text, const QFont& font) {
    auto* label = font.bold() ? new BoldLabel(text, parent) : new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    SetColour(label, QPalette::WindowText, Silver);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel* MakePicture(QWidget* parent, const QRect& geometry, const QString& resource) {
    auto* picture = new QLabel(parent);
    picture->setGeometry(geometry);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(
        QPixmap(resource).scaled(geometry.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return picture;
}

} // namespace

TKivAboutBox::TKivAboutBox(QWidget* AOwner) : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Info"));
    setFont(SansSerif(11));
    SetColour(this, QPalette::WindowText, Qt::black);
    resize(DesignClientWidth, DesignClientHeight);
    CreateComponents();
}

void TKivAboutBox::CreateComponents() {
    Panel1 = MakePanel(this, rect(), QColor(128, 128, 128));
    ProgramIcon = MakePicture(Panel1, QRect(0, 0, 1300, 600), QStringLiteral(":/about/backdrop.png"));
    Image1 = MakePicture(Panel1, QRect(20, 20, 208, 46), QStringLiteral(":/about/logo.png"));

    CloseBtn = new QToolButton(Panel1);
    CloseBtn->setText(QStringLiteral("Close"));
    CloseBtn->setAutoRaise(true);
    CloseBtn->setCursor(Qt::PointingHandCursor);
    CloseBtn->setFocusPolicy(Qt::NoFocus); // a speed button never takes the focus from the box
    CloseBtn->setFont(SansSerif(13, false, true));
    SetColour(CloseBtn, QPalette::ButtonText, Qt::white);
    CloseBtn->setGeometry(184, 252, 90, 22);
    HandlerEdge::Connect(CloseBtn, &QToolButton::clicked, this, [this](bool) { CloseClick(); });

    Panel2 = MakePanel(Panel1, QRect(15, 80, 426, 167), QColor(20, 20, 20));
    const QFont plain = SansSerif(13), bold = SansSerif(13, true);
    LProductName = MakeLabel(Panel2, 15, 10, QStringLiteral("Product Name:"), plain);
    LProductNameText = MakeLabel(Panel2, 145, 10, QStringLiteral("Kiv Viewer"), bold);
    LVersion = MakeLabel(Panel2, 15, 35, QStringLiteral("Version:"), plain);
    LVersionText = MakeLabel(Panel2, 145, 35, QString(), bold); // filled from the version record
    LCopyright = MakeLabel(Panel2, 15, 60, QStringLiteral("Copyright:"), plain);
    LblYorn = MakeLabel(Panel2, 145, 60, QString::fromLatin1(MakerCopyright), bold);
    LinkYorn = MakeLabel(Panel2, 145, 80, QString::fromLatin1(MakerHost), SansSerif(15, false, true));
    LinkYorn->setCursor(Qt::PointingHandCursor);

    // The components go by their names, so that a visual style can address them.
    const std::pair<QWidget*, const char*> names[] = {{Panel1, "Panel1"},
                                                      {ProgramIcon, "ProgramIcon"},
                                                      {Image1, "Image1"},
                                                      {CloseBtn, "CloseBtn"},
                                                      {Panel2, "Panel2"},
                                                      {LProductName, "LProductName"},
                                                      {LProductNameText, "LProductNameText"},
                                                      {LVersion, "LVersion"},
                                                      {LVersionText, "LVersionText"},
                                                      {LCopyright, "LCopyright"},
                                                      {LblYorn, "LblYorn"},
                                                      {LinkYorn, "LinkYorn"}};
    for (const auto& [component, name] : names)
        component->setObjectName(QLatin1String(name));

    // Key preview: the box sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TKivAboutBox::ShowAboutBox(QWidget* owner) {
    auto* box = new TKivAboutBox(owner);
    // UTF-8, as GetFileVersionText takes it everywhere (encodeName would be the ANSI code page on Windows).
    const QString exe = QCoreApplication::applicationFilePath();
    box->LVersionText->setText(QString::fromStdString(kiv::GetFileVersionText(exe.toStdString(), false)));
    box->LVersionText->adjustSize();

    QRect over;
    if (owner)
        over = owner->window()->frameGeometry();
    else if (const QScreen* screen = box->screen())
        over = screen->availableGeometry();
    box->move(over.x() + (over.width() - box->width()) / 2, over.y() + (over.height() - box->height()) / 2);
    box->show();
}

void TKivAboutBox::SetUrlOpener(UrlOpener opener) {
    UrlOpenerSlot() = std::move(opener);
}

void TKivAboutBox::CloseClick() {
    close();
}

void TKivAboutBox::FormKeyDown(int Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Escape || Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space) close();
}

void TKivAboutBox::LinkYornClick() {
    const QUrl url = QUrl::fromUserInput(LinkYorn->text());
    if (const UrlOpener& opener = UrlOpenerSlot())
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

bool TKivAboutBox::eventFilter(QObject* watched, QEvent* event) {
    bool handled = false;
    HandlerEdge::Run([&] { handled = PreviewEvent(watched, event); });
    return handled || QWidget::eventFilter(watched, event);
}

bool TKivAboutBox::PreviewEvent(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        FormKeyDown(key->key(), key->modifiers());
        // Once the box has closed, the key has done its work.
        return isHidden();
    }
    if (watched == LinkYorn && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && LinkYorn->rect().contains(mouse->position().toPoint()))
            LinkYornClick();
    }
    return false;
}

void TKivAboutBox::keyPressEvent(QKeyEvent* event) {
    HandlerEdge::Run([&] { FormKeyDown(event->key(), event->modifiers()); });
    if (isVisible()) QWidget::keyPressEvent(event);
}

void TKivAboutBox::resizeEvent(QResizeEvent* event) {
    if (!Panel1) return QWidget::resizeEvent(event);
    // Panel1 fills the box; Panel2 keeps its margins on all sides; the button keeps its distance to
    // the left, right and bottom edges.
    const QSize grown = size() - QSize(DesignClientWidth, DesignClientHeight);
    Panel1->setGeometry(rect());
    Panel2->setGeometry(15, 80, 426 + grown.width(), 167 + grown.height());
    CloseBtn->setGeometry(184, 252 + grown.height(), 90 + grown.width(), 22);
    QWidget::resizeEvent(event);
}
