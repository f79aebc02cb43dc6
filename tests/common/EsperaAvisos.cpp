#include "common/EsperaAvisos.h"

#include "views/AvisoPorLote.h"

#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QTimer>

namespace testing_support {

bool EsperarAvisos(const std::function<bool()>& pronto)
{
    // A warning put off during the action looks again after AvisoPorLote::kEspera and then queues itself: a timer of
    // the same length started now fires after its timer, and what this one queues runs after the warning.
    QObject marca;
    bool passou = false;
    QTimer::singleShot(AvisoPorLote::kEspera, &marca, [&] {
        QMetaObject::invokeMethod(&marca, [&] { passou = true; }, Qt::QueuedConnection);
    });
    return QTest::qWaitFor([&] { return passou && pronto(); }, 30000);
}

} // namespace testing_support
