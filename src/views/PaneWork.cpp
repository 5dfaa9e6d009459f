/*
 * Does the shared side work of a pane, all driven from the window's thread. Reading goes step by
 * step: the single-shot, zero-interval timer reader_ calls ReadStep once per event-loop turn until
 * read_ reports no more rows. Pictures come from picture_. Small ones run in place; others run on
 * pictures_, and their result comes back queued to PictureDone, where pictureTicket_ decides
 * whether it is shown. Rectangle selections run on rectangles_ and are matched against the atomic
 * rectangleTicket_, which newer requests, drops and the destructor bump. inStep_, running_ and
 * wanted_ together keep at most one picture in the making and remember one request that arrives
 * meanwhile.
 */
#include "PaneWork.h"

#include "HandlerEdge.h"

#include <QScopedValueRollback>
#include <QWidget>
#include <exception>
#include <memory>

namespace kiv {

PaneWork::PaneWork(QWidget& pane, std::function<Step(size_t)> read, std::function<Picture()> picture,
                   std::function<void(const RowSelection&)> selected)
    : QObject(&pane), pane_(pane), read_(std::move(read)), picture_(std::move(picture)),
      selected_(std::move(selected)) {
    // The single-shot timer with interval 0 makes each restart fire on the next turn of the event
    // loop, so other events are handled between read steps.
    reader_.setSingleShot(true);
    reader_.setInterval(0);
    HandlerEdge::Connect(&reader_, &QTimer::timeout, this, [this](auto&&...) { ReadStep(); });
}

PaneWork::~PaneWork() {
    // Bumping the ticket makes a rectangle job still queued return at once. The waits then let the
    // work already running finish before the pane's members go away.
    ++rectangleTicket_;
    rectangles_.WaitForDone();
    pictures_.WaitForDone();
}

void PaneWork::ReadAppended(bool& stale, QElapsedTimer& sinceProgress) {
    if (stale || !pane_.isVisible()) {
        stale = true;
        return;
    }
    // A read under way continues up to the table's current count anyway, so appended rows are
    // picked up without a second reader.
    if (Reading()) return;
    sinceProgress.start();
    Read();
}

void PaneWork::Read() {
    // While the timer is pending, a step is already scheduled; calling ReadStep now would only
    // read out of turn.
    if (!reader_.isActive()) ReadStep();
}

void PaneWork::StopReading() {
    reader_.stop();
}

void PaneWork::ReadStep() {
    QElapsedTimer spent;
    spent.start();
    Step step;
    {
        // A picture asked for by the step is made after it, so the pace measures the reading alone.
        const QScopedValueRollback reading(inStep_, true);
        // ReadPace supplies the step size from the pace measured so far, and Took feeds the
        // measured time of this step back into it.
        step = read_(pace_.Rows());
    }
    pace_.Took(step.rows, double(spent.nsecsElapsed()) / 1e6);
    // The timer is restarted only while rows are left; otherwise reading ends here.
    if (step.more) reader_.start();
    // A picture requested during the step was held back by inStep_ and starts now.
    Resume();
}

void PaneWork::RequestPicture() {
    wanted_ = true;
    if (!running_ && !inStep_ && pane_.isVisible()) StartPicture();
}

void PaneWork::Resume() {
    if (wanted_ && !running_ && !inStep_ && pane_.isVisible()) StartPicture();
}

void PaneWork::DropPicture() {
    ++pictureTicket_;
}

void PaneWork::StartPicture() {
    wanted_ = false;
    // made_ counts every picture started, whether it is made in place or on the thread.
    ++made_;
    Picture picture = picture_();
    if (picture.atOnce) {
        // A small picture is made and shown in place; running_ is never set for it.
        picture.make()();
        return;
    }
    running_ = true;
    pictures_.Post([this, make = std::move(picture.make), ticket = pictureTicket_] {
        std::function<void()> show;
        std::exception_ptr failure;
        try {
            show = make();
        } catch (...) {
            failure = std::current_exception();
        }
        // Delivered on the window's thread; dropped with the pane if it has gone.
        QMetaObject::invokeMethod(
            this,
            [this, ticket, show, failure] { HandlerEdge::Run([&] { PictureDone(ticket, show, failure); }); },
            Qt::QueuedConnection);
    });
}

void PaneWork::PictureDone(uint64_t ticket, const std::function<void()>& show, std::exception_ptr failure) {
    running_ = false;
    if (failure) {
        wanted_ = false;
        // wanted_ is cleared before rethrowing, so a failing picture is not retried in a loop; the
        // exception then reaches HandlerEdge.
        std::rethrow_exception(failure);
    }
    // A picture whose ticket is older than pictureTicket_ was dropped with DropPicture and is not
    // shown.
    if (ticket == pictureTicket_) show();
    // A request that arrived while this picture was being made is served now, as one picture.
    if (wanted_ && pane_.isVisible()) StartPicture();
}

void PaneWork::SelectRows(bool atOnce, std::function<RowSelection()> rows) {
    // The in-place path bumps the ticket as well, so any rectangle still pending on the thread is
    // dropped.
    const uint64_t ticket = ++rectangleTicket_;
    if (atOnce) {
        selecting_ = false;
        selected_(rows());
        return;
    }
    selecting_ = true;
    rectangles_.Post([this, rows = std::move(rows), ticket] {
        // The ticket is atomic because this comparison runs on the worker thread.
        if (ticket != rectangleTicket_) return; // a newer one is waiting behind
        std::shared_ptr<const RowSelection> found;
        std::exception_ptr failure;
        try {
            found = std::make_shared<const RowSelection>(rows());
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, ticket, found, failure] {
                HandlerEdge::Run([&] {
                    // The check is repeated on the window's thread, since a newer rectangle or a
                    // drop may have come while the result was queued.
                    if (ticket != rectangleTicket_) return;
                    selecting_ = false;
                    if (failure) std::rethrow_exception(failure);
                    selected_(*found);
                });
            },
            Qt::QueuedConnection);
    });
}

void PaneWork::DropRectangle() {
    ++rectangleTicket_;
    selecting_ = false;
}

} // namespace kiv
