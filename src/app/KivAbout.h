#pragma once

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QToolButton;
class QUrl;

// The about box: a borderless window over a dark backdrop with the maker's logo, the product name,
// the version read from the running executable, the copyright line and the maker's web address.
// Every box is owned by the window it was opened over and lives as long as that window; closing
// a box only hides it.
class TKivAboutBox : public QWidget {
    Q_OBJECT
  public:
    explicit TKivAboutBox(QWidget* AOwner);

    // Creates one more box owned by `owner` (the main window), sets its version text from the
    // running executable's version record and shows it centred over the owner, without waiting.
    // Keeps no reference to the box. When the version cannot be read, kiv::SystemError goes to the
    // caller and the new box stays hidden, still owned by `owner`.
    static void ShowAboutBox(QWidget* owner);

    // How LinkYornClick opens an address. Tests put a recorder here; an empty function restores the
    // desktop's handler (QDesktopServices::openUrl), whose failure is silent.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);

    static constexpr int DesignClientWidth = 456;
    static constexpr int DesignClientHeight = 287;

    // The box's components, in declaration order.
    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* Image1 = nullptr;
    QToolButton* CloseBtn = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* LProductName = nullptr;
    QLabel* LProductNameText = nullptr;
    QLabel* LVersion = nullptr;
    QLabel* LVersionText = nullptr;
    QLabel* LCopyright = nullptr;
    QLabel* LblYorn = nullptr;
    QLabel* LinkYorn = nullptr;

    // Event handlers.
    void CloseClick();
    // Closes the box on Escape, Return, Enter and Space, whatever the modifiers; every other key is
    // left alone.
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    // Opens the address that LinkYorn shows at this moment.
    void LinkYornClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateComponents();
    bool PreviewEvent(QObject* watched, QEvent* event); // what eventFilter acts on; true: swallowed
};
