#pragma once

#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace platform {

// Message-box styles and answers, with the classic numeric values that stored code and
// texts use: buttons in the low bits, then the icon, then the default button.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct FileDialogRequest {
    QString title;
    QString filter;    // "Text (*.lum)" entries separated by ";;"
    QString folder;    // the folder shown first
    QString fileName;  // the name proposed
    QString defaultSuffix;
    // The filter shown first, counted from 1 (0: the first); a save dialog writes back the one the
    // user left selected.
    mutable int filterIndex = 0;

    // Where the dialog opens: the proposed name in the folder. A name that is a path of its own is
    // taken as it is when its folder exists (a relative one from the working folder); otherwise
    // only its last part is proposed, in the folder.
    QString startPath() const;
    // The type a save takes from filter number `index` (counted from 1): the ending of its first pattern
    // without the point ("png" for "Pictures (*.png *.jpg)"), "" when the pattern names none or there is
    // no such filter.
    QString suffixOfFilter(int index) const;
    // A file name without an ending of its own, with the ending of the filter left selected; any other
    // name as it is.
    QString withChosenSuffix(const QString& file) const;
};

// Every interaction with the desktop goes through this seam, so that tests can answer dialogs
// from a script and see what the program asked, and nothing ever blocks on a modal window.
class Services {
public:
    virtual ~Services() = default;

    virtual int messageBox(const QString& text, int style, const QString& title) = 0;
    // The text typed, or nothing when the user cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    // The chosen path, or "" when the user cancelled.
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    virtual QString folderName(const QString& title, const QString& startFolder) = 0;
    // The colour chosen in the colour dialog, or nothing when the user cancelled.
    virtual std::optional<QColor> colorDialog(const QColor& initial, const QString& title) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFile(const QString& path) = 0;
    virtual bool startProcess(const QString& program, const QStringList& arguments) = 0;
    virtual void beep() = 0;
    virtual QSize screenSize() = 0;
    virtual QDateTime now() = 0;
    // Ends the program: the event loop stops with this exit code.
    virtual void endProgram(int exitCode) = 0;

    // The services in force: the real ones unless a test installed its own.
    static Services& instance();
    // Installs services (not owned); nullptr goes back to the real ones.
    static void install(Services* services);
};

} // namespace platform
