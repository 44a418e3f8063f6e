#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kvn {
class Model;
}

// The persisted choices as the command line names them, and how given values become what
// the pages would store.
namespace kvn::cli {

// The Options page's resolutions: the value stored, and the words accepted for it.
struct Resolution {
    QString value;
    QStringList names;
};
const QList<Resolution>& resolutions();

// A path as the window's open panel hands it over: absolute, without "." or "..". A leading
// tilde is the home folder, for a shell that left it unexpanded (as in --nsp=~/x).
QString absolutePath(const QString& path);

// One persisted choice: its option, how a value is turned into what the page would store,
// and the model's accessors.
struct Choice {
    const char* option;
    const char* key;  // the user-defaults key, used for --json
    QString (Model::*get)() const;
    void (Model::*set)(const QString&);
    bool isPath;
};
const QList<Choice>& choices();

std::optional<QString> storedResolution(const QString& given);
QString resolutionLabel(const QString& value);

// What is wrong with the choices a build would use (those saved, with the given ones in their
// place), every problem at once, each naming its option and path: the same rules as the
// pages' checks, in a terminal's words. Empty when a build may go ahead.
QStringList inputProblems(const Model& model,
                          const QList<std::pair<const Choice*, QString>>& given);

// The choices given on the command line, applied to the model (and so saved) together; the
// earlier values are kept so that a refused build can put them back.
class GivenChoices {
public:
    GivenChoices(Model& model, const QList<std::pair<const Choice*, QString>>& values);
    void restore();

private:
    struct Before {
        const Choice* choice;
        QString value;
        bool wasSaved;
    };
    Model& m_model;
    QList<Before> m_before;
};

}  // namespace kvn::cli
