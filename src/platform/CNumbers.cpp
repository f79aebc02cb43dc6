/*
 * Resets only the numeric category of the process-wide C locale.
 */
#include "platform/CNumbers.h"

#include <clocale>

namespace platform::CNumbers {

void adopt()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform::CNumbers
