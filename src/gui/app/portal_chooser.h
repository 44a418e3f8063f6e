#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

class QEventLoop;
class QWidget;

namespace kvn {

// The desktop's own file chooser, through the XDG desktop portal's FileChooser on the
// session bus. choose() waits for the user in a local event loop (the window repaints and
// the build goes on; its input is held as under a modal dialog); the portal's first answer
// is bounded, so a portal that is missing, broken or stuck leaves the choice to the
// caller's own dialog.
class PortalChooser : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        chosen,       // path() is the chosen file or folder
        cancelled,    // the user closed the chooser, or the application is quitting
        unavailable,  // no portal, an error, no answer in time, or not a local file
    };

    explicit PortalChooser(std::chrono::milliseconds answerBound = std::chrono::seconds(5));

    // `nameFilters` as Qt's dialog takes them ("Game dumps (*.nsp *.xci)", "All Files (*)"),
    // the first one selected; `window` is the chooser's parent on X11.
    Outcome choose(QWidget* window, const QString& title, bool directory,
                   const QString& startFolder, const QStringList& nameFilters);
    QString path() const { return m_path; }

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    std::chrono::milliseconds m_answerBound;
    QEventLoop* m_loop = nullptr;
    QString m_path;
    bool m_answered = false;
    uint m_response = 2;
    QVariantMap m_results;
};

}  // namespace kvn
