#pragma once

// The words of the pivot grid's own item list (the all toggle, OK, Cancel, the search box), taken
// from the text table in the program's language.
class TextosGrade {
public:
    static void Aplicar();
};
