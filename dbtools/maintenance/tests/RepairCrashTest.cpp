#include "MendTestSupport.h"
