#include "KivMain.h"

#include "AnsiText.h"
#include "ColumnLayout.h"
#include "ConditionBar.h"
#include "DrawOpCanvas.h"
#include "ElidedLabel.h"
#include "ExportCommands.h"
#include "FadingNote.h"
#include "FileDropOpener.h"
#include "FilterTypeList.h"
#include "GridSessionLink.h"
#include "HandlerEdge.h"
#include "KivApplication.h"
#include "LoadError.h"
#include "OpenDialogShowing.h"
#include "RecentFilesMenu.h"
#include "SelectionCount.h"
#include "SidePanes.h"
#include "StyleManager.h"
#include "Windows1252.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScroller>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <clocale>
#include <limits>

namespace {

void SetFill(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

QFont TKivMainForm::FormFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    return font;
}

TKivMainForm::TKivMainForm(Options options)
    : session_(std::make_unique<ReportSession>()), Cds(session_->Table()), options_(std::move(options)) {
    setObjectName(QStringLiteral("KivMainForm"));
    session_->setObjectName(QStringLiteral("Session"));
    session_->SetBackground(options_.backgroundLoad);
    CreateComponents();
    // The stand-in for the platform creating a form: a failing step of FormCreate is reported, the
    // steps after it are skipped, and the window still opens.
    try {
        FormCreate();
    } catch (...) {
        KivApplication::HandleException();
    }
}

TKivMainForm::~TKivMainForm() {
    if (qApp) qApp->removeEventFilter(this);
    // The grid outlives this part of the window while the widgets are torn down (hiding them can
    // move its scroll bars): its handlers must no longer reach the window.
    DBGrid->SetOnTopLeftChanged({});
    DBGrid->SetOnDrawColumnCell({});
    // The model, the grid and the panels read the session's table: they go first, it goes last.
    // QMainWindow's own layout stays for its destructor.
    for (const QPointer<QObject>& child : QList<QPointer<QObject>>(children().begin(), children().end()))
        if (child && child != layout()) delete child.data();
    session_.reset();
}

void TKivMainForm::CreateComponents() {
    setWindowTitle(QStringLiteral("Kiv Viewer"));
    setFont(FormFont());
    resize(DesignClientWidth, DesignClientHeight);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    SetFill(client, QColor(19, 23, 26));
    setCentralWidget(client);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    PnlTop = new QFrame(client);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    PnlTop->setFrameShape(QFrame::NoFrame);
    PnlTop->setFixedHeight(50);
    SetFill(PnlTop, QColor(59, 59, 59));
    clientLayout->addWidget(PnlTop);
    auto* topLayout = new QHBoxLayout(PnlTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    PnlToolBar = new QFrame(PnlTop);
    PnlToolBar->setObjectName(QStringLiteral("PnlToolBar"));
    PnlToolBar->setFrameShape(QFrame::NoFrame);
    topLayout->addWidget(PnlToolBar, 1);
    topLayout->addSpacing(100 + 10); // the tool bar panel's right margin, then the logo's left one

    Logo = new QLabel(PnlTop);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setFixedSize(82, 23);
    Logo->setScaledContents(true);
    Logo->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    Logo->setCursor(Qt::PointingHandCursor);
    auto* logoColumn = new QVBoxLayout;
    logoColumn->setContentsMargins(0, 15, 10, 12);
    logoColumn->addWidget(Logo);
    topLayout->addLayout(logoColumn);

    auto* barLayout = new QHBoxLayout(PnlToolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);

    ImageList32 = {QIcon(QStringLiteral(":/images/exit.png")), QIcon(), QIcon(),
                   QIcon(QStringLiteral(":/images/open.png"))};
    ToolBar = new QToolBar(PnlToolBar);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setContentsMargins(0, 0, 0, 0);
    ToolBar->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBar->layout()->setSpacing(0);
    const auto makeButton = [this](const char* name, int glyph) {
        auto* button = new QToolButton(ToolBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(ImageList32.value(glyph));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(50, 50);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        ToolBar->addWidget(button);
        return button;
    };
    ToolBtnExit = makeButton("ToolBtnExit", 0);
    ToolBtnOpen = makeButton("ToolBtnOpen", 3);
    HandlerEdge::Connect(ToolBtnExit, &QToolButton::clicked, this, [this](bool) { ToolBtnExitClick(); });
    HandlerEdge::Connect(ToolBtnOpen, &QToolButton::clicked, this, [this](bool) { ToolBtnOpenClick(); });
    // Fixed only now: adding a tool bar's first button resets the minimum size set before.
    ToolBar->setFixedSize(153, 50);
    barLayout->addWidget(ToolBar);

    Label1 = new QLabel(QStringLiteral("Type"), PnlToolBar);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    Label1->setContentsMargins(0, 0, 0, 0);
    auto* labelColumn = new QVBoxLayout;
    labelColumn->setContentsMargins(5, 10, 0, 10);
    labelColumn->addWidget(Label1);
    barLayout->addLayout(labelColumn);

    FilterEdit = new QLineEdit(PnlToolBar);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setFixedSize(50, 25);
    FilterEdit->setFrame(false);
    auto* editColumn = new QVBoxLayout;
    editColumn->setContentsMargins(10, 15, 0, 10);
    editColumn->addWidget(FilterEdit);
    barLayout->addLayout(editColumn);
    barLayout->addStretch(1);

    CdsModel = new MeasurementTableModel(Cds, this);
    CdsModel->setObjectName(QStringLiteral("Cds"));
    // Beside the filter box, before the bar's stretch.
    TypeList = new FilterTypeList(
        *CdsModel,
        [this](const QString& filter) {
            FilterEdit->setText(filter);
            ApplyFilter();
        },
        PnlToolBar, [this](const QStringList& filters) { Conditions->ShowTypes(filters); });
    TypeList->setFixedSize(16, 25);
    auto* listColumn = new QVBoxLayout;
    listColumn->setContentsMargins(0, 15, 0, 10);
    listColumn->addWidget(TypeList);
    barLayout->insertLayout(barLayout->count() - 1, listColumn);
    DataSrc = new DataSource(this);
    DataSrc->setObjectName(QStringLiteral("DataSrc"));

    DBGrid = new TyornDBGrid(client);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setFrameShape(QFrame::NoFrame);
    DBGrid->SetTitleFont(FormFont());
    // Cells, not whole rows, are selected, and many at once: a user copies values out of the report.
    DBGrid->SetOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgMultiSelect |
                       dgConfirmDelete | dgCancelOnExit | dgTitleClick | dgTitleHotTrack);
    DBGrid->SetDefaultRowHeight(20);
    DBGrid->SetThumbTracking(true);
    DBGrid->SetDefaultDrawing(false);
    DBGrid->SetDataSource(DataSrc);
    DBGrid->SetOnTopLeftChanged([this](QObject*) { DBGridTopLeftChanged(); });
    DBGrid->SetOnDrawColumnCell(
        [this](TyornDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol, const TColumn& column,
               TGridDrawState state) { DBGridDrawColumnCell(sender, canvas, rect, dataCol, column, state); });
    QScroller::grabGesture(DBGrid->viewport(), QScroller::TouchGesture);
    auto* gridBox = new QVBoxLayout;
    gridBox->setContentsMargins(20, 20, 20, 20);
    gridBox->addWidget(DBGrid);
    clientLayout->addLayout(gridBox, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(25);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    SetFill(StatusBar, QColor(192, 192, 192));
    // A long path is elided, never widening the window.
    StatusPanel = new ElidedLabel(StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar->addWidget(StatusPanel, 1);
    setStatusBar(StatusBar);
    CreateLoading();
    GridLink = new GridSessionLink(*DBGrid, *CdsModel, *session_, this);
    StatusBar->addPermanentWidget(new SelectionCount(*DBGrid, *session_, StatusBar));
    // The views of the report beside the grid, each hidden until asked for.
    Panes = new SidePanes(*DBGrid, *StatusBar, *session_, *GridLink, *this);

    CreateKeyboardCommands();

    const auto openChosen = [this](const QString& fileName) {
        OpenFile(fileName);
        DBGrid->setFocus();
    };
    FileDrop = new FileDropOpener(*this, openChosen);
    RecentMenu = new RecentFilesMenu(
        *ToolBtnOpen, [this] { return FRecentFiles; }, openChosen);

    // Key preview: every key pressed in this window passes FormKeyDown before the focused control.
    qApp->installEventFilter(this);
    DBGrid->setFocus();
}

void TKivMainForm::Step(const char* name) {
    if (options_.onStep) options_.onStep(name);
}

void TKivMainForm::FormCreate() {
    // Text-to-number conversions in this process read a decimal point, whatever the user's
    // regional settings; the application object has switched the C library to them.
    Step("DecimalSeparator");
    std::setlocale(LC_NUMERIC, "C");
    Step("RecentFiles");
    FRecentFiles.clear();
    Step("Trenner");
    FTrenner = QLatin1Char(',');
    session_->SetSeparator(FTrenner.toLatin1());
    Step("DefineFields");
    DefineFields();
    Step("SetColumnWidths");
    SetColumnWidths();
    Step("LoadSettings");
    if (options_.useSettings) LoadSettings();
}

void TKivMainForm::DefineFields() {
    // The table's schema is fixed (ROWNO, TYPE .. k2, the hidden RECORDTYPE, in line order); binding
    // it to the grid gives the grid its columns; the session's table starts empty.
    DataSrc->SetDataSet(CdsModel);
    GridLink->Rebind();
}

void TKivMainForm::SetColumnWidths() {
    const auto widths = kiv::GridFacts::DefaultColumnWidths();
    for (int col = 0; col < std::min(DBGrid->ColumnCount(), kiv::DataColumnCount); ++col)
        DBGrid->SetColWidths(col, widths[size_t(col)]);
}

void TKivMainForm::OpenFile(const QString& AFileName) {
    // What the name stands for is found out by the load, off the UI thread: even looking at a file
    // on a hung network mount could freeze the window.
    if (AFileName.isEmpty()) return;
    // The grid's rows are pixels in an int, at any zoom the user may choose later.
    session_->SetRowLimit(uint64_t(std::numeric_limits<int>::max()) / uint64_t(Columns->LargestRowPitch()));
    try {
        session_->Open(AFileName); // raises only when loading on this thread
    } catch (const kiv::LoadError& e) {
        if (!ToldOf(e, AFileName)) return;
        throw;
    }
}

bool TKivMainForm::ToldOf(const kiv::LoadError& error, const QString& path) const {
    // A name typed in the open dialog that names no file changes nothing; the command line says it.
    return error.Cause() != kiv::LoadError::Reason::Missing || path == FSayIfMissing;
}

void TKivMainForm::OpenFileSayingIfMissing(const QString& fileName) {
    FSayIfMissing = fileName;
    OpenFile(fileName);
}

void TKivMainForm::CloseFile() {
    session_->Close();
    StatusPanel->clear();
}

void TKivMainForm::ApplyFilter() {
    const std::string text = FilterEdit->text().toStdString();
    // Leaving the box or pressing Enter without a change must not move the user.
    if (kiv::Utf8ToWindows1252(text) == Cds.Filter()) return;
    session_->SetFilter(text);
}

// The grid's cursor goes to the shown record, in the first visible column so the view does not
// scroll sideways; nothing is selected until the user selects.
void TKivMainForm::ShowCurrentRow(size_t record) {
    if (record >= Cds.RecordCount()) return;
    const int column = std::max(DBGrid->LeftCol() - (DBGrid->Options().testFlag(dgIndicator) ? 1 : 0), 0);
    DBGrid->MoveCursorTo(CdsModel->index(int(record), column));
}

QString TKivMainForm::StatusText() const {
    return StatusPanel->text();
}

std::optional<QString> TKivMainForm::ExecuteOpenDlg() {
    if (!OpenDlg) {
        OpenDlg = new QFileDialog(this);
        OpenDlg->setObjectName(QStringLiteral("OpenDlg"));
        OpenDlg->setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a missing file is accepted, and said to be missing.
        OpenDlg->setFileMode(QFileDialog::AnyFile);
    }
    const OpenDialogShowing showing(*OpenDlg, *this, QStringList{LoadedFile()} + FRecentFiles);
    if (OpenDlg->exec() != QDialog::Accepted || OpenDlg->selectedFiles().isEmpty()) return std::nullopt;
    return OpenDialogShowing::ChosenFile(OpenDlg->selectedFiles().constFirst());
}

void TKivMainForm::ToolBtnOpenClick() {
    const std::optional<QString> chosen = ExecuteOpenDlg();
    if (!chosen) return;
    // Whether the name exists is the load's to find out: the UI thread never waits on the disk.
    OpenFileSayingIfMissing(*chosen);
    DBGrid->setFocus();
}

void TKivMainForm::ToolBtnExitClick() {
    close();
}

void TKivMainForm::closeEvent(QCloseEvent* event) {
    // The viewer never writes a report, so nothing of the user's is lost by closing: a failing
    // save is said once, and the window closes all the same.
    HandlerEdge::Run([&] { FormClose(); });
    HandlerEdge::Run([&] { CancelLoad(); });
    event->accept();
}

void TKivMainForm::FormClose() {
    if (options_.useSettings) SaveSettings();
}

void TKivMainForm::LogoClick() {
    if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(MakerWebAddress))))
        Notes->Show(QStringLiteral("No web browser found for %1").arg(QString::fromLatin1(MakerWebAddress)));
}

void TKivMainForm::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) ShowAboutBox();
    if (event->key() == Qt::Key_F5) Reload();
    if (event->key() == Qt::Key_Escape) CancelLoad();
}

