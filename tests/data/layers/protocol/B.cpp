#include "B.h"
#include "protocol/A.h"
