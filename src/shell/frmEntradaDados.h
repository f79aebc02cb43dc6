#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The input box behind modSistema::SolicitarTexto: a title band, a message, one line of text and
// OK / Cancel. Enter in the text is OK; Cancel and closing the box set Cancelado.
class frmEntradaDados : public QDialog {
    Q_OBJECT
public:
    explicit frmEntradaDados(QWidget* dono = nullptr);

    // Title, message, the text preset (selected when the box opens) and its maximum length (0: none).
    void Preparar(const QString& titulo, const QString& mensagem, const QString& textoPadrao, int comprimentoMaximo);
    void AplicarIdioma();

    bool Cancelado = true;

    QWidget* shpTitulo() const { return m_shpTitulo; }
    QLabel* picSubTitulo() const { return m_picSubTitulo; }
    QLabel* lblTitulo() const { return m_lblTitulo; }
    QLabel* lblMensagem() const { return m_lblMensagem; }
    QLineEdit* txtTexto() const { return m_txtTexto; }
    QWidget* shpRodape() const { return m_shpRodape; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdFechar() const { return m_cmdFechar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cmdOK_Click();
    void cmdFechar_Click();
    void ajustarMensagem();

    QWidget* m_shpTitulo;
    QLabel* m_picSubTitulo;
    QLabel* m_lblTitulo;
    QLabel* m_lblMensagem;
    QLineEdit* m_txtTexto;
    QWidget* m_shpRodape;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdFechar;
};
