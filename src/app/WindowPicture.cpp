#include "WindowPicture.h"

#include "KivMain.h"
#include "StyleManager.h"

#include <QLineEdit>
#include <QTableView>

QImage RenderMainWindow(const RenderRequest& request) {
    if (!StyleManager::ActiveStyle())
        StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), false);
    TKivMainForm form(TKivMainForm::Options{.useSettings = false, .onStep = {}});
    form.resize(request.clientSize);
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.OpenFile(request.file);
    form.FilterEdit->setText(request.filter);
    form.ApplyFilter();
    return form.grab().toImage();
}