void TKivMainForm::FilterEditKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ApplyFilter();
    if ((event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier)) ||
        event->key() == Qt::Key_F4)
        TypeList->Open();
}

void TKivMainForm::FilterEditExit() {
    ApplyFilter();
}

// The header rows run across the whole row from the first visible column: after a scroll every
// visible cell is painted again, not only the strip that scrolled into view.
void TKivMainForm::DBGridTopLeftChanged() {
    DBGrid->viewport()->update();
}

void TKivMainForm::DBGridDrawColumnCell(TyornDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                        const TColumn& column, TGridDrawState state) {
    const kiv::PaintContext& context = repaintContext_.For(sender, canvas);
    kiv::CellInput cell;
    cell.row = CdsModel->CurrentRow();
    cell.rect = {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    cell.column = dataCol;
    kiv::PaintCell(context, cell, cellOps_);

    DrawOps(canvas, cellOps_, repaintContext_.Metrics(),
            [&] { sender.DefaultDrawColumnCell(rect, dataCol, column, state); });
}

bool TKivMainForm::eventFilter(QObject* watched, QEvent* event) {
    HandlerEdge::Run([&] { PreviewEvent(watched, event); });
    return QMainWindow::eventFilter(watched, event);
}

void TKivMainForm::PreviewEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Only the key's first receiver counts: the focused control, or the window itself when
        // nothing in it has the focus. Its parents see the same event again when it propagates.
        QWidget* first = focusWidget() ? focusWidget() : this;
        if (watched == first) {
            FormKeyDown(static_cast<QKeyEvent*>(event));
            if (watched == FilterEdit) FilterEditKeyPress(static_cast<QKeyEvent*>(event));
        }
        break;
    }
    case QEvent::FocusOut:
        // Leaving the box for another control; switching to another application or opening a
        // context menu does not leave it.
        if (watched == FilterEdit) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) FilterEditExit();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == Logo && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            Logo->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            LogoClick();
        break;
    default:
        break;
    }
}
