/*
 * Lays out and paints the shown report as grid pages, for a PDF file or a printer. The constructor
 * sets the page geometry from design column widths and builds a kiv::PageLayout over the printed
 * rows. Those rows are the report's header lines first, then the source's rows less any header
 * lines among them. PaintPage draws the page's header, footer, titles and grid lines. Each cell
 * goes through kiv::PaintCell with the same GridFacts the window's grid uses, and the frozen and
 * scrolled parts are clipped separately. WritePdf paints every page; Print paints a page range
 * scaled to the printer. Both check the progress for cancelling before each page.
 */
#include "GridPages.h"

#include "AnsiText.h"
#include "DrawOpCanvas.h"
#include "KivMain.h"
#include "ReplacementDevice.h"
#include "VisualStyleTable.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <tuple>

namespace {

// Sizes in page pixels at PixelsPerInch; a row takes RowHeight plus one grid line, 21 pixels a
// row.
constexpr int HeaderHeight = 26;
constexpr int FooterHeight = 24;
constexpr int RowHeight = 20; // as the window's grid
constexpr int LineWidth = 1;
const QColor GridLineColor(0xA0, 0xA0, 0xA0);

} // namespace

// Converts the ANSI text first, so widths are measured with the print font on the same text that
// is drawn.
int GridPages::Measurer::TextWidth(std::string_view ansi) const {
    return metrics_.horizontalAdvance(AnsiToQString(ansi));
}

QPageLayout GridPages::DefaultPageLayout() {
    // Letter for US imperial locales, A4 for all others; landscape with 10 mm margins either way.
    const bool inches = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

GridPages::GridPages(Source source, const QPageLayout& pageLayout)
    : source_(std::move(source)), pageLayout_(pageLayout), font_(TKivMainForm::FormFont()), metrics_(font_),
      date_(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)) {
    context_.style = kiv::YornSlateGray().PaintColors();
    context_.measurer = &measurer_;
    // Only a paper rendering gets the recolouring; the as-on-screen one keeps the window's style.
    if (!source_.asOnScreen) paper_.emplace(context_.style);
    const QRect area = pageLayout_.paintRectPixels(PixelsPerInch);
    std::vector<int> widths;
    for (const int field : source_.columns.fields)
        widths.push_back(kiv::GridFacts::DefaultColumnWidths()[size_t(field)]);
    kiv::PageLayout::Geometry geometry;
    geometry.width = area.width();
    geometry.height = area.height();
    geometry.headerHeight = HeaderHeight;
    // The title row takes a row pitch only when titles are printed.
    geometry.titleHeight = source_.titles ? RowHeight + LineWidth : 0;
    geometry.footerHeight = FooterHeight;
    geometry.rowPitch = RowHeight + LineWidth;
    // A page set opens with the report's header band, as the unfiltered grid does, also when the
    // filter or the selection leaves those lines out: it names the part and the program.
    const kiv::MeasurementTable& table = *source_.table;
    // The first lines of the table, up to HeaderRowLimit - 1 and never more than it has, always
    // print first.
    headerRows_ = std::min(table.TotalRowCount(), size_t(kiv::HeaderRowLimit - 1));
    source_.rows.Slice(table, 0, headerRows_, rows_);
    // Counts how many of the scope's first headerRows_ rows are header lines; these already print
    // in the band and are skipped later.
    scopeHeaderRows_ = size_t(std::count_if(rows_.begin(), rows_.end(), [&](size_t row) { return row < headerRows_; }));
    // 5 header lines and a scope of 100 rows, 2 of them header lines, print 5 + 100 - 2 = 103
    // rows.
    const size_t printed = headerRows_ + source_.rows.Count(table) - scopeHeaderRows_;
    layout_.emplace(printed, std::move(widths), size_t(source_.columns.frozen), geometry);
}

// Printed index p below headerRows_ is table row p; above it, p maps to scope position p -
// headerRows_ + scopeHeaderRows_. With 5 header rows and 2 in the scope, printed rows 3 to 10 are
// table rows 3 and 4, then scope positions 2 to 6.
void GridPages::PrintedRows(size_t first, size_t end, std::vector<size_t>& rows) const {
    rows.clear();
    for (size_t row = first; row < std::min(end, headerRows_); ++row)
        rows.push_back(row);
    if (end <= headerRows_) return;
    std::vector<size_t> scoped;
    const size_t from = std::max(first, headerRows_) - headerRows_ + scopeHeaderRows_;
    source_.rows.Slice(*source_.table, from, end - std::max(first, headerRows_), scoped);
    rows.insert(rows.end(), scoped.begin(), scoped.end());
}

