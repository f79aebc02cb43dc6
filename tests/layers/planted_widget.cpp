// A widget header named through Qt's base include folder, which every Qt module puts on the include path: a
// layer without widgets must refuse it all the same.
#include <QtWidgets/QWidget>

int plantedWidgetSize() { return static_cast<int>(sizeof(QWidget)); }
