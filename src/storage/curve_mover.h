// Moving the older layout's curve tables of a folder's local test databases into the shared curve
// table, in the background: a few hundred tables per transaction, on a worker thread, so the
// console is used meanwhile (every read finds a curve in either place). Made once: a move cut short
// (the program ended, killed, the file locked) leaves every table whole where it was, and the next
// start goes on from there.
#pragma once

#include "storage/store_worker.h"

#include <QObject>
#include <QString>

namespace varnot {

class CurveMover : public QObject {
    Q_OBJECT
  public:
    explicit CurveMover(QObject* parent = nullptr);

    // Moves the tables of the three kinds' files in `folder`; one move at a time.
    void start(const QString& folder, int tablesPerStep = 200);
    bool moving() const { return moving_; }

  signals:
    // Tables moved so far out of those there were when the move began (total > 0).
    void progress(qint64 moved, qint64 total);
    // The move is over: everything moved (error empty), or stopped by `error`.
    void finished(const QString& error);

  private:
    void step();
    void finish(const QString& error);

    StoreWorker worker_;
    QStringList files_;
    int perStep_ = 200;
    qint64 moved_ = 0, total_ = 0;
    bool moving_ = false;
};

}  // namespace varnot