void GridPages::PaintPage(QPainter& painter, size_t index) {
    const kiv::PageLayout::Page page = layout_->PageAt(index);
    const QRect area(QPoint(0, 0), pageLayout_.paintRectPixels(PixelsPerInch).size());
    // Saved and restored around the page, so its clip, font and pen do not carry into the next
    // page.
    painter.save();
    painter.setClipRect(area);
    painter.setFont(font_);

    // The page header and footer.
    painter.setPen(Qt::black);
    QString header = QFileInfo(source_.fileName).fileName();
    if (!source_.filter.isEmpty()) header += QStringLiteral("    Filter: ") + source_.filter;
    // File name and filter at the left, the date at the right, both in one band.
    painter.drawText(QRect(0, 0, area.width(), HeaderHeight - 6), Qt::AlignLeft | Qt::AlignVCenter, header);
    painter.drawText(QRect(0, 0, area.width(), HeaderHeight - 6), Qt::AlignRight | Qt::AlignVCenter, date_);
    painter.drawText(QRect(0, area.height() - FooterHeight + 6, area.width(), FooterHeight - 6), Qt::AlignCenter,
                     QStringLiteral("Page %1 of %2").arg(index + 1).arg(layout_->PageCount()));

    // Which columns, where: the frozen ones, then the page's strip.
    static constexpr auto designWidths = kiv::GridFacts::DefaultColumnWidths();
    const std::vector<int>& fields = source_.columns.fields;
    std::vector<size_t> columns;
    // Frozen columns repeat on every page: 2 frozen and a strip of 5 to 9 give columns 0, 1, 5, 6,
    // 7, 8.
    for (size_t c = 0; c < layout_->Frozen(); ++c)
        columns.push_back(c);
    for (size_t c = page.firstColumn; c < page.endColumn; ++c)
        columns.push_back(c);
    std::vector<int> lefts;
    int right = 0;
    // Each column starts one line width past the last: widths 60 and 80 give lefts 0 and 61, right
    // 142.
    for (const size_t c : columns) {
        lefts.push_back(right);
        right += designWidths[size_t(fields[c])] + LineWidth;
    }
    // The page's columns as the grid would show them: the frozen ones at the left, the strip as if
    // scrolled to its first column; the columns the page does not show take no room.
    kiv::GridFacts& facts = context_.grid;
    // Every field starts hidden, so only this page's columns take room in the shared facts.
    facts.columnWidths.fill(kiv::GridFacts::HiddenWidth);
    for (const size_t c : columns)
        facts.columnWidths[size_t(fields[c])] = designWidths[size_t(fields[c])];
    // Counted in field numbers, one past the last frozen field; an empty strip scrolls to
    // frozenColumns.
    facts.frozenColumns = layout_->Frozen() > 0 ? fields[layout_->Frozen() - 1] + 1 : 0;
    facts.leftCol = page.firstColumn < page.endColumn ? fields[page.firstColumn] : facts.frozenColumns;
    // The page's table width becomes the client width, so nothing is laid out beyond the drawn
    // columns.
    facts.clientWidth = right;

    const int titlesTop = HeaderHeight;
    int top = titlesTop;
    if (source_.titles) {
        // Paper renderings use the paper palette; as on screen, the panel colour and its
        // contrasting text.
        const QColor titleFill = paper_ ? ToQColor(kiv::PaperPalette::TitleFill) : ToQColor(context_.style.scPanel);
        const QColor titleText =
            paper_ ? ToQColor(kiv::PaperPalette::Ink)
                   : ToQColor(kiv::ContrastTextColor(context_.style.scPanel, context_.style));
        for (size_t i = 0; i < columns.size(); ++i) {
            const QRect cell(lefts[i], top, designWidths[size_t(fields[columns[i]])], RowHeight);
            painter.fillRect(cell, titleFill);
            painter.setPen(titleText);
            painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromLatin1(kiv::MeasurementTable::FieldDefs[size_t(fields[columns[i]])].name));
        }
        top += RowHeight + LineWidth;
    }

    // rows_ doubles as a per-page buffer, refilled for each page.
    PrintedRows(page.firstRow, page.endRow, rows_);
    const int bottom = top + int(rows_.size()) * (RowHeight + LineWidth);
    painter.setPen(GridLineColor);
    // One horizontal line under each row, RowHeight down and then every row pitch.
    for (int y = top + RowHeight; y < bottom; y += RowHeight + LineWidth)
        painter.drawLine(0, y, right - 1, y);
    for (size_t i = 0; i < columns.size(); ++i) {
        // A vertical line right of each column, from the titles down through the last row.
        const int x = lefts[i] + designWidths[size_t(fields[columns[i]])];
        painter.drawLine(x, titlesTop, x, bottom - 1);
    }
    // Each part clipped to itself, as the grid clips its frozen part: a header line's value runs on
    // past its column, but not past its part or the table.
    const int scrolledLeft = facts.ScrolledPartLeft();
    const size_t frozenCount = layout_->Frozen();
    // The frozen columns are clipped to their part from 0 to scrolledLeft, and the strip is
    // clipped from scrolledLeft to the table's right.
    for (const auto& [from, to, partLeft, partRight] :
         {std::tuple{size_t(0), frozenCount, 0, scrolledLeft}, std::tuple{frozenCount, columns.size(), scrolledLeft, right}}) {
        // Kept inside the page's paint area as well.
        painter.setClipRect(QRect(partLeft, top, partRight - partLeft, bottom - top).intersected(area));
        for (size_t r = 0; r < rows_.size(); ++r) {
            const int y = top + int(r) * (RowHeight + LineWidth);
            kiv::CellInput cell;
            cell.row = source_.table->Row(rows_[r]);
            for (size_t i = from; i < to; ++i) {
                const int width = designWidths[size_t(fields[columns[i]])];
                cell.rect = {lefts[i], y, lefts[i] + width, y + RowHeight};
                cell.column = fields[columns[i]];
                // PaintCell refills ops_ for each cell; a paper rendering recolours them before
                // drawing.
                kiv::PaintCell(context_, cell, ops_);
                if (paper_) paper_->Apply(ops_);
                // The lambda hands DrawOps a plain rendering of the cell: white fill and one line
                // of black text.
                DrawOps(painter, ops_, metrics_, [&] {
                    const QRect rect(lefts[i], y, width, RowHeight);
                    painter.fillRect(rect, Qt::white);
                    painter.setPen(Qt::black);
                    painter.drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                     AnsiToQString(kiv::CellText(*cell.row, cell.column, ops_)));
                });
            }
        }
    }
    painter.restore();
}

