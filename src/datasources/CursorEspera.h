#pragma once

// The hourglass for as long as the object lives, so that every way out of a listing, a thrown
// failure included, puts the pointer back.
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};
