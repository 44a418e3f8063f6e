#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace kvn {

// The six wizard pages, in order; the raw value is the page number from 0.
enum class Step { welcome = 0, prereqs = 1, files = 2, options = 3, build = 4, done = 5 };

inline constexpr std::array<Step, 6> allSteps{Step::welcome, Step::prereqs, Step::files,
                                              Step::options, Step::build,   Step::done};

inline int rawValue(Step s) { return static_cast<int>(s); }
QString stepTitle(Step s);
std::optional<Step> stepFromRaw(qint64 raw);

// State of the build run. `failed` carries the tool's exit status (-1: it could not start).
struct BuildState {
    enum class Kind { idle, running, cancelling, finished, failed };
    Kind kind = Kind::idle;
    qint32 status = 0;  // meaningful for `failed` only

    static BuildState idle() { return {Kind::idle, 0}; }
    static BuildState running() { return {Kind::running, 0}; }
    static BuildState cancelling() { return {Kind::cancelling, 0}; }
    static BuildState finished() { return {Kind::finished, 0}; }
    static BuildState failed(qint32 status) { return {Kind::failed, status}; }

    bool is(Kind k) const { return kind == k; }
    friend bool operator==(const BuildState& a, const BuildState& b) {
        return a.kind == b.kind && (a.kind != Kind::failed || a.status == b.status);
    }
};

// One prerequisite as the kit's check reports it.
struct Prereq {
    QString id;
    QString title;
    bool ok = false;
    bool required = false;
    QString detail;
    QString fix;

    friend bool operator==(const Prereq&, const Prereq&) = default;
};

}  // namespace kvn

Q_DECLARE_METATYPE(kvn::Step)
Q_DECLARE_METATYPE(kvn::BuildState)
Q_DECLARE_METATYPE(kvn::Prereq)
