#pragma once

#include "core/model/types.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kvn {

class LogView;
class Model;
class PageTitle;
class StageChips;

// The Build page: status line, progress, stage chips, the live log and the run controls.
class BuildPage : public QWidget {
    Q_OBJECT
public:
    explicit BuildPage(Model* model, QWidget* parent = nullptr);

    // The status line for the model's state.
    static QString statusText(const Model& model);

    PageTitle* heading() const { return m_title; }
    QProgressBar* progressBar() const { return m_progress; }
    StageChips* chips() const { return m_chips; }
    LogView* logView() const { return m_log; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* cancellingIndicator() const { return m_cancelling; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* showLogButton() const { return m_showLog; }
    QPushButton* copyReportButton() const { return m_copyReport; }
    QLabel* timeLine() const { return m_time; }
    QLabel* stallNotice() const { return m_stall; }
    QLabel* lowSpaceNotice() const { return m_lowSpace; }
    // Another build holds the build (another front end's, or a previous one still stopping).
    QLabel* otherBuildNotice() const { return m_otherBuild; }
    QPushButton* stopOtherButton() const { return m_stopOther; }
    QLabel* logFileNotice() const { return m_logFile; }

private:
    void updateStatus();
    void updateControls();
    void updateProgress();
    void updateComforts();
    void updateOtherBuild();
    // What a screen reader user hears as the run goes: stages, cancelling, the outcome.
    void speakState();
    QString firstErrorLine() const;

    Model* m_model;
    PageTitle* m_title;
    QLabel* m_time;
    QLabel* m_stall;
    QLabel* m_lowSpace;
    QWidget* m_otherBuildRow;
    QLabel* m_otherBuild;
    QPushButton* m_stopOther;
    QLabel* m_logFile;  // the log file could not be written
    QProgressBar* m_progress;
    StageChips* m_chips;
    LogView* m_log;
    QPushButton* m_start;
    QPushButton* m_cancel;
    QWidget* m_cancelling;
    QPushButton* m_continue;
    QPushButton* m_resume;
    QPushButton* m_showLog;
    QPushButton* m_copyReport;
    BuildState::Kind m_lastKind;
    QSet<int> m_stagesSaid;
};

}  // namespace kvn
