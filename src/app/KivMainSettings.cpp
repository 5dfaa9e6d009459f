// The window's settings and its about box: thin calls into the settings store and TKivAboutBox.
#include "KivAbout.h"
#include "KivMain.h"
#include "KivSettings.h"

void TKivMainForm::LoadSettings() {
    kiv::LoadSettings(*this, FRecentFiles);
}

void TKivMainForm::SaveSettings() {
    kiv::SaveSettings(*this, FRecentFiles);
}

void TKivMainForm::AddRecentFile(const QString& fileName) {
    kiv::AddRecentFile(FRecentFiles, fileName);
}

void TKivMainForm::ShowAboutBox() {
    TKivAboutBox::ShowAboutBox(this);
}
