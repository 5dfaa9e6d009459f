/*
 * Copies a selection of cells to the clipboard, either at once on the UI thread or, for a big
 * selection on a data set that allows it, on a worker thread. Copy estimates the text size and
 * refuses the copy when twice that exceeds free memory. Above AskAboveBytes it asks the user, then
 * joins the pieces directly or starts the worker with a progress dialog that a timer updates. The
 * worker stores its text or its exception and posts Finish back to the UI thread. Cancel sets the
 * cancel flag, joins the worker and calls Finish itself, and runs_ makes a late posted call from
 * an earlier run do nothing.
 */
#include "ClipboardCopy.h"

#include "DataSet.h"
#include "HandlerEdge.h"
#include "LargeMemory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QWidget>

namespace {

QString Megabytes(uint64_t bytes) {
    // Bytes are divided by 2^20, with one decimal below 10 MB and none from there on: 5,242,880
    // bytes gives "5.0", 104,857,600 gives "100".
    return QString::number(double(bytes) / (1 << 20), 'f', bytes < (uint64_t(10) << 20) ? 1 : 0);
}

const QString OutOfMemoryText =
    QStringLiteral("Nicht genügend Arbeitsspeicher, um die Auswahl in die Zwischenablage zu kopieren.");

} // namespace

// The sizes are summed first so the buffer is allocated once. Each piece is copied in and then
// swapped with an empty string, which frees its memory at once, so the peak stays near the text
// plus the pieces not yet copied.
QByteArray JoinPieces(std::vector<std::string>&& pieces) {
    qsizetype size = 0;
    for (const std::string& piece : pieces)
        size += qsizetype(piece.size());
    QByteArray text(size, Qt::Uninitialized);
    char* at = text.data();
    for (std::string& piece : pieces) {
        at = std::copy(piece.begin(), piece.end(), at);
        std::string().swap(piece);
    }
    return text;
}

void SetClipboardText(QByteArray text) {
    // setMimeData hands ownership of the mime data to the clipboard.
    auto* data = new QMimeData;
    // Both share the one buffer; a paste reads the bytes as they are.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
    data->setData(QStringLiteral("text/plain"), text);
    QGuiApplication::clipboard()->setMimeData(data);
}

ClipboardCopy::ClipboardCopy(QWidget& owner) : QObject(&owner), owner_(owner) {
    // While a worker runs, the timer moves the dialog to the worker's progress every 100 ms.
    poll_.setInterval(100);
    HandlerEdge::Connect(&poll_, &QTimer::timeout, this, [this](auto&&...) { WatchProgress(); });
}

ClipboardCopy::~ClipboardCopy() {
    // A running worker is asked to stop before the destructor waits for it, since the worker's
    // lambda uses this.
    if (progress_) progress_->cancelRequested = true;
    if (worker_.joinable()) worker_.join();
}

bool ClipboardCopy::AskFor(uint64_t bytes) {
    if (Confirm) return Confirm(bytes);
    return QMessageBox::question(&owner_, QStringLiteral("Copy"),
                                 QStringLiteral("The selection makes about %1 MB of text. Copy it to the "
                                                "clipboard?")
                                     .arg(Megabytes(bytes))) == QMessageBox::Yes;
}

void ClipboardCopy::Refused(const QString& message) {
    if (Refuse)
        Refuse(message);
    else
        QMessageBox::warning(&owner_, QStringLiteral("Copy"), message);
}

