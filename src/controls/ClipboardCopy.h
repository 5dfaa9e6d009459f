#pragma once

#include "SelectionText.h"
#include "TableReaders.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class DataSet;
class QByteArray;
class QProgressDialog;
class QWidget;

// Puts selected cells of a data set on the clipboard as tab-separated text. A copy above
// AskAboveBytes asks first, saying its size, and where the data set allows it is built on a
// worker thread, the window showing its progress with Cancel; one that would not fit in memory is
// refused with a message. The text is joined into the clipboard's bytes piece by piece, so a copy
// never holds more than twice its text. The rows must stay as they are while it runs: a reset of
// the data set stops it and waits for its thread, and so does any change announced to the
// registry of readers it reads from.
class ClipboardCopy : public QObject {
    Q_OBJECT
  public:
    explicit ClipboardCopy(QWidget& owner);
    ~ClipboardCopy() override;

    void Copy(DataSet& dataSet, std::vector<kiv::CellBlock> blocks, bool withTitles);
    bool Running() const { return worker_.joinable(); }
    // Stops a running copy; the clipboard keeps what it had.
    void Cancel();
    // The registry of the readers of the table the copied rows come from: a copy built on a
    // worker registers there while it runs, so that the table is not changed under it.
    void ReadsFrom(TableReaders& readers) { readers_ = &readers; }

    static constexpr uint64_t DefaultAskAboveBytes = uint64_t(64) << 20;
    uint64_t AskAboveBytes = DefaultAskAboveBytes;
    // Asked before a big copy with its size in bytes; a message box until set (tests answer here).
    std::function<bool(uint64_t bytes)> Confirm;
    // The memory a copy may take (kiv::AvailableMemoryBytes until set).
    std::function<uint64_t()> AvailableMemory;
    // Told why a copy was refused (German); a message box until set.
    std::function<void(const QString& message)> Refuse;

  signals:
    // A short English note for the status bar.
    void note(const QString& text);

  private:
    void Finish();
    void WatchProgress();
    bool AskFor(uint64_t bytes);
    void Refused(const QString& message);

    QWidget& owner_;
    QPointer<DataSet> dataSet_;
    std::thread worker_;
    std::unique_ptr<kiv::TextProgress> progress_;
    std::unique_ptr<QByteArray> text_;
    std::exception_ptr failure_;
    QProgressDialog* dialog_ = nullptr;
    QTimer poll_;
    unsigned runs_ = 0; // a finished run's late call to Finish must not end the next one
    TableReaders* readers_ = nullptr;
    TableReaders::Registration reading_;
    bool stoppedForChange_ = false;
};

// The pieces joined into one buffer, each given back as soon as it is copied.
QByteArray JoinPieces(std::vector<std::string>&& pieces);
// Puts UTF-8 text on the clipboard without turning it into UTF-16 first.
void SetClipboardText(QByteArray text);
