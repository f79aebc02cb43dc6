#pragma once

#include <QObject>
#include <QString>

namespace testing_support {

// Closes the modal window a step opens, once the event loop runs, and keeps what it was: made
// before the step, read after it. A modal window that never opens leaves everything empty.
class ObservadorModal : public QObject {
public:
    ObservadorModal();

    QString visto;        // its object name
    QString titulo;       // its window title
    QString rotuloTitulo; // the caption of its "lblTitulo" label, for framed dialogs

private:
    void olhar(int espera);
};

} // namespace testing_support
