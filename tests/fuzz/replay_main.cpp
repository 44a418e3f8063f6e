// Replays every file of a corpus folder through a fuzz target, for builds without libFuzzer.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    int count = 0;
    QDirIterator it(QString::fromLocal8Bit(argv[1]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) return 1;
        const QByteArray data = f.readAll();
        // The targets abort the process on a failed check, so a return from this call means the
        // input passed and its result needs no look.
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()),
                               size_t(data.size()));
        ++count;
    }
    std::printf("%d passed, 0 failed\n", count);
    // With no file replayed the run fails, so an empty or mistyped corpus folder can't pass for a
    // clean one.
    return count > 0 ? 0 : 1;
}
