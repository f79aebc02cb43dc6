#pragma once

#include "platform/Services.h"

#include <QList>
#include <QQueue>

namespace platform {

// Test double for the desktop seam: records every request and answers from a script.
// It installs itself while it lives and puts back what was installed before.
class ScriptedServices : public Services {
public:
    struct Request {
        QString kind;    // "messageBox", "inputBox", "openFileName", "saveFileName", "folderName",
                         // "colorDialog", "openUrl", "openFile", "startProcess", "beep", "endProgram"
        QString text;    // message, prompt, path, URL, program, or the colour offered (#rrggbb)
        QString title;
        int style = 0;   // message-box style, or the exit code of endProgram
        QStringList arguments;
        FileDialogRequest fileDialog;
    };

    ScriptedServices();
    ~ScriptedServices() override;
    ScriptedServices(const ScriptedServices&) = delete;
    ScriptedServices& operator=(const ScriptedServices&) = delete;

    // Answers, taken in order. A message box with no scripted answer gets its default button;
    // an input box or a file dialog with none is cancelled.
    QQueue<int> messageBoxAnswers;
    QQueue<std::optional<QString>> inputBoxAnswers;
    QQueue<QString> fileAnswers;
    // A colour dialog with no scripted answer is cancelled.
    QQueue<std::optional<QColor>> colorAnswers;
    bool openResult = true;
    bool startResult = true;
    QSize screen{1920, 1080};
    QDateTime clock;  // invalid: the real clock

    QList<Request> requests;
    std::optional<int> exitCode; // set once endProgram was asked

    QList<Request> requestsOf(const QString& kind) const;

    int messageBox(const QString& text, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString folderName(const QString& title, const QString& startFolder) override;
    std::optional<QColor> colorDialog(const QColor& initial, const QString& title) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool startProcess(const QString& program, const QStringList& arguments) override;
    void beep() override;
    QSize screenSize() override;
    QDateTime now() override;
    void endProgram(int exitCode) override;

private:
    Services* m_previous;
};

} // namespace platform
