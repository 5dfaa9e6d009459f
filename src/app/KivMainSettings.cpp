// The window's settings and its about box: thin calls into the settings store and TKivAboutBox.
#include "ColumnLayout.h"
#include "KivAbout.h"
#include "KivMain.h"
#include "KivSettings.h"
#include "SettingsReader.h"
#include "SettingsStore.h"
#include "SidePanes.h"

void TKivMainForm::LoadSettings() {
    QStringList ignored = kiv::LoadSettings(*this, FRecentFiles);
    const SettingsStore store;
    SettingsReader grid(store);
    Columns->Load(grid);
    QStringList panesIgnored;
    Panes->Load(grid, panesIgnored);
    ignored << grid.Ignored() << panesIgnored;
    // Said where it does not stand in the way: the window starts as if the values were absent.
    SettingsReader::ShowNote(*StatusBar, ignored);
}

void TKivMainForm::SaveSettings() {
    kiv::SaveSettings(*this, FRecentFiles);
    SettingsStore grid;
    Columns->Save(grid);
    Panes->Save(grid);
    grid.Close();
}

void TKivMainForm::AddRecentFile(const QString& fileName) {
    kiv::AddRecentFile(FRecentFiles, fileName);
}

void TKivMainForm::ShowAboutBox() {
    TKivAboutBox::ShowAboutBox(this);
}
