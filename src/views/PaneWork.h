#pragma once

#include "ReadPace.h"
#include "RowSelection.h"
#include "SerialWorker.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace kiv {

// What the panes beside the grid (the plot, the part view) do alike so that no step holds the
// window up on a large report:
// - the table's shown rows are read on the window's thread (the only one that changes the table,
//   so no other may read it) one step a turn of the event loop, each as many rows as ReadPace says
//   fit;
// - pictures are made one at a time on a thread of the pane's own, from what the pane copied out
//   of its state (never the table); what is asked for meanwhile is made next, once, and the
//   canvas shows the last finished picture; a small picture is made at once instead;
// - a dragged rectangle's rows are worked out on another thread, a newer rectangle or a reload
//   dropping an older one.
// Results come back on the window's thread, inside the application's exception edge.
class PaneWork : public QObject {
  public:
    // Reads up to `rows` more shown rows; says how many it read and whether rows are left.
    struct Step {
        size_t rows = 0;
        bool more = false;
    };
    // Made on the window's thread: `make` runs on the pane's thread (or at once when `atOnce`)
    // and returns what then runs on the window's thread to show its result.
    struct Picture {
        std::function<std::function<void()>()> make;
        bool atOnce = false;
    };

    PaneWork(QWidget& pane, std::function<Step(size_t rows)> read, std::function<Picture()> picture,
             std::function<void(const RowSelection&)> selected);
    // Drops what is still being worked out and waits for it.
    ~PaneWork() override;

    // Reads a step now, and the rest a step a turn of the event loop.
    void Read();
    // Rows were appended behind those read: reads them unless a read is under way (it reads up to
    // the table's count anyway). A hidden or stale pane reads nothing now: `stale` is set, and the
    // pane reads anew when it shows. `sinceProgress` starts over with the reading.
    void ReadAppended(bool& stale, QElapsedTimer& sinceProgress);
    void StopReading();
    bool Reading() const { return reader_.isActive(); }

    // A picture is made as soon as none is being made, while the pane is visible.
    void RequestPicture();
    // Makes a picture asked for while the pane was hidden.
    void Resume();
    // The picture being made is of rows gone: it is not shown.
    void DropPicture();
    // Returns once no picture is being made (its result still comes back later).
    void WaitForPicture() { pictures_.WaitForDone(); }
    bool PictureWanted() const { return running_ || wanted_; }
    // Pictures asked for so far, made at once or on the pane's thread.
    size_t PicturesMade() const { return made_; }

    // Works out a rectangle's rows at once or on a thread, then hands them to `selected`.
    void SelectRows(bool atOnce, std::function<RowSelection()> rows);
    void DropRectangle();
    bool Selecting() const { return selecting_; }

    bool Settled() const { return !Reading() && !PictureWanted() && !selecting_; }

  private:
    void ReadStep();
    void StartPicture();
    void PictureDone(uint64_t ticket, const std::function<void()>& show, std::exception_ptr failure);

    QWidget& pane_;
    std::function<Step(size_t)> read_;
    std::function<Picture()> picture_;
    std::function<void(const RowSelection&)> selected_;
    ReadPace pace_;
    QTimer reader_;
    bool inStep_ = false;
    bool running_ = false;
    bool wanted_ = false;
    uint64_t pictureTicket_ = 0;
    size_t made_ = 0;
    std::atomic<uint64_t> rectangleTicket_{0};
    bool selecting_ = false;
    // Last, so that they end (running what is posted) before anything their work uses goes.
    SerialWorker pictures_;
    SerialWorker rectangles_;
};

} // namespace kiv