void ClipboardCopy::Copy(DataSet& dataSet, std::vector<kiv::CellBlock> blocks, bool withTitles) {
    // A second copy while one runs, or an empty selection, is ignored.
    if (Running() || blocks.empty()) return;
    const uint64_t estimate = dataSet.SelectionTextEstimate(blocks);
    if (estimate > AskAboveBytes) {
        // The pieces and the joined text live side by side for a moment.
        const uint64_t available = AvailableMemory ? AvailableMemory() : kiv::AvailableMemoryBytes();
        // UINT64_MAX means the free memory is unknown, and the check is skipped. For example, an
        // estimate of 600 MB needs 1200 MB, so 1000 MB available refuses it.
        if (available != UINT64_MAX && estimate * 2 > available) {
            Refused(QStringLiteral("Die Auswahl ist zu groß für die Zwischenablage: etwa %1 MB Text, "
                                   "aber nur %2 MB Arbeitsspeicher frei.")
                        .arg(Megabytes(estimate), Megabytes(available)));
            return;
        }
        if (!AskFor(estimate)) return;
    }
    // Small copies, and big ones the data set cannot build aside, are built here on the UI thread.
    // Only out-of-memory is caught; any other exception passes on to the caller.
    if (estimate <= AskAboveBytes || !dataSet.BuildsTextAside()) {
        try {
            SetClipboardText(JoinPieces(dataSet.SelectionTextPieces(blocks, withTitles, nullptr)));
        } catch (const std::bad_alloc&) {
            Refused(OutOfMemoryText);
        }
        return;
    }

    // dataSet_ is a QPointer, so Finish only disconnects from a data set that still exists.
    dataSet_ = &dataSet;
    progress_ = std::make_unique<kiv::TextProgress>();
    text_.reset();
    failure_ = nullptr;
    // A reset of the data set cancels the copy, which joins the worker before the rows change.
    HandlerEdge::Connect(&dataSet, &QAbstractItemModel::modelAboutToBeReset, this,
                         [this](auto&&...) { Cancel(); });
    // Each run gets a new number, and the worker's posted call finishes only if no later run has
    // started since.
    const unsigned run = ++runs_;
    stoppedForChange_ = false;
    if (readers_)
        reading_ = readers_->Register([this] {
            stoppedForChange_ = true;
            Cancel();
        });
    // blocks is moved into the lambda, so the worker owns the selection it reads.
    worker_ = std::thread([this, run, &dataSet, blocks = std::move(blocks), withTitles] {
        try {
            auto text = std::make_unique<QByteArray>(
                JoinPieces(dataSet.SelectionTextPieces(blocks, withTitles, progress_.get())));
            // text_ is set only on success and failure_ only on an exception; Finish reads them
            // after the worker has been joined.
            text_ = std::move(text);
        } catch (...) {
            failure_ = std::current_exception();
        }
        // The queued connection makes Finish run on the UI thread, not on the worker.
        QMetaObject::invokeMethod(this, HandlerEdge::Guard([this, run] {
                                      if (run == runs_) Finish();
                                  }),
                                  Qt::QueuedConnection);
    });
    dialog_ = new QProgressDialog(QStringLiteral("Copying about %1 MB of text...").arg(Megabytes(estimate)),
                                  QStringLiteral("Cancel"), 0, 100, &owner_);
    dialog_->setObjectName(QStringLiteral("CopyProgress"));
    dialog_->setWindowTitle(QStringLiteral("Copy"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    // With auto close and auto reset off, reaching 100 neither hides nor resets the dialog before
    // Finish does.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    HandlerEdge::Connect(dialog_, &QProgressDialog::canceled, this, [this] { Cancel(); });
    // With a minimum duration of 0, this first value shows the dialog at once.
    dialog_->setValue(0);
    poll_.start();
}

void ClipboardCopy::WatchProgress() {
    if (!progress_ || !dialog_) return;
    // The max with 1 avoids dividing by zero before the row count is known: 250 of 1000 rows shows
    // 25.
    const size_t total = std::max<size_t>(progress_->rowsTotal, 1);
    dialog_->setValue(int(progress_->rowsDone * 100 / total));
}

void ClipboardCopy::Cancel() {
    // Nothing happens when no worker runs, as after a small copy done on the UI thread.
    if (!worker_.joinable()) return;
    progress_->cancelRequested = true;
    worker_.join();
    Finish();
}

void ClipboardCopy::Finish() {
    if (worker_.joinable()) worker_.join(); // done already: it posted this as its last step
    if (!progress_) return;                 // finished by Cancel before the posted call came
    poll_.stop();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    if (dataSet_) disconnect(dataSet_, nullptr, this, nullptr);
    reading_.Release();
    // The flag is read before progress_ is freed. A cancelled run drops its text and any failure.
    const bool cancelled = progress_->cancelRequested;
    progress_.reset();
    std::unique_ptr<QByteArray> text = std::move(text_);
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    if (cancelled) {
        if (std::exchange(stoppedForChange_, false)) emit note(QStringLiteral("Copy stopped: the report changed"));
        return;
    }
    // Only bad_alloc becomes a message; any other exception rethrown here leaves Finish.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            Refused(OutOfMemoryText);
            return;
        }
    }
    // A cancelled or failed run returns before this point, so the clipboard keeps what it had.
    if (text) SetClipboardText(std::move(*text));
}
