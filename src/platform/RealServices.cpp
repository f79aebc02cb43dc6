/*
 * Answers each request of the desktop seam with a Qt dialog or a system call, and keeps no state
 * between calls. Dialogs take the active window as parent and run modally, so such a call returns
 * only after the user has closed the dialog. A message box turns the classic numeric style into Qt
 * buttons and the pressed button back into a classic result. A save dialog also reports the filter
 * left selected through the request itself.
 */
#include "platform/RealServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>

namespace platform {

namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

int RealServices::messageBox(const QString& text, int style, const QString& title)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The icon is a number in bits 4 to 6, not a set of flags: vbExclamation (48) has the bits of
    // vbCritical (16) and vbQuestion (32) together, so the masked value is compared whole.
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int result;
    };
    // The order matters: the default button is picked by its position in this list, whatever order
    // Qt gives the buttons on the screen.
    QList<Button> buttons;
    switch (style & 0x0F) {
    case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    // Bits 8 and 9 hold the default button, counted from 0 and kept within the list. Style 260
    // (vbYesNo + vbDefaultButton2) gives 1, the No button; vbDefaultButton3 would give 2, which is
    // cut to 1.
    const int def = qBound(0, (style >> 8) & 0x3, int(buttons.size()) - 1);
    box.setDefaultButton(buttons[def].button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& b : buttons) {
        if (b.button == pressed)
            return b.result;
    }
    // Closing the box counts as its Cancel button, or its only button.
    for (const Button& b : buttons) {
        if (b.result == vbCancel)
            return vbCancel;
    }
    return buttons.size() == 1 ? buttons.first().result : vbNo;
}

std::optional<QString> RealServices::inputBox(const QString& prompt, const QString& title,
                                              const QString& defaultText)
{
    QInputDialog box(dialogParent());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    // The prompt may name an item of a cube: the box's label shows it as it stands.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Cancelling gives no value, while accepting an empty field gives an empty string, so the
    // caller can tell them apart.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString RealServices::openFileName(const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileName(dialogParent(), request.title, request.startPath(), request.filter);
}

// Uses a dialog object because the static getSaveFileName takes no default suffix.
QString RealServices::saveFileName(const FileDialogRequest& request)
{
    QFileDialog dialog(dialogParent(), request.title, request.startPath(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    const QStringList filters = dialog.nameFilters();
    // filterIndex counts from 1 and the list from 0; an index of 0 or past the end leaves the
    // dialog's own first choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (request.defaultSuffix.isEmpty()) {
        // A bare name takes the type of the filter selected, before the dialog asks whether to replace a file.
        const auto seguir = [&dialog, &request, &filters](const QString& filtro) {
            // A filter not in the list gives -1 + 1 = 0, for which suffixOfFilter returns an empty
            // suffix.
            dialog.setDefaultSuffix(request.suffixOfFilter(int(filters.indexOf(filtro)) + 1));
        };
        // Called once by hand, as filterSelected only reports what the user selects later.
        seguir(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, seguir);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Writes to a mutable member of the const request; a cancelled dialog has returned above and
    // leaves the index as it was.
    request.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

QString RealServices::folderName(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(dialogParent(), title, startFolder);
}

std::optional<QColor> RealServices::colorDialog(const QColor& initial, const QString& title)
{
    // Qt reports a cancelled dialog as an invalid colour.
    const QColor escolhida = QColorDialog::getColor(initial, dialogParent(), title);
    return escolhida.isValid() ? std::optional<QColor>(escolhida) : std::nullopt;
}

bool RealServices::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool RealServices::openFile(const QString& path)
{
    // A relative path is resolved from the working folder first, so that the file URL is absolute.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool RealServices::startProcess(const QString& program, const QStringList& arguments)
{
    // The process outlives the program, and the result tells only whether it started, not how it
    // ended.
    return QProcess::startDetached(program, arguments);
}

void RealServices::beep()
{
    QApplication::beep();
}

QSize RealServices::screenSize()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen the size is the invalid QSize, -1 by -1, not 0 by 0.
    return s ? s->size() : QSize();
}

QDateTime RealServices::now()
{
    return QDateTime::currentDateTime();
}

void RealServices::endProgram(int exitCode)
{
    // Only asks the event loop to stop and then returns, so the code after the call still runs.
    QCoreApplication::exit(exitCode);
}

} // namespace platform
