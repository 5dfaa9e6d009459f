/*
 * Renders the main window offscreen for the render verb: it ensures a style is active, builds the
 * form without stored settings, and shows it invisibly at the requested size. It then loads,
 * filters, scrolls and freezes columns before grabbing the widget.
 */
#include "WindowPicture.h"

#include "KivMain.h"
#include "StyleManager.h"

#include <QLineEdit>

QImage RenderMainWindow(const RenderRequest& request) {
    if (!StyleManager::ActiveStyle())
        StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), false);
    TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false});
    form.resize(request.clientSize);
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.OpenFile(request.file);
    form.FilterEdit->setText(request.filter);
    form.ApplyFilter();
    // The row is clamped to the last shown row, so a topRow beyond the filtered rows scrolls to
    // the end.
    if (request.topRow > 0 && form.CdsModel->rowCount() > 0)
        form.DBGrid->scrollTo(
            form.CdsModel->index(std::min(request.topRow, form.CdsModel->rowCount() - 1), 0),
            QAbstractItemView::PositionAtTop);
    form.DBGrid->SetFrozenColumns(request.frozenColumns);
    form.DBGrid->SetLeftCol(request.leftCol);
    return form.grab().toImage();
}
