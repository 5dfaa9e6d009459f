#pragma once

#include "GridPages.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPrinter;
class QSpinBox;
class ReportSession;

// The print preview: one page at a time, drawn when shown, so a report of a million rows opens at
// once; "Print..." goes on to the platform's print dialog and hands back what it asks for, to be
// printed away from the UI thread. It reads the rows on the window's thread, as it paints; when it
// follows the session, every change of the rows lays the pages out anew before the next paint.
// "As on screen" switches the pages, and what is printed, from the paper palette to the window's
// colours.
class QCheckBox;

class PrintPreview : public QDialog {
    Q_OBJECT
  public:
    PrintPreview(GridPages::Source source, QWidget* parent = nullptr);

    // Lays the pages out anew from what sourceOf gives after every change of the session's rows
    // (a reload may shorten them, a followed report grow them).
    void Follow(ReportSession& session, std::function<GridPages::Source()> sourceOf);
    // The pages of these rows from now on; the page shown stays where it still exists.
    void SetSource(GridPages::Source source);

    size_t PageCount() const { return pages_->PageCount(); }
    size_t ShownPage() const; // 0-based
    void ShowPage(size_t index);
    // The platform's print dialog; when it is answered, the preview closes with a request.
    void PrintAll();

    // The pages the print dialog asked for, laid out on its printer's paper.
    struct PrintRequest {
        std::shared_ptr<QPrinter> printer;
        std::shared_ptr<GridPages> pages;
        size_t first = 0, end = 0;
    };
    std::optional<PrintRequest> Request() const { return request_; }

  private:
    class PageView;
    void ShowPageCount();
    GridPages::Source source_;
    std::unique_ptr<GridPages> pages_;
    PageView* view_ = nullptr;
    QSpinBox* page_ = nullptr;
    QCheckBox* asOnScreen_ = nullptr; // the pages' colours: the paper palette unless checked
    QLabel* pageCount_ = nullptr;
    std::optional<PrintRequest> request_;
};
