// Placeholder until boxes are built.
#include "screen/boxes.h"
