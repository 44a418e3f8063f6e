#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kvn {

class Model;

// The persisted choices, one row each: what both front ends, the user defaults and the shell
// completions know about them comes from here (or is checked against it by a test).
enum class ChoiceId { nsp, keys, titleKeys, fonts, out, renderRes };

// What a choice holds. The kind decides its rule (checkChoice in validation.h), how the
// command line reads a value, and what a shell offers for it.
enum class ChoiceKind {
    requiredFile,    // a file that must be chosen and be there (of `suffix` when one is named)
    optionalFile,    // a file, or nothing
    optionalFolder,  // a folder, or nothing
    buildFolder,     // the folder the build writes into: chosen, and apart from the kit
    resolution,      // one of resolutions()
};

struct Choice {
    ChoiceId id;
    const char* option;  // the command line's option, without "--"
    const char* key;     // the user-defaults key (and status --json's)
    ChoiceKind kind;
    const char* suffix;     // the one extension a requiredFile may have; null for any
    const char* valueName;  // what the help calls its value: FILE, DIR, RES
    QString (Model::*get)() const;
    void (Model::*set)(const QString&);
    void (Model::*notify)();
    QString (*defaultValue)();  // the value before one is saved; null for empty
    // The command line's help: the first line beside the option, then the lines under it.
    QStringList help;
    // The extension the open panel offers first (any file may still be chosen); null: none.
    const char* fileType = nullptr;

    bool isPath() const { return kind != ChoiceKind::resolution; }
    bool isFolder() const {
        return kind == ChoiceKind::optionalFolder || kind == ChoiceKind::buildFolder;
    }
    bool isOptional() const {
        return kind == ChoiceKind::optionalFile || kind == ChoiceKind::optionalFolder;
    }
};

// The six, in the order of the pages and the help.
const QList<Choice>& choices();
const Choice& choice(ChoiceId id);
// The choice saved under `key`, or null.
const Choice* choiceWithKey(QLatin1String key);

// The render resolutions: the value stored, and the words the command line accepts for it
// (the first is the one it names).
struct Resolution {
    QString value;
    QStringList names;
};
const QList<Resolution>& resolutions();
// The stored value for a resolution as typed (any case, blanks around), if it names one.
std::optional<QString> storedResolution(const QString& given);

}  // namespace kvn
