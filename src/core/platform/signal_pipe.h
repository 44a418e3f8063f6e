#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace kvn {

// Turns the given signals into `received` on the main thread through a self-pipe: the
// handler only writes the signal's number, all the work happens in the event loop. One at a
// time in a process (each front end makes one); the previous dispositions come back when it
// goes away.
class SignalPipe : public QObject {
    Q_OBJECT
public:
    // A signal already ignored when the pipe is made stays ignored, as a shell asks of a
    // program it starts under nohup (SIGHUP) or as a background job without job control
    // (SIGINT).
    explicit SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalPipe() override;

    // Whether a signal is turned into `received` (false for one left ignored).
    bool watches(int signalNumber) const { return m_signals.contains(signalNumber); }
    // Takes a watched signal's default action now (for SIGTSTP: this process stops), then
    // watches it again. For a stop signal, this returns once the process is continued.
    void takeDefaultAction(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signals;
};

}  // namespace kvn
