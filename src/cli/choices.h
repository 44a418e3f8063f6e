#pragma once

#include "core/model/choices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kvn {
class Model;
}

// The persisted choices (core/model/choices.h) as the command line gives them: how given
// values become what the pages would store, and the pages' rules in a terminal's words.
namespace kvn::cli {

// A path as the window's open panel hands it over: absolute, without "." or "..". A leading
// tilde is the home folder, for a shell that left it unexpanded (as in --nsp=~/x).
QString absolutePath(const QString& path);

QString resolutionLabel(const QString& value);

// What is wrong with the choices a build would use (those saved, with the given ones in their
// place), every problem at once, each naming its option and path: the same rules as the
// pages' checks (checkChoice), in a terminal's words. Empty when a build may go ahead.
QStringList inputProblems(const Model& model,
                          const QList<std::pair<const Choice*, QString>>& given);

// The warning about a build folder with spaces, naming --out and the path; empty without.
QString outSpacesWarning(const QString& out);

// The choices given on the command line, applied to the model together and saved in one
// write, which goes on beside what follows until settle(); the earlier values are kept so that
// a refused build can put them back.
class GivenChoices {
public:
    GivenChoices(Model& model, const QList<std::pair<const Choice*, QString>>& values);
    ~GivenChoices();
    GivenChoices(const GivenChoices&) = delete;
    GivenChoices& operator=(const GivenChoices&) = delete;
    // Waits (bounded) for the write: then the model's unsavedChoices() tells its outcome.
    // True the first time, when the caller is to say that outcome.
    bool settle();
    void restore();

private:
    static constexpr int kSaveWaitMs = 10000;
    struct Before {
        const Choice* choice;
        QString value;
        bool wasSaved;
    };
    Model& m_model;
    QList<Before> m_before;
    bool m_settled = false;
};

}  // namespace kvn::cli
