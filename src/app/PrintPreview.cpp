/*
 * Shows a report's pages one at a time in a dialog. Print... turns the print dialog's answer into
 * a PrintRequest, which the caller reads once the dialog is accepted. The dialog holds the source
 * and a GridPages laid out for the default page, and PageView paints only the page it is told from
 * those pages. SetSource is the one way the pages change: it applies the As on screen box, swaps
 * in new pages, lays out any pending request anew for its printer's paper, and ShowPageCount then
 * brings the spin box, label and view into line. The spin box and ShowPage drive each other,
 * guarded so neither loops.
 */
#include "PrintPreview.h"

#include "HandlerEdge.h"
#include "ReportSession.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// A sheet of paper with the shown page on it, scaled to the widget.
class PrintPreview::PageView final : public QWidget {
  public:
    explicit PageView(QWidget* parent) : QWidget(parent) {
        setMinimumSize(560, 400);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    size_t page = 0;
    // Not owned by the view. ShowPageCount sets it, and the constructor calls that, so a paint
    // always finds pages.
    GridPages* pages = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        HandlerEdge::Run([&] {
            QPainter painter(this);
            painter.fillRect(rect(), palette().color(QPalette::Dark));
            const QPageLayout layout = GridPages::DefaultPageLayout();
            const QSizeF paper = layout.fullRectPixels(GridPages::PixelsPerInch).size();
            // The paper is fitted inside a 10-pixel border on each side. For a widget 580 by 420
            // and paper 850 by 1100, the scale is min(560/850, 400/1100), about 0.36.
            const double scale = std::min((width() - 20) / paper.width(), (height() - 20) / paper.height());
            const QSizeF shown = paper * scale;
            // Centres the scaled sheet in the widget.
            painter.translate((width() - shown.width()) / 2, (height() - shown.height()) / 2);
            painter.scale(scale, scale);
            painter.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // The origin moves to the page's printable area, so PaintPage draws inside the
            // margins.
            painter.translate(layout.paintRectPixels(GridPages::PixelsPerInch).topLeft());
            pages->PaintPage(painter, page);
        });
    }
};

// source_ is declared before pages_, so it is copied before the parameter is moved into the pages.
PrintPreview::PrintPreview(GridPages::Source source, QWidget* parent)
    : QDialog(parent), source_(source), pages_(std::make_unique<GridPages>(std::move(source), GridPages::DefaultPageLayout())) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print preview"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Page"), this));
    page_ = new QSpinBox(this);
    page_->setObjectName(QStringLiteral("PreviewPage"));
    bar->addWidget(page_);
    pageCount_ = new QLabel(this);
    bar->addWidget(pageCount_);
    bar->addStretch();
    asOnScreen_ = new QCheckBox(QStringLiteral("As on screen"), this);
    asOnScreen_->setObjectName(QStringLiteral("PreviewAsOnScreen"));
    asOnScreen_->setToolTip(QStringLiteral("Pages in the window's dark colours instead of white paper with "
                                           "lightened cell colours"));
    asOnScreen_->setChecked(source_.asOnScreen);
    bar->addWidget(asOnScreen_);
    layout->addLayout(bar);
    view_ = new PageView(this);
    layout->addWidget(view_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* print = buttons->addButton(QStringLiteral("Print..."), QDialogButtonBox::AcceptRole);
    print->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    HandlerEdge::Connect(print, &QPushButton::clicked, this, [this](bool) { PrintAll(); });
    // Lays out the same source again so the new state of the box takes effect.
    HandlerEdge::Connect(asOnScreen_, &QCheckBox::toggled, this, [this](bool) { SetSource(source_); });
    HandlerEdge::Connect(page_, &QSpinBox::valueChanged, this,
                         [this](int value) { ShowPage(size_t(value - 1)); });
    layout->addWidget(buttons);
    resize(900, 700);
    ShowPageCount();
}

void PrintPreview::Follow(ReportSession& session, std::function<GridPages::Source()> sourceOf) {
    const auto changed = [this, sourceOf] { SetSource(sourceOf()); };
    HandlerEdge::Connect(&session, &ReportSession::rowsReset, this, changed);
    HandlerEdge::Connect(&session, &ReportSession::rowsAppended, this, changed);
}

void PrintPreview::SetSource(GridPages::Source source) {
    source.asOnScreen = asOnScreen_->isChecked();
    // The new pages are built before anything is replaced.
    auto pages = std::make_unique<GridPages>(source, GridPages::DefaultPageLayout());
    source_ = std::move(source);
    pages_ = std::move(pages);
    // Pages asked for but not yet printed are of these rows too.
    if (request_) {
        // A pending request is laid out again for its own printer's page, and its range is
        // clamped. A request of pages 8 to 10 (first 7, end 10) against 5 new pages becomes first
        // 5, end 5, which prints nothing.
        request_->pages = std::make_shared<GridPages>(source_, request_->printer->pageLayout());
        request_->end = std::min(request_->end, request_->pages->PageCount());
        request_->first = std::min(request_->first, request_->end);
    }
    ShowPageCount();
}

void PrintPreview::ShowPageCount() {
    view_->pages = pages_.get();
    // Blocked so setRange and setValue below do not call back into ShowPage.
    const QSignalBlocker quiet(page_);
    // The range is at least 1 to 1, even for no pages.
    page_->setRange(1, int(std::clamp<size_t>(pages_->PageCount(), 1, INT_MAX)));
    pageCount_->setText(QStringLiteral("of %1").arg(pages_->PageCount()));
    // The shown page stays where it is if it still exists. With no pages it becomes 0 and the
    // label reads "of 0".
    view_->page = std::min(view_->page, std::max<size_t>(pages_->PageCount(), 1) - 1);
    page_->setValue(int(view_->page + 1));
    view_->update();
}

size_t PrintPreview::ShownPage() const {
    return view_->page;
}

void PrintPreview::ShowPage(size_t index) {
    view_->page = std::min(index, std::max<size_t>(pages_->PageCount(), 1) - 1);
    // setValue only on a real change; it would otherwise call ShowPage again with the same index.
    if (page_->value() != int(view_->page + 1)) page_->setValue(int(view_->page + 1));
    view_->update();
}

void PrintPreview::PrintAll() {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(GridPages::DefaultPageLayout());
    // The dialog's page range is set to the whole report.
    printer->setFromTo(1, int(std::clamp<size_t>(pages_->PageCount(), 1, INT_MAX)));
    QPrintDialog dialog(printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // Cancelling leaves the dialog open and any earlier request as it was.
    if (dialog.exec() != QDialog::Accepted) return;
    // The pages as the printer's paper lays them out.
    PrintRequest request;
    // The printer's chosen paper may differ from the default layout, so pages and the page count
    // are computed again for it.
    request.pages = std::make_shared<GridPages>(source_, printer->pageLayout());
    const bool range = printer->printRange() == QPrinter::PageRange;
    // The dialog's pages are numbered from 1 with an inclusive end. Pages 2 to 4 become first 1
    // and end 4, with the end clamped to the printer's page count.
    request.first = range ? size_t(printer->fromPage() - 1) : 0;
    request.end =
        range ? std::min(size_t(printer->toPage()), request.pages->PageCount()) : request.pages->PageCount();
    request.printer = std::move(printer);
    request_ = std::move(request);
    // The caller learns of the print by the dialog closing as accepted.
    accept();
}
