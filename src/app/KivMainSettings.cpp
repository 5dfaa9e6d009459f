// The window's settings and its about box: thin calls into the settings store and TKivAboutBox.
#include "ColumnLayout.h"
#include "KivAbout.h"
#include "KivMain.h"
#include "KivSettings.h"
#include "SettingsStore.h"

void TKivMainForm::LoadSettings() {
    kiv::LoadSettings(*this, FRecentFiles);
    Columns->Load(SettingsStore());
}

void TKivMainForm::SaveSettings() {
    kiv::SaveSettings(*this, FRecentFiles);
    SettingsStore grid;
    Columns->Save(grid);
    grid.Close();
}

void TKivMainForm::AddRecentFile(const QString& fileName) {
    kiv::AddRecentFile(FRecentFiles, fileName);
}

void TKivMainForm::ShowAboutBox() {
    TKivAboutBox::ShowAboutBox(this);
}
