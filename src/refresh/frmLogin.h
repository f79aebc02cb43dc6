#pragma once

#include <QDialog>

// The window of the download of package files from an FTP server or a shared folder. For now an empty frame under its title;
// its content comes with the refresh subsystem.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* dono = nullptr);

    // Shows the window modally; the window that was active gets the focus back.
    static void Mostrar();

    void AplicarIdioma();
};
