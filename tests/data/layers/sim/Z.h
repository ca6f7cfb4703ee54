#pragma once
#include "ir/W.h"
