#pragma once

#include "AppTestSupport.h"
#include "support/ScreenTesting.h"
