#pragma once

#include "platform/Services.h"

#include <QStringList>

// The desktop seam of a run without a desktop: the demo package is built by the program's own
// code, which may ask the user something. Nothing is ever shown or started: every message goes to
// the error output and is kept, questions are answered No (or Cancel, Abort), dialogs are
// cancelled, and the clock stands still so that every build writes the same rows.
class DemoServices : public platform::Services {
public:
    // Installs itself while it lives and puts back what was installed before.
    explicit DemoServices(QDateTime relogio);
    ~DemoServices() override;
    DemoServices(const DemoServices&) = delete;
    DemoServices& operator=(const DemoServices&) = delete;

    // The messages the code showed, oldest first, each as "title: text".
    const QStringList& Mensagens() const { return m_mensagens; }
    // Set once the code asked to end the program (after a repository error it reported).
    bool EncerramentoPedido() const { return m_encerramentoPedido; }

    int messageBox(const QString& text, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileName(const platform::FileDialogRequest& request) override;
    QString saveFileName(const platform::FileDialogRequest& request) override;
    QString folderName(const QString& title, const QString& startFolder) override;
    std::optional<QColor> colorDialog(const QColor& initial, const QString& title) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool startProcess(const QString& program, const QStringList& arguments) override;
    void beep() override;
    // The screen the dashboards are designed for.
    QSize screenSize() override;
    QDateTime now() override;
    void endProgram(int exitCode) override;

private:
    QDateTime m_relogio;
    QStringList m_mensagens;
    bool m_encerramentoPedido = false;
    platform::Services* m_anterior;
};
