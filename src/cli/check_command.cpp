#include "cli/args.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/prereqs/visible_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace kvn::cli {

void waitForCheck(Model& model) {
    // Two answers come back: the check's list, and whether others can change the kit.
    bool listed = false;
    bool kitLooked = false;
    const QMetaObject::Connection a =
        QObject::connect(&model, &Model::checkingChanged, &model, [&] {
            listed = listed || !model.checking();
            if (listed && kitLooked) QCoreApplication::quit();
        });
    const QMetaObject::Connection b =
        QObject::connect(&model, &Model::kitWarningChanged, &model, [&] {
            kitLooked = true;
            if (listed && kitLooked) QCoreApplication::quit();
        });
    model.refresh();
    QCoreApplication::exec();
    QObject::disconnect(a);
    QObject::disconnect(b);
}

int check(Model& model, const Args& args) {
    if (args.verbosity > 0) err(QStringLiteral("Kit: ") + Paths::kit());
    waitForCheck(model);

    // A check that gave no answer, or failed beside its list, is never a success: what is
    // present is not known, whatever the stand-in record says.
    const bool answered = model.checkMessage().isEmpty();
    const bool ok = model.prereqsOK() && answered;
    const int exitStatus = ok ? 0 : kExitUnavailable;
    if (args.json) {
        QJsonArray list;
        for (const Prereq& p : model.prereqs())
            list.append(QJsonObject{{"id", p.id},
                                    {"title", p.title},
                                    {"ok", p.ok},
                                    {"required", p.required},
                                    {"detail", p.detail},
                                    {"fix", p.fix}});
        const QString message = model.checkMessage();
        const QJsonObject doc{{"schema", kJsonSchema},
                              {"ok", ok},
                              {"kit", Paths::kit()},
                              {"cltInstalled", model.cltInstalled()},
                              {"message", message.isEmpty() ? QJsonValue() : QJsonValue(message)},
                              {"prereqs", list},
                              {"kitWarning", model.kitWarning()}};
        writeTo(STDOUT_FILENO,
                QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        return exitStatus;
    }
    if (!answered) err(visibleText(model.checkMessage(), LineFeeds::shown));
    // The kit's texts in their visible form: an escape sequence in them is shown, never
    // acted on by the terminal.
    for (const Prereq& p : model.prereqs()) {
        if (p.ok && args.verbosity < 0) continue;
        out((p.ok ? painted(STDOUT_FILENO, Paint::good, QStringLiteral("present"))
                  : painted(STDOUT_FILENO, p.required ? Paint::bad : Paint::warning,
                            QStringLiteral("missing"))) +
            QStringLiteral("  ") +
            (p.required ? QStringLiteral("required  ") : QStringLiteral("optional  ")) +
            visibleText(p.title, LineFeeds::shown) + QStringLiteral(": ") +
            visibleText(p.detail, LineFeeds::shown));
        // One line each, so that no text of the kit can pass for a line of this report.
        if (!p.ok && !p.fix.isEmpty())
            out(QStringLiteral("                   fix: ") + visibleText(p.fix, LineFeeds::shown));
    }
    if (!model.kitWarning().isEmpty()) out(visibleText(model.kitWarning(), LineFeeds::shown));
    if (ok)
        out(QStringLiteral("Every required prerequisite is present."));
    else if (!model.prereqsOK())
        out(painted(STDOUT_FILENO, Paint::bad,
                    QStringLiteral("A required prerequisite is missing: install it with the "
                                   "command shown, then run `korvane-setup check` again.")));
    else
        out(painted(STDOUT_FILENO, Paint::bad,
                    QStringLiteral("The prerequisites are not known: the kit's check did not "
                                   "succeed (see above). Mend the kit, then run "
                                   "`korvane-setup check` again.")));
    return exitStatus;
}

}  // namespace kvn::cli
