/*
 * Declares the services that Services::instance() creates on first use when none are installed.
 * The class has no data members, so what a call does depends on its arguments and on the state of
 * the desktop.
 */
#pragma once

#include "platform/Services.h"

namespace platform {

// The desktop itself: Qt dialogs, QDesktopServices, QProcess, the primary screen and the clock.
class RealServices : public Services {
public:
    int messageBox(const QString& text, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    QString openFileName(const FileDialogRequest& request) override;
    // Changes request.filterIndex when a file is chosen, although the request is passed as const.
    QString saveFileName(const FileDialogRequest& request) override;
    QString folderName(const QString& title, const QString& startFolder) override;
    std::optional<QColor> colorDialog(const QColor& initial, const QString& title) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool startProcess(const QString& program, const QStringList& arguments) override;
    void beep() override;
    QSize screenSize() override;
    QDateTime now() override;
    // Returns to its caller, which must not count on the program having ended.
    void endProgram(int exitCode) override;
};

} // namespace platform
