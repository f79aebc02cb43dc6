/*
 * An SQL editor on Scintilla with built-in colours that a settings file can replace, and with drag
 * and drop tied to the program's own lists. A drop inserts nothing by itself: the editor emits
 * soltado with the name of the list the drag came from, and its receiver decides what to do.
 * InserirTexto is the way to put text at the caret and continue after it.
 */
#include "datasources/EditorSql.h"

#include "datasources/ListaCampos.h"
#include "platform/Color.h"
#include "platform/IniFile.h"

#include <Qsci/qscilexersql.h>

#include <QDropEvent>
#include <QFileInfo>

namespace {

QFont fonteEditor()
{
    QFont fonte;
    // The second family stands in where Courier New is not installed.
    fonte.setFamilies({QStringLiteral("Courier New"), QStringLiteral("monospace")});
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    fonte.setPointSizeF(9.75);
    return fonte;
}

} // namespace

EditorSql::EditorSql(const QString& nome, const QString& configuracao, QWidget* dono)
    : QsciScintilla(dono)
    , m_lexer(new QsciLexerSQL(this))
{
    setObjectName(nome);
    const QFont fonte = fonteEditor();
    m_lexer->setDefaultFont(fonte);
    // Style -1 applies the font to every style of the lexer.
    m_lexer->setFont(fonte, -1);
    m_lexer->setColor(QColor(0, 0, 255), QsciLexerSQL::Keyword);
    for (const int estilo : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc})
        m_lexer->setColor(QColor(0, 128, 0), estilo);
    for (const int estilo : {QsciLexerSQL::SingleQuotedString, QsciLexerSQL::DoubleQuotedString})
        m_lexer->setColor(QColor(163, 21, 21), estilo);
    m_lexer->setColor(QColor(128, 0, 128), QsciLexerSQL::Number);
    // Comes after the built-in colours, which then remain for each style the file does not set.
    AplicarCores(configuracao);
    setLexer(m_lexer);
    setFont(fonte);
    setUtf8(true);
    setMarginWidth(1, 0);
    // The horizontal bar only once a line is wider than the editor.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    setAcceptDrops(true);
    // In a scroll area the text is shown by the viewport, a child widget, so it must accept drags
    // as well.
    viewport()->setAcceptDrops(true);
}

void EditorSql::AplicarCores(const QString& configuracao)
{
    if (!QFileInfo(configuracao).isFile())
        return;
    const platform::IniFile ini(configuracao);
    // Style numbers have gaps; those without a description are skipped. The description itself is
    // the key looked up in the SQL section.
    for (int estilo = 0; estilo <= QsciScintillaBase::STYLE_MAX; ++estilo) {
        const QString nome = m_lexer->description(estilo);
        if (nome.isEmpty())
            continue;
        const QString valor = ini.read(QStringLiteral("SQL"), nome);
        if (valor.isEmpty())
            continue;
        // The style's present colour is passed as the fallback for a value that cannot be read as
        // a colour.
        const QColor cor = platform::Color::fromDecimalText(valor, m_lexer->color(estilo));
        m_lexer->setColor(cor, estilo);
    }
}

void EditorSql::InserirTexto(const QString& texto)
{
    // Scintilla counts positions in bytes of its UTF-8 text.
    const long antes = SendScintilla(SCI_GETCURRENTPOS);
    // Inserting leaves the caret before the new text, so it is moved by the byte length: "ação"
    // has 4 characters but 6 bytes, taking a caret at 10 to 16. This relies on setUtf8(true) in
    // the constructor.
    insert(texto);
    SendScintilla(SCI_GOTOPOS, antes + static_cast<long>(texto.toUtf8().size()));
}

void EditorSql::dragEnterEvent(QDragEnterEvent* evento)
{
    // Only drags from the list named lstTabelas are welcomed; text dragged from elsewhere is
    // refused.
    if (ListaCampos::OrigemDoArraste(evento->mimeData()) == QLatin1String("lstTabelas"))
        evento->acceptProposedAction();
    else
        evento->ignore();
}

void EditorSql::dragMoveEvent(QDragMoveEvent* evento)
{
    // The same test as on entering, since each move is accepted or refused separately.
    if (ListaCampos::OrigemDoArraste(evento->mimeData()) == QLatin1String("lstTabelas"))
        evento->acceptProposedAction();
    else
        evento->ignore();
}

void EditorSql::dropEvent(QDropEvent* evento)
{
    const QString origem = ListaCampos::OrigemDoArraste(evento->mimeData());
    if (origem.isEmpty()) {
        evento->ignore();
        return;
    }
    // The base class's dropEvent is not called, so Scintilla does not insert the dragged data on
    // its own.
    evento->acceptProposedAction();
    emit soltado(origem);
}