void GridPages::WritePdf(const std::string& targetUtf8, const std::string& shownReportUtf8,
                         kiv::ExportProgress* progress) {
    // Checked before the device touches anything.
    kiv::CheckExportTarget(targetUtf8, shownReportUtf8);
    kiv::ReplacementDevice device(targetUtf8);
    {
        // The writer and painter live in this block, so the document is finished before Commit
        // runs.
        QPdfWriter writer(&device);
        writer.setResolution(PixelsPerInch);
        writer.setPageLayout(pageLayout_);
        writer.setCreator(QStringLiteral("Kiv Viewer"));
        writer.setTitle(QFileInfo(source_.fileName).fileName());
        QPainter painter(&writer);
        const size_t count = PageCount();
        // Progress counts pages here, not rows.
        if (progress) progress->rowsTotal = count;
        for (size_t page = 0; page < count; ++page) {
            if (progress && progress->CancelRequested()) throw kiv::ExportCancelled();
            // A new page goes between pages, never before the first.
            if (page != 0) writer.newPage();
            PaintPage(painter, page);
            if (progress) progress->rowsDone = page + 1;
            // A write failure on the device surfaces after the page that hit it, ending the
            // export.
            device.ThrowFailure();
        }
        painter.end();
    }
    device.Commit();
}

void GridPages::Print(QPrinter& printer, size_t first, size_t end, kiv::ExportProgress* progress) {
    // A range past the page count is cut short; first at or past end paints nothing and reports a
    // total of 0.
    end = std::min(end, PageCount());
    if (progress) progress->rowsTotal = end > first ? end - first : 0;
    QPainter painter(&printer);
    // Pages are laid out at PixelsPerInch; a 600 dpi printer scales each page by 600 /
    // PixelsPerInch.
    const double scale = double(printer.resolution()) / PixelsPerInch;
    for (size_t page = first; page < end; ++page) {
        if (progress && progress->CancelRequested()) {
            // Cancelling aborts the print job before the exception leaves.
            printer.abort();
            throw kiv::ExportCancelled();
        }
        if (page != first) printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        PaintPage(painter, page);
        painter.restore();
        // Counted from the range's first page, to match the total above.
        if (progress) progress->rowsDone = page + 1 - first;
    }
}
