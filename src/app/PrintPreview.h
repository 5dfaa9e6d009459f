#pragma once

#include "GridPages.h"

#include <QDialog>

class QLabel;
class QSpinBox;

// The print preview: one page at a time, drawn when shown, so a report of a million rows opens at
// once; "Print..." goes on to the platform's print dialog and prints the pages it asks for.
class PrintPreview : public QDialog {
    Q_OBJECT
  public:
    PrintPreview(GridPages::Source source, QWidget* parent = nullptr);

    size_t PageCount() const { return pages_.PageCount(); }
    size_t ShownPage() const; // 0-based
    void ShowPage(size_t index);
    void PrintAll();

  private:
    class PageView;
    GridPages::Source source_;
    GridPages pages_;
    PageView* view_ = nullptr;
    QSpinBox* page_ = nullptr;
};
