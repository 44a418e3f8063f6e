#include "core/model/model.h"

#include "core/model/model_comforts.h"
#include "core/model/model_run_claim.h"
#include "core/model/path_text.h"
#include "core/model/paths.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "core/platform/private_files.h"
#include "core/runner/stages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>

namespace kvn {

namespace {
const QString kOrganisation = QStringLiteral("Korvane");
const QString kApplication = QStringLiteral("Korvane Setup");
// How long an assignment waits for an earlier write of given choices to end.
constexpr int kChoicesSaveWaitMs = 10000;

// A decimal whole number: an optional sign, then ASCII digits only, fitting 64 bits.
std::optional<qint64> parseWholeNumber(const QString& text) {
    // Anchored at both ends of the text: "$" alone would also match before a final LF.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!re.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}
}  // namespace

Model::Model(Desktop* desktop, QObject* parent) : QObject(parent), m_desktop(desktop) {
    // Initial values are set directly: nobody is notified and nothing is written back.
    const std::unique_ptr<QSettings> saved = openUserDefaults();
    for (const Choice& c : choices()) {
        const QString key = QLatin1String(c.key);
        if (saved && (saved->contains(key) || !c.defaultValue))
            choiceField(c.id) = saved->value(key).toString();
        else
            choiceField(c.id) = c.defaultValue ? c.defaultValue() : QString();
    }
    connect(&m_runner, &BuildRunner::outputLines, this, &Model::appendOutputLines);
    connect(&m_runner, &BuildRunner::strayLines, this, &Model::appendStray);
    connect(&m_runner, &BuildRunner::outputPartial, this, &Model::appendPartial);
    connect(&m_runner, &BuildRunner::escalated, this, &Model::escalated);
    connect(&m_runner, &BuildRunner::ended, this, &Model::finished);
    // Said once, in the log where it happened (and so in the terminal) and on the Build page
    // until the next run; the build itself goes on.
    connect(&m_runner, &BuildRunner::logFailed, this, [this](const QString& reason) {
        // The log keeps its lines in English, whatever the window's language.
        assign(m_logFileWarning,
               QCoreApplication::translate("kvn::Model", "The log file could not be written: %1.")
                   .arg(reason),
               &Model::logFileWarningChanged);
        append(QStringLiteral("The log file could not be written: ") + reason +
               QStringLiteral("."));
    });
    connect(&m_prereqCheck, &PrereqCheck::published, this,
            [this](bool clt, const QList<Prereq>& list, const QString& message) {
                setCheckMessage(message);
                setCltInstalled(clt);
                setPrereqs(list);
                setChecking(false);
            });
    m_comforts = std::make_unique<ComfortsState>(this);
    m_claim = std::make_unique<ClaimState>();
    connect(&m_claim->poll, &QTimer::timeout, this, &Model::checkOtherBuild);
    // A build held elsewhere (another front end's, or one still stopping after its front
    // end has gone) shows before anyone presses Start build.
    QMetaObject::invokeMethod(this, &Model::checkOtherBuild, Qt::QueuedConnection);
    // Queued: a test replaces the free-space source right after construction.
    QMetaObject::invokeMethod(this, &Model::checkOutSpace, Qt::QueuedConnection);

    const QString page = qEnvironmentVariable("KVN_SETUP_PAGE");
    if (!page.isEmpty()) {
        if (const auto n = parseWholeNumber(page)) {
            if (const auto s = stepFromRaw(*n)) {
                setStep(*s);
                setAccepted(*n > 0);
            }
        }
    }

    if (qEnvironmentVariable("KVN_SETUP_AUTOSTART") == QLatin1String("1"))
        QMetaObject::invokeMethod(this, &Model::startBuild, Qt::QueuedConnection);
}

Model::~Model() = default;

// Every published assignment notifies, also when the value is unchanged.
template <class T>
void Model::assign(T& field, const T& value, void (Model::*notify)()) {
    field = value;
    emit(this->*notify)();
    emit changed();
}

namespace {

// Where the user defaults are, read on the main thread (the environment is not for other
// threads to read): the file of the app's own, or empty for the platform's own store.
QString userDefaultsPlace() {
    return platform().userDefaultsFile ? Paths::userDefaultsFile() : QString();
}

// Writes `values` (key, value) to the user defaults at `place` in one sync. True only when
// the write took: an empty file after a "successful" write is a full disk that Qt did not
// report. Blocks on the disk; any thread.
bool writeUserDefaults(const QString& place, const QList<std::pair<QString, QString>>& values) {
    std::unique_ptr<QSettings> settings;
    if (place.isEmpty())
        settings = std::make_unique<QSettings>(kOrganisation, kApplication);
    else if (privateFiles::isRegularOrMissing(place))
        settings = std::make_unique<QSettings>(place, QSettings::IniFormat);
    // A handle of its own for each write: QSettings keeps the first error it ever met, so a
    // long-lived one could not tell a later write that succeeds.
    if (!settings) return false;
    if (!place.isEmpty()) privateFiles::prepareFile(place, privateFiles::Folder::isMade);
    for (const auto& [key, value] : values) settings->setValue(key, value);
    settings->sync();
    return settings->status() == QSettings::NoError && QFileInfo(settings->fileName()).size() > 0;
}

}  // namespace

// The choices not saved before, as (key, value): they go along with the next write, so that
// one write that succeeds saves them all.
QList<std::pair<QString, QString>> Model::unsavedChoiceValues() {
    QList<std::pair<QString, QString>> values;
    for (const QString& unsaved : std::as_const(m_unsavedChoices))
        if (const Choice* earlier = choiceWithKey(QLatin1String(unsaved.toLatin1())))
            values.append({unsaved, choiceField(earlier->id)});
    return values;
}

// A persisted choice is also written to the user defaults at every assignment. Empty text is
// stored as empty text, never removed; synced at once so that a crash or a kill loses no
// choice, and checked, so that a choice that could not be saved is never taken for saved.
void Model::assignChoice(ChoiceId id, const QString& value) {
    // A write of given choices still on its way comes first: this one must land after it.
    settleChoicesSave(kChoicesSaveWaitMs);
    const Choice& c = choice(id);
    const QLatin1String key(c.key);
    choiceField(id) = value;
    emit(this->*c.notify)();
    QList<std::pair<QString, QString>> values = unsavedChoiceValues();
    values.append({key, value});
    if (writeUserDefaults(userDefaultsPlace(), values))
        m_unsavedChoices.clear();  // the write carries every earlier choice too
    else
        m_unsavedChoices.insert(key);
    emit changed();
}

void Model::setChoices(const QList<std::pair<ChoiceId, QString>>& given) {
    settleChoicesSave(kChoicesSaveWaitMs);
    QList<std::pair<QString, QString>> values = unsavedChoiceValues();
    for (const auto& [id, value] : given) {
        const Choice& c = choice(id);
        choiceField(id) = value;
        emit(this->*c.notify)();
        if (id == ChoiceId::out) checkOutSpace();
        values.append({QLatin1String(c.key), value});
        m_choicesSaveKeys.append(QLatin1String(c.key));
    }
    if (!given.isEmpty())
        m_choicesSave = Pool::runForResult(
            [place = userDefaultsPlace(), values] { return writeUserDefaults(place, values); });
    emit changed();
}

void Model::settleChoicesSave(int timeoutMs) {
    if (!m_choicesSave.valid()) return;
    const bool ended =
        m_choicesSave.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    const bool saved = ended && m_choicesSave.get();
    m_choicesSave = {};
    if (saved) {
        m_unsavedChoices.clear();
    } else {
        for (const QString& key : std::as_const(m_choicesSaveKeys)) m_unsavedChoices.insert(key);
    }
    m_choicesSaveKeys.clear();
    emit changed();
}

QString& Model::choiceField(ChoiceId id) {
    switch (id) {
    case ChoiceId::nsp: return m_nsp;
    case ChoiceId::keys: return m_keys;
    case ChoiceId::titleKeys: return m_titleKeys;
    case ChoiceId::fonts: return m_fonts;
    case ChoiceId::out: return m_out;
    case ChoiceId::renderRes: return m_renderRes;
    }
    Q_UNREACHABLE();
    return m_nsp;
}

std::unique_ptr<QSettings> Model::openUserDefaults() {
    if (!platform().userDefaultsFile)
        return std::make_unique<QSettings>(kOrganisation, kApplication);
    // At the path the base-directory rules give, whatever Qt would make of the environment.
    // Checked before any read as well: a FIFO there would block the read for good.
    const QString file = Paths::userDefaultsFile();
    if (!privateFiles::isRegularOrMissing(file)) return nullptr;
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QString Model::unsavedChoicesText() const {
    if (m_unsavedChoices.isEmpty()) return {};
    const bool ownFile = platform().userDefaultsFile;
    const QString file =
        ownFile ? Paths::userDefaultsFile() : QSettings(kOrganisation, kApplication).fileName();
    if (ownFile && !privateFiles::isRegularOrMissing(file))
        return QCoreApplication::translate(
                   "kvn::Model",
                   "Your choice could not be saved in %1, so it holds only until Korvane "
                   "Setup quits: that is not a regular file (or a link to one), and Korvane "
                   "Setup writes only to a regular file there.")
            .arg(file);
    return QCoreApplication::translate(
               "kvn::Model",
               "Your choice could not be saved in %1, so it holds only until Korvane Setup "
               "quits. Check that the file and its folder can be written and that the disk "
               "has room.")
        .arg(file);
}

void Model::setStep(Step s) { assign(m_step, s, &Model::stepChanged); }
void Model::setAccepted(bool v) { assign(m_accepted, v, &Model::acceptedChanged); }
void Model::setPrereqs(const QList<Prereq>& v) { assign(m_prereqs, v, &Model::prereqsChanged); }
void Model::setChecking(bool v) { assign(m_checking, v, &Model::checkingChanged); }
void Model::setCltInstalled(bool v) { assign(m_cltInstalled, v, &Model::cltInstalledChanged); }
void Model::setCheckMessage(const QString& v) {
    assign(m_checkMessage, v, &Model::checkMessageChanged);
}
void Model::setKitWarning(const QString& v) { assign(m_kitWarning, v, &Model::kitWarningChanged); }
void Model::setNsp(const QString& v) { assignChoice(ChoiceId::nsp, v); }
void Model::setKeys(const QString& v) { assignChoice(ChoiceId::keys, v); }
void Model::setTitleKeys(const QString& v) { assignChoice(ChoiceId::titleKeys, v); }
void Model::setFonts(const QString& v) { assignChoice(ChoiceId::fonts, v); }
void Model::setOut(const QString& v) {
    assignChoice(ChoiceId::out, v);
    checkOutSpace();
}
void Model::setRenderRes(const QString& v) { assignChoice(ChoiceId::renderRes, v); }
void Model::setState(const BuildState& s) { assign(m_state, s, &Model::stateChanged); }
void Model::setStageIndex(qint64 v) { assign(m_stageIndex, v, &Model::stageIndexChanged); }
void Model::setStageName(const QString& v) { assign(m_stageName, v, &Model::stageNameChanged); }
void Model::setStagesDone(const QSet<QString>& v) {
    assign(m_stagesDone, v, &Model::stagesDoneChanged);
}
void Model::setMovedApp(const std::optional<QString>& v) {
    assign(m_movedApp, v, &Model::movedAppChanged);
}

void Model::setBuildTimeText(const QString& v) {
    assign(m_buildTimeText, v, &Model::buildTimeTextChanged);
}
void Model::setStallText(const QString& v) { assign(m_stallText, v, &Model::stallTextChanged); }
void Model::setLowSpaceText(const QString& v) {
    assign(m_lowSpaceText, v, &Model::lowSpaceTextChanged);
}
void Model::setOutSpaceWarning(const QString& v) {
    assign(m_outSpaceWarning, v, &Model::outSpaceWarningChanged);
}
void Model::setOtherBuild(const QString& text, bool stoppable) {
    m_canStopOtherBuild = stoppable;
    assign(m_otherBuildText, text, &Model::otherBuildTextChanged);
}

QString Model::appPath() const { return appPathIn(m_out); }

void Model::appendOutput(const QString& line) { appendOutputLines({line}); }

void Model::appendOutputLines(const QStringList& lines) {
    comfortsOutput(lines);
    // Stage tracking sees a marker before it is shown, and after the lines before it.
    qsizetype from = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<StageMarker> marker = parseStageMarker(lines[i]);
        if (!marker) continue;
        addLogLines(lines, from, i, false);
        from = i;
        moveStage(*marker);
    }
    addLogLines(lines, from, lines.size(), false);
}

void Model::append(const QString& line) { addLogLines({line}, 0, 1, false); }

void Model::appendStray(const QStringList& lines) { addLogLines(lines, 0, lines.size(), true); }

void Model::appendPartial(const QString& partial) {
    comfortsPartial(partial);
    if (partial == m_logPartial) return;
    m_logPartial = partial;
    emit logPartialChanged();
}

void Model::addLogLines(const QStringList& lines, qsizetype from, qsizetype to, bool stray) {
    if (from >= to) return;
    for (qsizetype i = from; i < to; ++i) m_log.append(lines[i]);
    m_logStray.insert(m_logStray.size(), to - from, stray);
    emit logAppended(int(to - from));
    // What appending them one by one would leave: the log grows to 4000 lines, and the next
    // one cuts it to the newest 3000. So the log does not depend on how the output was
    // cut into chunks.
    const qsizetype total = m_log.size();
    if (total > 4000) {
        const int cut = int(total - (3000 + (total - 4001) % 1001));
        m_log.erase(m_log.begin(), m_log.begin() + cut);
        m_logStray.erase(m_logStray.begin(), m_logStray.begin() + cut);
        emit logTrimmed(cut);
    }
}

void Model::clearLog() {
    m_log.clear();
    m_logStray.clear();
    emit logCleared();
    if (!m_logPartial.isEmpty()) {
        m_logPartial.clear();
        emit logPartialChanged();
    }
    // The warning is about the run whose log this was.
    if (!m_logFileWarning.isEmpty())
        assign(m_logFileWarning, QString(), &Model::logFileWarningChanged);
}

double Model::progress() const {
    return static_cast<double>(m_stagesDone.size()) / double(kStageCount);
}

}  // namespace kvn
