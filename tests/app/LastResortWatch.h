#pragma once

#include "KivApplication.h"

// The application as the viewer runs it, but counting every failure that reaches notify(): each
// handler stops its own failure at its edge, so a count above zero means one crossed Qt's code.
class LastResortWatch : public KivApplication {
  public:
    using KivApplication::KivApplication;

    int failuresAtNotify = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ++failuresAtNotify;
            HandleException();
            return false;
        }
    }
};
