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
    explicit SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalPipe() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signals;
};

}  // namespace kvn
