#pragma once

#include <Qsci/qsciscintilla.h>

class QsciLexerSQL;

// The statement editor of the data-source designer: SQL colouring, "Courier New" 9.75 (a
// monospace face where it is missing), colours per lexer style from the [SQL] section of a
// settings file (a decimal &HBBGGRR colour under the style's name; a missing file or key keeps
// the built-in colour). Only the designer's table list may be dropped on it.
class EditorSql : public QsciScintilla {
    Q_OBJECT
public:
    // configuracao: the settings file, usually Skins/SyntaxEdit.ini of the program folder.
    EditorSql(const QString& nome, const QString& configuracao, QWidget* dono);

    QsciLexerSQL* lexerSql() const { return m_lexer; }

    // Puts the text at the caret and the caret after it.
    void InserirTexto(const QString& texto);

signals:
    // A list was dropped on the editor; its name.
    void soltado(const QString& origem);

protected:
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragMoveEvent(QDragMoveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    void AplicarCores(const QString& configuracao);

    QsciLexerSQL* m_lexer;
};
