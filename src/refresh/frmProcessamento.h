#pragma once

#include <QDialog>

// The window of the batch run. For now an empty frame under its title;
// its content comes with the refresh subsystem.
class frmProcessamento : public QDialog {
    Q_OBJECT
public:
    explicit frmProcessamento(QWidget* dono = nullptr);

    // Shows the window modally; the window that was active gets the focus back.
    static void Mostrar();

    void AplicarIdioma();
};
