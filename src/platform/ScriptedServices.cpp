/*
 * Stands in for the desktop: a dialog or an action is appended to requests and then answered from
 * a queue or a fixed result, so nothing waits for a user. The two file dialogs and the folder
 * dialog share fileAnswers, so their answers must be queued in the order of the calls, whatever
 * their kind. Screen size and time come from fields and are not recorded. An instance is in force
 * from its construction to its destruction, so nested instances must end in the reverse order of
 * their creation.
 */
#include "platform/ScriptedServices.h"

namespace platform {

// The services in force are read before install() replaces them. instance() falls back to the real
// ones, so m_previous is never null.
ScriptedServices::ScriptedServices()
    : m_previous(&Services::instance())
{
    Services::install(this);
}

ScriptedServices::~ScriptedServices()
{
    Services::install(m_previous);
}

QList<ScriptedServices::Request> ScriptedServices::requestsOf(const QString& kind) const
{
    QList<Request> out;
    for (const Request& r : requests) {
        if (r.kind == kind)
            out.append(r);
    }
    return out;
}

int ScriptedServices::messageBox(const QString& text, int style, const QString& title)
{
    // Recorded before an answer is looked for, so a box without a scripted answer shows in
    // requests too.
    requests.append({QStringLiteral("messageBox"), text, title, style, {}, {}});
    if (!messageBoxAnswers.isEmpty())
        return messageBoxAnswers.dequeue();
    static const int firstButton[] = {vbOK, vbOK, vbAbort, vbYes, vbYes, vbRetry};
    // One row for each button set, 0 to 5. Shorter sets repeat their last button, so a default
    // past the end falls on the last one, as in RealServices.
    static const int buttons[][3] = {{vbOK, vbOK, vbOK},       {vbOK, vbCancel, vbCancel},
                                     {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel},
                                     {vbYes, vbNo, vbNo},       {vbRetry, vbCancel, vbCancel}};
    const int set = style & 0x0F;
    // A set without a row counts as a lone OK button, which also keeps the index inside the
    // tables.
    if (set > 5)
        return vbOK;
    const int def = (style >> 8) & 0x3;
    // Style 259 (vbYesNoCancel + vbDefaultButton2) gives set 3 and def 1, so vbNo. The two bits
    // can also hold 3, which qMin cuts to the last column.
    return def == 0 ? firstButton[set] : buttons[set][qMin(def, 2)];
}

std::optional<QString> ScriptedServices::inputBox(const QString& prompt, const QString& title,
                                                  const QString& defaultText)
{
    requests.append({QStringLiteral("inputBox"), prompt, title, 0, {defaultText}, {}});
    if (inputBoxAnswers.isEmpty())
        return std::nullopt;
    // A queued std::nullopt plays a cancel at a chosen place in the script.
    return inputBoxAnswers.dequeue();
}

QString ScriptedServices::openFileName(const FileDialogRequest& request)
{
    requests.append({QStringLiteral("openFileName"), request.fileName, request.title, 0, {}, request});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedServices::saveFileName(const FileDialogRequest& request)
{
    requests.append({QStringLiteral("saveFileName"), request.fileName, request.title, 0, {}, request});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedServices::folderName(const QString& title, const QString& startFolder)
{
    requests.append({QStringLiteral("folderName"), startFolder, title, 0, {}, {}});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

std::optional<QColor> ScriptedServices::colorDialog(const QColor& initial, const QString& title)
{
    // name() gives #rrggbb, so the alpha of the offered colour is not recorded.
    requests.append({QStringLiteral("colorDialog"), initial.name(), title, 0, {}, {}});
    return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.dequeue();
}

bool ScriptedServices::openUrl(const QUrl& url)
{
    requests.append({QStringLiteral("openUrl"), url.toString(), {}, 0, {}, {}});
    return openResult;
}

bool ScriptedServices::openFile(const QString& path)
{
    requests.append({QStringLiteral("openFile"), path, {}, 0, {}, {}});
    return openResult;
}

bool ScriptedServices::startProcess(const QString& program, const QStringList& arguments)
{
    requests.append({QStringLiteral("startProcess"), program, {}, 0, arguments, {}});
    return startResult;
}

void ScriptedServices::beep()
{
    requests.append({QStringLiteral("beep"), {}, {}, 0, {}, {}});
}

QSize ScriptedServices::screenSize()
{
    return screen;
}

QDateTime ScriptedServices::now()
{
    return clock.isValid() ? clock : QDateTime::currentDateTime();
}

void ScriptedServices::endProgram(int code)
{
    // Nothing stops here: the caller runs on, and a second call replaces exitCode while requests
    // keeps both.
    requests.append({QStringLiteral("endProgram"), {}, {}, code, {}, {}});
    exitCode = code;
}

} // namespace platform
