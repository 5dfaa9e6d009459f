#pragma once

#include <QLabel>

// A one-line label that never asks for more width than it gets: a text too long for it is elided
// in the middle (a path keeps its drive or root and its file name), and its tooltip then shows
// the whole text. The text is always plain: a file name holding "<b>" shows as written.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn in the present width.
    QString ShownText() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
