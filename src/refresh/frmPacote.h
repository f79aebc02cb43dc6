#pragma once

#include <QDialog>

// The window of the processing packages kept in the system database. For now an empty frame under its title;
// its content comes with the refresh subsystem.
class frmPacote : public QDialog {
    Q_OBJECT
public:
    explicit frmPacote(QWidget* dono = nullptr);

    // Shows the window modally; the window that was active gets the focus back.
    static void Mostrar();

    void AplicarIdioma();
};
