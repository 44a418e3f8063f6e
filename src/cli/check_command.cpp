#include "cli/commands.h"

#include "cli/output.h"
#include "core/model/model.h"
#include "core/prereqs/visible_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace kvn::cli {

int check(Model& model, bool json) {
    // Two answers come back: the check's list, and whether others can change the kit.
    bool listed = false;
    bool kitLooked = false;
    QObject::connect(&model, &Model::checkingChanged, &model, [&] {
        listed = listed || !model.checking();
        if (listed && kitLooked) QCoreApplication::quit();
    });
    QObject::connect(&model, &Model::kitWarningChanged, &model, [&] {
        kitLooked = true;
        if (listed && kitLooked) QCoreApplication::quit();
    });
    model.refresh();
    QCoreApplication::exec();

    const bool ok = model.prereqsOK();
    if (json) {
        QJsonArray list;
        for (const Prereq& p : model.prereqs())
            list.append(QJsonObject{{"id", p.id},
                                    {"title", p.title},
                                    {"ok", p.ok},
                                    {"required", p.required},
                                    {"detail", p.detail},
                                    {"fix", p.fix}});
        const QString message = model.checkMessage();
        const QJsonObject doc{{"ok", ok},
                              {"cltInstalled", model.cltInstalled()},
                              {"message", message.isEmpty() ? QJsonValue() : QJsonValue(message)},
                              {"prereqs", list},
                              {"kitWarning", model.kitWarning()}};
        writeTo(STDOUT_FILENO,
                QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        return ok ? 0 : 1;
    }
    if (!model.checkMessage().isEmpty()) err(model.checkMessage());
    // The kit's texts in their visible form: an escape sequence in them is shown, never
    // acted on by the terminal.
    for (const Prereq& p : model.prereqs()) {
        out((p.ok ? QStringLiteral("present  ") : QStringLiteral("missing  ")) +
            (p.required ? QStringLiteral("required  ") : QStringLiteral("optional  ")) +
            visibleText(p.title, LineFeeds::shown) + QStringLiteral(": ") +
            visibleText(p.detail, LineFeeds::shown));
        // One line each, so that no text of the kit can pass for a line of this report.
        if (!p.ok && !p.fix.isEmpty())
            out(QStringLiteral("                   fix: ") + visibleText(p.fix, LineFeeds::shown));
    }
    if (!model.kitWarning().isEmpty()) out(visibleText(model.kitWarning(), LineFeeds::shown));
    out(ok ? QStringLiteral("Every required prerequisite is present.")
           : QStringLiteral("A required prerequisite is missing: install it with the command "
                            "shown, then check again."));
    return ok ? 0 : 1;
}

}  // namespace kvn::cli
