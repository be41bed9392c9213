// A program of the report composer alone: what it loads is what the composer's
// libraries bring (tst_dependencies reads it with ldd).

#include "composer.h"

using namespace Tabulon;

int main()
{
    return Tabulon::integerMask(true).isEmpty() ? 1 : 0;
}
