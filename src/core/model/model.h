#pragma once

#include "core/comforts/free_space.h"
#include "core/model/choices.h"
#include "core/model/types.h"
#include "core/prereqs/prereq_check.h"
#include "core/runner/build_runner.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace kvn {

class Desktop;
class DesktopComforts;
struct ComfortsState;
struct ClaimState;
struct ProblemReportInput;
struct StageMarker;

// The assistant's single state object. Every published field has a NOTIFY signal that is
// emitted on every assignment, also when the value is unchanged; `changed()` follows every
// published assignment so that a view can simply redraw. All access is on the main thread.
class Model : public QObject {
    Q_OBJECT
    Q_PROPERTY(kvn::Step step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(bool accepted READ accepted WRITE setAccepted NOTIFY acceptedChanged)
    Q_PROPERTY(bool checking READ checking WRITE setChecking NOTIFY checkingChanged)
    Q_PROPERTY(bool cltInstalled READ cltInstalled WRITE setCltInstalled NOTIFY cltInstalledChanged)
    Q_PROPERTY(QString kitWarning READ kitWarning WRITE setKitWarning NOTIFY kitWarningChanged)
    Q_PROPERTY(QString nsp READ nsp WRITE setNsp NOTIFY nspChanged)
    Q_PROPERTY(QString keys READ keys WRITE setKeys NOTIFY keysChanged)
    Q_PROPERTY(QString titleKeys READ titleKeys WRITE setTitleKeys NOTIFY titleKeysChanged)
    Q_PROPERTY(QString fonts READ fonts WRITE setFonts NOTIFY fontsChanged)
    Q_PROPERTY(QString out READ out WRITE setOut NOTIFY outChanged)
    Q_PROPERTY(QString renderRes READ renderRes WRITE setRenderRes NOTIFY renderResChanged)
    Q_PROPERTY(qint64 stageIndex READ stageIndex WRITE setStageIndex NOTIFY stageIndexChanged)
    Q_PROPERTY(QString stageName READ stageName WRITE setStageName NOTIFY stageNameChanged)

public:
    // Reads the saved choices, then the KVN_SETUP_PAGE and KVN_SETUP_AUTOSTART overrides.
    // `desktop` (may be null in tests of the core) serves alerts, the clipboard and so on.
    explicit Model(Desktop* desktop = nullptr, QObject* parent = nullptr);
    ~Model() override;

    Desktop* desktop() const { return m_desktop; }

    // --- published fields --------------------------------------------------------------
    Step step() const { return m_step; }
    void setStep(Step s);
    bool accepted() const { return m_accepted; }
    void setAccepted(bool v);
    const QList<Prereq>& prereqs() const { return m_prereqs; }
    bool checking() const { return m_checking; }
    bool cltInstalled() const { return m_cltInstalled; }
    // Why the last check gave no answer, when it was stopped at its time or size bound
    // ("The prerequisite check did not answer within 60 s."); empty otherwise.
    QString checkMessage() const { return m_checkMessage; }
    // "The kit folder ... can be changed by other users." when they can (kit_access.h), else
    // empty; found again by every refresh(), off the main thread.
    QString kitWarning() const { return m_kitWarning; }

    // The six persisted choices (their keys, kinds and rules: choices.h): every assignment
    // also writes the user defaults.
    QString nsp() const { return m_nsp; }
    void setNsp(const QString& v);
    QString keys() const { return m_keys; }
    void setKeys(const QString& v);
    QString titleKeys() const { return m_titleKeys; }
    void setTitleKeys(const QString& v);
    QString fonts() const { return m_fonts; }
    void setFonts(const QString& v);
    QString out() const { return m_out; }
    void setOut(const QString& v);
    QString renderRes() const { return m_renderRes; }
    void setRenderRes(const QString& v);

    // The choices, by user-defaults key ("nsp", "out", ...), whose latest assignment could not
    // be written to the user defaults (a read-only file or folder, a full disk). They stay in
    // use until quit; the next write that succeeds saves them all.
    const QSet<QString>& unsavedChoices() const { return m_unsavedChoices; }
    // What the page that made such a choice, or the terminal, says about it.
    QString unsavedChoicesText() const;
    // Several choices given together (the command line's options): each assigned and
    // notified as its setter would, then all written in one write off the main thread, so
    // that the disk's sync overlaps what comes next. Their outcome reaches unsavedChoices()
    // at settleChoicesSave(); any later assignment settles it first.
    void setChoices(const QList<std::pair<ChoiceId, QString>>& values);
    // Waits at most `timeoutMs` for that write, then counts its choices as saved or not
    // (one still being written by then is not saved). At once when none is pending.
    void settleChoicesSave(int timeoutMs);
    // A handle of its own on the user defaults, or null when they are refused: where the
    // platform keeps them in a file of the app's own, anything there but a regular file or a
    // link to one (a device, a FIFO) is neither read nor written. Looked at afresh each call.
    static std::unique_ptr<QSettings> openUserDefaults();

    // The on-screen log (at most 4000 lines). Views follow it incrementally through
    // logAppended / logTrimmed / logCleared instead of re-reading it whole.
    const QStringList& log() const { return m_log; }
    // The line the tool is writing, after the log's last line and before its line feed, as
    // it came (carriage-return progress rewrites it in place); empty when none.
    QString logPartial() const { return m_logPartial; }
    BuildState state() const { return m_state; }
    qint64 stageIndex() const { return m_stageIndex; }
    QString stageName() const { return m_stageName; }
    const QSet<QString>& stagesDone() const { return m_stagesDone; }
    std::optional<QString> movedApp() const { return m_movedApp; }

    // --- derived values, computed afresh on every read ------------------------------------
    QString appPath() const;
    bool prereqsOK() const;
    std::optional<QString> fileError() const;
    bool filesOK() const { return !fileError().has_value(); }
    std::optional<QString> outError() const;
    // "This path contains spaces. ..." while the build folder's path has one; a warning only.
    QString outSpacesWarning() const;
    double progress() const;  // stagesDone / kStageCount

    // --- the walk through the pages (model_navigation.cpp) ----------------------------------
    // Which of Back and Continue the current step offers, whether Continue may be pressed,
    // and what each press does; the window's navigation bar only draws and forwards them.
    // Back: on every step but the first and the last, never while a run is on or cancelling.
    bool mayGoBack() const;
    // Continue: on the steps up to Options (the Build page starts the build itself).
    bool continueShown() const;
    // The step's gate: the acknowledgement, the prerequisites, the files, the build folder.
    bool mayContinue() const;
    // Why Continue is disabled, in a sentence (empty when it is enabled or not shown).
    QString continueReason() const;
    // The required tools that are missing, named, and what to do (part of continueReason).
    QString missingToolsText() const;
    // One step back; nothing when Back is not offered.
    void goBack();
    // One step on; nothing when the gate is closed (a press may come by keyboard or
    // programmatically). Every press on Welcome starts a new prerequisite check.
    void goOn();

    // --- comforts during a long build (not persisted) ---------------------------------------
    // "Elapsed M:SS" (and "about N min left" once earlier runs tell) while a run is on.
    QString buildTimeText() const { return m_buildTimeText; }
    // "No output for N min. The last line was: ..." while the tool is silent that long.
    QString stallText() const { return m_stallText; }
    // A warning while a run is on and the build folder's disk is nearly full.
    QString lowSpaceText() const { return m_lowSpaceText; }
    // "Only N GB free on this disk; ..." for the build folder, checked off the main thread
    // whenever the folder changes (a network folder may take long to answer).
    QString outSpaceWarning() const { return m_outSpaceWarning; }
    // "The log file could not be written: REASON." once the run's log file has failed (a full
    // disk), until the log is cleared for the next run; the build goes on without the file.
    QString logFileWarning() const { return m_logFileWarning; }

    // The desktop's comforts for a run: keeping awake, the notification at its end, launcher
    // progress. Not owned; null (the default) means none.
    void setDesktopComforts(DesktopComforts* comforts);
    // Plain text describing the latest run for a bug report: stage, exit status, the first
    // error line, the last lines, the options, the prerequisites and the versions. It
    // resolves paths (problem_report.h), so it may wait on the file system.
    QString problemReportText() const;

    // --- operations ---------------------------------------------------------------------
    void refresh();                      // prerequisite check, off the main thread
    void install(const Prereq& prereq);  // install through a terminal, after asking
    QStringList helperArgs(const QString& subcommand) const;  // the build tool's arguments
    void startBuild();
    void cancel();
    // Stops a cancelling run at once: SIGTERM to the tool's group now rather than when the
    // cancel escalates (a second Ctrl-C in the terminal), SIGKILL once SIGTERM has gone out;
    // the log says which. False, sending nothing, unless a run is cancelling; a running build
    // is stopped through cancel() first.
    bool stopNow();
    void parseStage(const QString& line);
    void openApp();
    // Moves the app into the Applications folder (an older one there goes to the Trash) and
    // reveals it; a failure is shown in an error alert.
    struct MoveResult {
        bool moved = false;         // the app is now at movedApp()
        bool olderInTrash = false;  // an older app was there and went to the Trash
    };
    MoveResult moveToApplications();
    void copyProblemReport();  // problemReportText() onto the clipboard

    // Whether a build run is in progress (the tool launched and not yet finished).
    bool runInProgress() const;
    // Whether the latest run was a dry run: it walks the stages and builds nothing, so its
    // success leaves no app to open or move.
    bool lastRunWasDry() const { return m_lastRunDry; }
    // Whether the last finished run's tool was ended by a signal; its status in `state` is
    // then that signal's number rather than an exit code (a front end that passes the
    // outcome on as its own exit status needs to tell the two apart).
    bool endedBySignal() const { return m_endedBySignal; }

    // --- one build at a time, across front ends and launches (model_run_claim.cpp) ----------
    // Which front end this is, for the run record and another front end's message: "window"
    // (the default) or "command line".
    void setFrontEndName(const QString& name);
    // While another front end's build, or a previous run that is still stopping, holds the
    // build: the sentence that says so ("A build is already running (started 14:02 by the
    // command line, process 4711)."), and a start does nothing. Empty when a build may start;
    // watched (off the main thread) until then. Also why the last start was refused without
    // anyone holding the build (no usable build tool in the kit, a lock that cannot be
    // taken): said until the next start, nothing watched.
    QString otherBuildText() const { return m_otherBuildText; }
    // The holder is a previous run whose front end has gone: stopOtherBuild() can end it.
    bool canStopOtherBuild() const { return m_canStopOtherBuild; }
    // Ends that run at once: SIGKILL to its process group, after checking that the group is
    // still that run's. Off the main thread; the text follows when it has ended.
    void stopOtherBuild();
    // Waits at most `timeoutMs` for the run record to be on the disk (before exiting).
    bool flushRunRecord(int timeoutMs);

    // The build runner this model drives (the prerequisite check stays private): the quit
    // signals the build's group through it, and a test reaches the runner's timing here.
    BuildRunner& buildRunner() { return m_runner; }
    const BuildRunner& buildRunner() const { return m_runner; }

signals:
    void stepChanged();
    void acceptedChanged();
    void prereqsChanged();
    void checkingChanged();
    void cltInstalledChanged();
    void checkMessageChanged();
    void kitWarningChanged();
    void nspChanged();
    void keysChanged();
    void titleKeysChanged();
    void fontsChanged();
    void outChanged();
    void renderResChanged();
    void stateChanged();
    void stageIndexChanged();
    void stageNameChanged();
    void stagesDoneChanged();
    void movedAppChanged();
    void buildTimeTextChanged();
    void stallTextChanged();
    void lowSpaceTextChanged();
    void outSpaceWarningChanged();
    void otherBuildTextChanged();  // also for canStopOtherBuild
    void logFileWarningChanged();
    // The log: `count` lines added at the end / removed from the front / all removed.
    void logAppended(int count);
    void logTrimmed(int count);
    void logCleared();
    void logPartialChanged();
    // After every published assignment except the log's (which is followed through the
    // three signals above, so that a long build never redraws a page per line).
    void changed();

protected:
    // The published fields that only the model itself assigns while the program runs (from
    // the prerequisite check, the build run, its comforts and the finishing steps). A subclass
    // (a test, the screenshot tool) stages a state with them.
    void setPrereqs(const QList<Prereq>& v);
    void setChecking(bool v);
    void setCltInstalled(bool v);
    void setCheckMessage(const QString& v);
    void setKitWarning(const QString& v);
    void setState(const BuildState& s);
    void setStageIndex(qint64 v);
    void setStageName(const QString& v);
    void setStagesDone(const QSet<QString>& v);
    void setMovedApp(const std::optional<QString>& v);
    void setBuildTimeText(const QString& v);
    void setStallText(const QString& v);
    void setLowSpaceText(const QString& v);
    void setOutSpaceWarning(const QString& v);
    void setOtherBuild(const QString& text, bool stoppable);
    // Where free space is read, and the steady clock (milliseconds) of the run timer.
    void setFreeSpaceSourceForTesting(FreeSpaceSource source);
    void setClockForTesting(std::function<qint64()> nowMs);

    // The log's own operations. A subclass (a test, the screenshot tool) stages a log with
    // them. A line of the tool's run in progress: it moves the stages and the stall watch.
    void appendOutput(const QString& line);
    // The lines one chunk of the tool's output completed, as appendOutput takes each. They
    // join the log in as few assignments as the stages allow: the lines before a stage
    // marker go in first, then the stage moves, then the marker and the lines after it.
    void appendOutputLines(const QStringList& lines);
    // The assistant's own message: shown only, so that it never moves a stage and never
    // counts as the tool's output (the stall notice quotes and times the tool alone).
    void append(const QString& line);
    // Lines from a finished run's leftover process: shown, but part of no run, so neither
    // the stages, the stall watch nor the problem report take them.
    void appendStray(const QStringList& lines);
    // The run in progress wrote more of its current line (every chunk of output calls it).
    void appendPartial(const QString& partial);
    void clearLog();
    void setLastRunWasDry(bool v) { m_lastRunDry = v; }
    // One beat of the run's clock (a 1 s timer while a run is on): the time and stall texts.
    void comfortsTick();

private:
    void finished(qint32 status, bool bySignal);
    void escalated(int signal, bool byTimer);
    // lines[from, to) join the log in one assignment (one logAppended), then the log is cut
    // (one logTrimmed) to what appending them one at a time would have left.
    void addLogLines(const QStringList& lines, qsizetype from, qsizetype to, bool stray);
    void moveStage(const StageMarker& marker);
    ProblemReportInput problemReportInput() const;
    void openInTerminal(const QString& command);
    // The comforts follow the run through these (model_comforts.cpp).
    void comfortsRunStarted(qint64 toolPid);
    void comfortsOutput(const QStringList& lines);
    void comfortsPartial(const QString& partial);
    void comfortsMarker(const StageMarker& marker);
    void comfortsRunEnded(bool cancelRequested);
    void checkLowSpace();
    void checkOutSpace();
    // The run record and the build lock follow the run through these (model_run_claim.cpp).
    // claimBuild: false (and otherBuildText says why) when the build is held elsewhere.
    bool claimBuild();
    QString runStartedText() const;  // the run's start as the log header and record give it
    void recordRunStarted(pid_t toolPid);
    void recordStage();
    void recordRunEnded(bool cancelRequested, bool bySignal);
    void checkOtherBuild();
    template <class T>
    void assign(T& field, const T& value, void (Model::*notify)());
    void assignChoice(ChoiceId id, const QString& value);
    QString& choiceField(ChoiceId id);
    QList<std::pair<QString, QString>> unsavedChoiceValues();

    Desktop* m_desktop = nullptr;

    Step m_step = Step::welcome;
    bool m_accepted = false;
    QList<Prereq> m_prereqs;
    bool m_checking = false;
    bool m_cltInstalled = false;
    QString m_checkMessage;
    QString m_kitWarning;
    QString m_nsp, m_keys, m_titleKeys, m_fonts, m_out, m_renderRes;
    QSet<QString> m_unsavedChoices;
    std::future<bool> m_choicesSave;  // setChoices()'s write, until settled
    QStringList m_choicesSaveKeys;
    QStringList m_log;
    QString m_logPartial;
    QList<bool> m_logStray;  // beside m_log: which of its lines came from a finished run
    BuildState m_state;
    qint64 m_stageIndex = 0;
    QString m_stageName;
    QSet<QString> m_stagesDone;
    std::optional<QString> m_movedApp;
    bool m_lastRunDry = false;
    QString m_buildTimeText, m_stallText, m_lowSpaceText, m_outSpaceWarning;
    QString m_logFileWarning;
    std::unique_ptr<ComfortsState> m_comforts;
    QString m_otherBuildText;
    bool m_canStopOtherBuild = false;
    std::unique_ptr<ClaimState> m_claim;

    // The running tool's process, output buffer and log file live in the runner.
    BuildRunner m_runner;
    PrereqCheck m_prereqCheck;
    bool m_endedBySignal = false;
};

}  // namespace kvn
