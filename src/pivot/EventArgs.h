#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// Arguments of the engine's and the grid's events. Signals carry pointers to these so that a listener's
// change is seen by the next listener and by the raiser; therefore every connection must be direct.
namespace pivot {

struct CancelFlag {
    bool Value = false;
};

struct KeyArgs {
    qint16 Value = 0;
};

struct MouseArgs {
    qint16 Button = 0;
    qint16 Shift = 0;
    float X = 0;
    float y = 0;
};

struct CellAttributes {
    double Value = 0;
    QString Text;
    qint32 DataFieldNumber = 0;
    qint32 BackColor = 0;
    qint32 ForeColor = 0;
    qint32 Row = 0;
    qint32 Column = 0;
};

struct ErrorArgs {
    qint16 Number = 0;
    QString Description;
    qint32 Scode = 0;
    QString Source;
    QString HelpFile;
    qint32 HelpContext = 0;
    CancelFlag CancelDisplay;
};

// Connects a listener to an engine or grid event. The by-pointer arguments only work synchronously, so
// the connection is always direct; this is the one place listeners are connected through.
template <typename Sender, typename Signal, typename Functor>
QMetaObject::Connection connectDirect(const Sender* sender, Signal signal, Functor&& functor)
{
    QMetaObject::Connection c =
        QObject::connect(sender, signal, sender, std::forward<Functor>(functor), Qt::DirectConnection);
    Q_ASSERT(c);
    return c;
}

template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectDirect(const Sender* sender, Signal signal, const Receiver* receiver, Slot slot)
{
    QMetaObject::Connection c = QObject::connect(sender, signal, receiver, slot, Qt::DirectConnection);
    Q_ASSERT(c);
    return c;
}

} // namespace pivot
