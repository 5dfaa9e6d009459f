// Window placement, recent files and the about box: stand-ins until those parts are in place.
#include "KivMain.h"

void TKivMainForm::LoadSettings() {}

void TKivMainForm::SaveSettings() {}

void TKivMainForm::AddRecentFile(const QString& fileName) {
    if (fileName.isEmpty()) return;
    for (qsizetype i = 0; i < FRecentFiles.size(); ++i)
        if (FRecentFiles[i].compare(fileName, Qt::CaseInsensitive) == 0) {
            FRecentFiles.removeAt(i);
            break;
        }
    FRecentFiles.insert(0, fileName);
}

void TKivMainForm::ShowAboutBox() {}
