#pragma once

#include <QWidget>

class QLabel;

// The start page: the child window of the client area shown while no package is open.
class frmInicio : public QWidget {
    Q_OBJECT
public:
    frmInicio();
    ~frmInicio() override;

    QLabel* picLogo() const { return m_picLogo; }

private:
    QLabel* m_picLogo;
};
