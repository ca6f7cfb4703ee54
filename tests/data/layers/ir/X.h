#pragma once
#include "sim/Y.h"
