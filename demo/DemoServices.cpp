/*
 * Answers the program's desktop calls without a desktop, by swapping itself in as the installed
 * platform::Services between construction and destruction. Calls return at once with a refusal or
 * a fixed value, while messages and a request to end are kept for the owner to read afterwards.
 */
#include "demo/DemoServices.h"

#include <cstdio>

DemoServices::DemoServices(QDateTime relogio)
    : m_relogio(std::move(relogio))
    , m_anterior(&platform::Services::instance())
{
    // m_anterior has already been read in the initialiser list; installing first would make it
    // point to this object.
    platform::Services::install(this);
}

DemoServices::~DemoServices()
{
    // m_anterior is not owned and must still be alive here, so nested instances have to end in
    // reverse order.
    platform::Services::install(m_anterior);
}

int DemoServices::messageBox(const QString& text, int style, const QString& title)
{
    QString linha = text;
    linha.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    linha.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_mensagens << title + QStringLiteral(": ") + linha.simplified();
    std::fprintf(stderr, "make_demo: %s\n", m_mensagens.last().toLocal8Bit().constData());
    // The answer that goes no further: OK where it is the only button, else No, Cancel or Abort.
    static const int recusa[] = {platform::vbOK, platform::vbCancel, platform::vbAbort,
                                 platform::vbCancel, platform::vbNo, platform::vbCancel};
    // The low four bits select the button set: Yes/No with a question icon is 4 + 32 = 36, which
    // masks to 4 and gives vbNo.
    const int botoes = style & 0x0F;
    return botoes <= 5 ? recusa[botoes] : platform::vbOK;
}

std::optional<QString> DemoServices::inputBox(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

QString DemoServices::openFileName(const platform::FileDialogRequest&)
{
    return QString();
}

QString DemoServices::saveFileName(const platform::FileDialogRequest&)
{
    return QString();
}

QString DemoServices::folderName(const QString&, const QString&)
{
    return QString();
}

std::optional<QColor> DemoServices::colorDialog(const QColor&, const QString&)
{
    return std::nullopt;
}

bool DemoServices::openUrl(const QUrl&)
{
    return false;
}

bool DemoServices::openFile(const QString&)
{
    return false;
}

bool DemoServices::startProcess(const QString&, const QStringList&)
{
    return false;
}

void DemoServices::beep() {}

QSize DemoServices::screenSize()
{
    return QSize(1280, 800);
}

QDateTime DemoServices::now()
{
    return m_relogio;
}

void DemoServices::endProgram(int)
{
    // Control returns to the caller, which runs on; the exit code is dropped.
    m_encerramentoPedido = true;
}
