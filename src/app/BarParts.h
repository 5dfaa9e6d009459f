#pragma once

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

// The parts the bars below the grid (find, condition) share, so that they look and behave alike.
namespace BarParts {

inline QHBoxLayout* Layout(QWidget& bar) {
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(20, 0, 20, 8);
    layout->setSpacing(8);
    return layout;
}

inline QLineEdit* TextBox(QWidget& bar, const char* name, const QString& accessibleName, int maximumWidth) {
    auto* box = new QLineEdit(&bar);
    box->setObjectName(QString::fromLatin1(name));
    // Narrower when the window is: the bar never sets the window's minimum width.
    box->setMinimumWidth(60);
    box->setMaximumWidth(maximumWidth);
    box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
    box->setAccessibleName(accessibleName);
    return box;
}

inline QToolButton* Button(QWidget& bar, const char* name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(&bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace BarParts
