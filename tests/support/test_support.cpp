/*
 * Gives tests a controlled environment: scoped objects swap process-wide state (environment
 * variables, the platform override, standard input) on construction and put it back or clear it on
 * destruction. The environment scopes first wait for the global thread pool to go idle, at both
 * ends. The fake desktop appends its calls to public lists and takes its replies from queues and
 * flags that the test fills beforehand. The remaining helpers deal with files, child processes and
 * the event loop; those that wait have a time limit, so a stuck condition becomes a return value
 * instead of a hang.
 */
#include "support/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace kvn::test {

namespace {

// A job on the pool may be starting a process, which reads the environment as it goes: a
// change made meanwhile frees what it reads. Tests change it only once the pool is idle.
// Not waitForDone(): that also ends the pool's threads, and tests count the descriptors
// that the threads hold.
void awaitIdlePool() {
    while (QThreadPool::globalInstance()->activeThreadCount() > 0) QThread::yieldCurrentThread();
}

}  // namespace

TempHome::TempHome() {
    awaitIdlePool();
    // Kept apart from the value because qgetenv() gives an empty array both for an unset variable
    // and for an empty one.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    // The model finds its user defaults from these, Qt from the paths set below.
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + "/.config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + "/.config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + "/.config");
}

TempHome::~TempHome() {
    // This body runs before m_dir is destroyed, so HOME is switched back while the temporary
    // folder still exists.
    awaitIdlePool();
    if (m_oldConfigHome)
        qputenv("XDG_CONFIG_HOME", *m_oldConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

QString TempHome::file(const QString& relative, const QByteArray& content) const {
    const QString p = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(content);
    return p;
}

QString TempHome::folder(const QString& relative) const {
    const QString p = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(p);
    return p;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name) {
    awaitIdlePool();
    // m_old stays empty only for a variable that was unset; one set to an empty string is restored
    // as empty, not removed.
    if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    awaitIdlePool();
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

// The override points at the member copy, so the caller's table may be a temporary. Destruction
// clears the override instead of bringing back an earlier one, so these scopes must not be nested.
ScopedPlatform::ScopedPlatform(const PlatformTable& t) : table(t) { setPlatformOverride(&table); }
ScopedPlatform::~ScopedPlatform() { setPlatformOverride(nullptr); }

int FakeDesktop::alert(const QString& message, const QString& informative,
                       const QStringList& buttons, int cancelIndex) {
    alerts.append({message, informative, buttons, cancelIndex, 0, QString()});
    if (alertAnswers.empty()) return -1;
    const int answer = alertAnswers.front();
    alertAnswers.pop_front();
    // With cancelIndex 2, a queued kEscape (-2) answers 2, while a queued 0 answers 0. Queued
    // indexes are not checked against the buttons.
    return answer == kEscape ? cancelIndex : answer;
}
int FakeDesktop::commandAlert(const CommandAlert& a) {
    // Goes through alert() so both kinds share one record list and one answer queue; the record it
    // has just appended is then completed through alerts.last().
    const int answer = alert(a.message, a.before + "\n\n" + a.command + "\n\n" + a.after, a.buttons,
                             a.cancelIndex);
    alerts.last().defaultIndex = a.defaultIndex;
    alerts.last().command = a.command;
    return answer;
}
void FakeDesktop::errorAlert(const QString& description) { errorAlerts.append(description); }
std::optional<QString> FakeDesktop::choosePath(const QString& message, bool directory,
                                               const QString& startFolder,
                                               const QStringList& nameFilters) {
    panels.append({message, directory, startFolder, nameFilters});
    // Runs after the panel is recorded and before an answer is taken, so the callback can inspect
    // the record or still queue the answer.
    if (whilePanelOpen) whilePanelOpen();
    // An empty queue and a queued nullopt both mean a cancelled panel, but only the latter uses up
    // an entry.
    if (panelAnswers.empty()) return std::nullopt;
    // The text is copied only from an answer that holds one: copying the whole optional,
    // empty or not, had GCC 12 warn that its text may be read uninitialized.
    const bool chosen = panelAnswers.front().has_value();
    const QString answer = chosen ? *panelAnswers.front() : QString();
    panelAnswers.pop_front();
    if (!chosen) return std::nullopt;
    return answer;
}
void FakeDesktop::setClipboardText(const QString& text) { clipboard.append(text); }
bool FakeDesktop::openScriptInTerminal(const QString& scriptPath) {
    terminalScripts.append(scriptPath);
    return terminalResult;
}
bool FakeDesktop::startDetached(const QString& program, const QStringList& args) {
    detached.append(QStringList{program} + args);
    return detachedResult;
}
void FakeDesktop::open(const QString& path) { opened.append(path); }
void FakeDesktop::reveal(const QString& path) { revealed.append(path); }
bool FakeDesktop::moveToTrash(const QString& path, QString* error) {
    trashed.append(path);
    if (!trashResult && error) *error = QStringLiteral("Could not move to the Trash.");
    return trashResult;
}

QString writeScript(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    // Closing flushes the text and gives up the write handle before the caller runs the script;
    // Linux refuses to execute a file that is open for writing.
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    return path;
}

QString fixture(const QString& name) { return QStringLiteral(KVN_FIXTURES_DIR "/") + name; }

int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // Drops the file type but keeps the set-ID and sticky bits, so compare with octal literals
    // such as 0755.
    return int(st.st_mode & 07777);
}

QStringList entries(const QString& folder) {
    // QDir::System also brings in broken links, sockets and pipes, which would otherwise be
    // missing from the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                  QDir::System);
}

int waitChild(pid_t pid, int ms) {
    QDeadlineTimer deadline(ms);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A child that exits with 3 gives 3; one ended by SIGKILL (9) gives 137.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR) return -1;
        // Tested after waitpid(), so even a limit of 0 polls once. A child reported as -1000 has
        // not been reaped and can be waited for again.
        if (deadline.hasExpired()) return -1000;
        QThread::msleep(5);
    }
}

bool deliverPosted(int patienceMs) {
    // The marker belongs to the calling thread, so its queued call lines up behind events already
    // posted there. On a timeout its destruction discards the pending call, which refers to locals
    // of this function.
    QObject marker;
    bool delivered = false;
    QMetaObject::invokeMethod(
        &marker, [&] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return delivered; }, patienceMs);
}

Later::Later(int ms) {
    // Precise, as the code's own timers are: a coarse one may fire before a precise one due
    // a little earlier.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this] { m_passed = true; });
}

bool Later::wait(int patienceMs) const {
    return QTest::qWaitFor([this] { return m_passed; }, patienceMs);
}

SilentStdin::SilentStdin() {
    int fds[2];
    // On failure both members stay -1, so the destructor leaves standard input alone.
    if (::pipe(fds) != 0) return;
    m_saved = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    // Held open for the whole scope: with no write end left, a read would report end of file at
    // once instead of waiting.
    m_writeEnd = fds[1];
}

SilentStdin::~SilentStdin() {
    if (m_saved >= 0) {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }
    if (m_writeEnd >= 0) ::close(m_writeEnd);
}

}  // namespace kvn::test
