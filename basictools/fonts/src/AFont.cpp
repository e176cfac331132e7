#include "AFont.h"
