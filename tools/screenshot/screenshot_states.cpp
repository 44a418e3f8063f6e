#include "screenshot_states.h"

#include "model/model.h"

#include <QStringList>

namespace kvn::screenshot {

namespace {

bool parseState(Model& model, const QString& value, QString* error) {
    if (value == QLatin1String("idle")) model.setState(BuildState::idle());
    else if (value == QLatin1String("running")) model.setState(BuildState::running());
    else if (value == QLatin1String("cancelling")) model.setState(BuildState::cancelling());
    else if (value == QLatin1String("finished")) model.setState(BuildState::finished());
    else if (value.startsWith(QLatin1String("failed:"))) {
        bool ok = false;
        const int status = value.mid(7).toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("bad exit status in %1").arg(value);
            return false;
        }
        model.setState(BuildState::failed(status));
    } else {
        *error = QStringLiteral("unknown state %1 (idle, running, cancelling, finished, failed:N)")
                     .arg(value);
        return false;
    }
    return true;
}

bool parsePrereqs(Model& model, const QString& value, QString* error) {
    // "ok": everything present; "missing": one required item missing.
    QList<Prereq> list{
        {QStringLiteral("python"), QStringLiteral("Python 3.11+"), true, true,
         QStringLiteral("/usr/bin/python3 (3.12.3)"), QString()},
        {QStringLiteral("cmake"), QStringLiteral("CMake"), true, true,
         QStringLiteral("/usr/bin/cmake (3.28.3)"), QStringLiteral("brew install cmake")},
        {QStringLiteral("dotnet"), QStringLiteral(".NET 10 SDK"), value != QLatin1String("missing"),
         true, QStringLiteral("not found on PATH"), QStringLiteral("brew install dotnet-sdk")},
    };
    if (value != QLatin1String("ok") && value != QLatin1String("missing")) {
        *error = QStringLiteral("--prereqs takes ok or missing");
        return false;
    }
    model.setPrereqs(list);
    return true;
}

}  // namespace

const QList<StateOption>& stateOptions() {
    static const QList<StateOption> options{
        {QStringLiteral("accepted"), {}, QStringLiteral("tick the Welcome page's acknowledgement"),
         [](Model& m, const QString&, QString*) {
             m.setAccepted(true);
             return true;
         }},
        {QStringLiteral("state"), QStringLiteral("STATE"),
         QStringLiteral("build state: idle, running, cancelling, finished or failed:N"), parseState},
        {QStringLiteral("stage"), QStringLiteral("N:NAME"),
         QStringLiteral("the current stage, e.g. 4:compile"),
         [](Model& m, const QString& v, QString* error) {
             const int colon = v.indexOf(QLatin1Char(':'));
             bool ok = false;
             const qint64 n = v.left(colon).toLongLong(&ok);
             if (colon < 0 || !ok) {
                 *error = QStringLiteral("--stage takes N:NAME");
                 return false;
             }
             m.setStageIndex(n);
             m.setStageName(v.mid(colon + 1));
             return true;
         }},
        {QStringLiteral("prereqs"), QStringLiteral("ok|missing"),
         QStringLiteral("a finished prerequisite check"), parsePrereqs},
        {QStringLiteral("nsp"), QStringLiteral("PATH"), QStringLiteral("the game dump"),
         [](Model& m, const QString& v, QString*) {
             m.setNsp(v);
             return true;
         }},
        {QStringLiteral("keys"), QStringLiteral("PATH"), QStringLiteral("the console keys"),
         [](Model& m, const QString& v, QString*) {
             m.setKeys(v);
             return true;
         }},
        {QStringLiteral("build-folder"), QStringLiteral("PATH"), QStringLiteral("the build folder"),
         [](Model& m, const QString& v, QString*) {
             m.setOut(v);
             return true;
         }},
        {QStringLiteral("moved-app"), QStringLiteral("PATH"), QStringLiteral("the moved app"),
         [](Model& m, const QString& v, QString*) {
             m.setMovedApp(v);
             return true;
         }},
    };
    return options;
}

}  // namespace kvn::screenshot
