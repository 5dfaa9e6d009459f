#pragma once

#include "CellPainter.h"
#include "ExportWriter.h"
#include "PageLayout.h"
#include "PaperPalette.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QString>
#include <optional>
#include <vector>

class QPainter;
class QPrinter;

// Printed pages of the grid as the window paints it: the paint rule through the one executor, in
// the paper palette (kiv::PaperPalette) or as on screen, the grid font, column titles and the
// frozen columns on every page, whole rows only, a page header (file name, filter, date) and a
// footer "Page N of M". The report's header lines run across the columns of each page as the grid
// runs them across its scrolled part: every value in its own column, the band ending with the table. Pages are laid out by
// arithmetic (kiv::PageLayout), so the count is known at once and a page is drawn only when asked
// for; memory does not grow with the pages.
class GridPages {
  public:
    struct Source {
        const kiv::MeasurementTable* table = nullptr;
        kiv::ExportRows rows = kiv::ExportRows::Shown();
        kiv::ExportColumns columns = kiv::ExportColumns::All();
        QString fileName;
        QString filter;
        bool titles = true;
        bool asOnScreen = false; // the screen's colours instead of the paper palette
    };

    // Units are the grid's pixels at 96 per inch, on the page layout's printable area.
    static constexpr int PixelsPerInch = 96;
    // Landscape A4, or Letter where the locale measures in inches; margins of 10 mm.
    static QPageLayout DefaultPageLayout();

    GridPages(Source source, const QPageLayout& pageLayout);

    size_t PageCount() const { return layout_->PageCount(); }
    const kiv::PageLayout& Layout() const { return *layout_; }
    // Paints page index (0-based) with the painter in grid pixels, origin at the printable area.
    void PaintPage(QPainter& painter, size_t index);

    // Writes every page as a PDF file, replacing the target only when complete (as the export
    // writer does). ExportRefused, kiv::WriteRefused, kiv::WriteError or ExportCancelled; the target is then unchanged.
    void WritePdf(const std::string& targetUtf8, const std::string& shownReportUtf8,
                  kiv::ExportProgress* progress = nullptr);

    // Prints pages [first, end) on a printer whose dialog has been answered, scaled from grid
    // pixels to the printer's resolution; any thread may do it. ExportCancelled between pages.
    void Print(QPrinter& printer, size_t first, size_t end, kiv::ExportProgress* progress = nullptr);

  private:
    // The table rows printed from index first to end: the header lines, then the scope's others.
    void PrintedRows(size_t first, size_t end, std::vector<size_t>& rows) const;

    class Measurer final : public kiv::TextMeasurer {
      public:
        explicit Measurer(const QFontMetrics& metrics) : metrics_(metrics) {}
        int TextWidth(std::string_view ansi) const override;

      private:
        const QFontMetrics& metrics_;
    };

    Source source_;
    std::optional<kiv::PaperPalette> paper_; // none: as on screen
    QPageLayout pageLayout_;
    QFont font_;
    QFontMetrics metrics_;
    Measurer measurer_{metrics_};
    kiv::PaintContext context_;
    std::optional<kiv::PageLayout> layout_;
    QString date_;
    size_t headerRows_ = 0;      // the report's header lines, printed first whatever the scope
    size_t scopeHeaderRows_ = 0; // how many of them the scope holds itself
    std::vector<size_t> rows_;   // the rows of the page being painted
    kiv::DrawOpList ops_;
};
