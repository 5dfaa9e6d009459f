#pragma once

#include "GridPages.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QPrinter;
class QSpinBox;

// The print preview: one page at a time, drawn when shown, so a report of a million rows opens at
// once; "Print..." goes on to the platform's print dialog and hands back what it asks for, to be
// printed away from the UI thread.
class PrintPreview : public QDialog {
    Q_OBJECT
  public:
    PrintPreview(GridPages::Source source, QWidget* parent = nullptr);

    size_t PageCount() const { return pages_.PageCount(); }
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
    GridPages::Source source_;
    GridPages pages_;
    PageView* view_ = nullptr;
    QSpinBox* page_ = nullptr;
    std::optional<PrintRequest> request_;
};
