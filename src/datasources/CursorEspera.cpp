/*
 * Qt stacks override cursors, so nested objects each undo just their own.
 */
#include "datasources/CursorEspera.h"

#include <QApplication>
#include <QCursor>

CursorEspera::CursorEspera()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CursorEspera::~CursorEspera()
{
    QApplication::restoreOverrideCursor();
}
