#pragma once

// A private world for one build test: a temporary home (build log, user defaults), a kit
// whose build tool is one of the fixture tools, and a platform table whose interpreter is
// the system Python 3 or a fixture interpreter.

#include "core/model/model.h"
#include "core/platform/platform_table.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace kvn::test {

// The system interpreter first: a version manager's shim would change the environment.
inline QString python3() {
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/python3") : found;
}

inline PlatformTable tableWithInterpreter(const QString& interpreter) {
    PlatformTable t = linuxPlatformTable();
    t.pythonCandidates = {interpreter};
    t.systemPython = interpreter;
    return t;
}

struct BuildRig {
    TempHome home;
    ScopedPlatform platform;
    QTemporaryDir kitDir;
    ScopedEnv kitEnv;
    std::unique_ptr<Model> model;

    explicit BuildRig(const QString& tool, const QString& interpreter = python3())
        : platform(tableWithInterpreter(interpreter)),
          kitEnv("KVN_SETUP_KIT", QFile::encodeName(kitDir.path())) {
        useTool(tool);
        model = std::make_unique<Model>();
        model->setOut(home.path() + QStringLiteral("/out"));
        // What a real tool leaves behind: the fixtures only talk, and a run that ends well
        // finds its app in place. A test of a missing app removes it.
        home.folder(QStringLiteral("out/Korvane.app"));
    }
    QString appPath() const { return home.path() + QStringLiteral("/out/Korvane.app"); }

    ~BuildRig() {
        // A failed test may leave its tool running: stop it so the next test starts clean.
        if (model && model->runInProgress() && currentBuildPID() > 0) {
            ::kill(-currentBuildPID(), SIGKILL);
            (void)QTest::qWaitFor([this] { return !model->runInProgress(); }, 10000);
        }
        model.reset();
        setCurrentBuildPID(0);
    }

    // Replaces the kit's build tool (for a resume with a different behaviour).
    void useTool(const QString& tool) const {
        const QString target = kitDir.path() + QStringLiteral("/tools/kvn_setup_cmd.py");
        QDir().mkpath(kitDir.path() + QStringLiteral("/tools"));
        QFile::remove(target);
        QVERIFY(QFile::copy(fixture(tool), target));
    }

    QString logPath() const { return home.path() + QStringLiteral("/Korvane/setup-build.log"); }
    QByteArray logFile() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The log file without its header line(s): what the tool wrote.
    QByteArray toolBytes() const {
        QByteArray bytes = logFile();
        const qsizetype end = bytes.indexOf(" ===\n");
        return end < 0 ? QByteArray() : bytes.mid(end + 5);
    }
    bool logContains(const QString& text) const { return model->log().contains(text); }
    bool waitForLine(const QString& text, int ms = 10000) const {
        return QTest::qWaitFor([&] { return logContains(text); }, ms);
    }
    bool waitForEnd(int ms = 10000) const {
        return QTest::qWaitFor([&] { return !model->runInProgress(); }, ms);
    }
};

}  // namespace kvn::test
