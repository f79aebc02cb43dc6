#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The processing log Log.csv: lines in the Windows-1252 code page (other characters as "?"), each
// ended by CR LF and opened by its indentation of semicolons. A text from outside (a description,
// a path, a name, an error) can neither start a line nor a column: line breaks become blanks, and
// a text holding ";" or a quote is written as one quoted field. Each line goes to the file whole,
// with one write and no buffer of the program's own, so a crash leaves whole lines behind.
class LogProcessamento {
public:
    explicit LogProcessamento(const QLocale& locale = QLocale());
    ~LogProcessamento();
    LogProcessamento(const LogProcessamento&) = delete;
    LogProcessamento& operator=(const LogProcessamento&) = delete;

    // Deletes the file at caminho when there is one (a link is removed, never followed) and creates
    // it anew as a file for the user (platform::UserFile); a file that turns up in between is not
    // used. Throws
    // platform::RuntimeError when the old file cannot go or the new one cannot be made.
    void Abrir(const QString& caminho);
    bool Aberto() const { return m_arquivo >= 0; }
    void Fechar();

    // Writes nivel semicolons and the text as one line. Throws platform::RuntimeError when the line
    // cannot be written, and the log is closed then.
    void Escrever(int nivel, const QString& texto);

    // The locale's short date, a blank and its long time without the time zone.
    QString Carimbo(const QDateTime& momento) const;

    // The line as it is written, before its encoding and its CR LF.
    static QString Linha(int nivel, const QString& texto);
    static QByteArray Windows1252(const QString& texto);

private:
    QLocale m_locale;
    int m_arquivo = -1;
};
