#pragma once

#include "shell/FramedDialog.h"

// The window of the batch run, shown modally from the start page's options; for now its frame.
class frmProcessamento : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmProcessamento(QWidget* dono = nullptr);

    // Shows a fresh window modally; the window that was active gets the focus back.
    static void Mostrar() { showModal<frmProcessamento>(); }
};
